// The console's screen against arbitrary received bytes, in arbitrary pieces, with resizes in
// between: nothing reads or writes out of bounds. Its input filter alongside: the pieces make no
// difference to what the library is given, and each piece's output holds only whole sequences,
// already as the filter leaves them (a fresh filter hands it on unchanged once it has seen a
// character, which a repeat needs).
#include "console/ConsoleInputFilter.h"
#include "console/ConsoleScreen.h"
#include "fuzz/ScratchFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

constexpr int kScrollback = 64;

// What a fresh filter hands on of bytes; after a character of its own, which a repeat needs.
std::string FilterAlone(const std::string& bytes, bool afterCharacter)
{
    ConsoleInputFilter filter;
    std::string out;
    if (afterCharacter) {
        filter.Filter("x", out);
        out.clear();
    }
    filter.Filter(bytes, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shape of the run comes from the input's end, the bytes received from its front.
    FuzzedDataProvider input(data, size);
    const int rows = input.ConsumeIntegralInRange(1, 40);
    ConsoleScreen screen(rows, input.ConsumeIntegralInRange(1, 132), kScrollback);
    ConsoleInputFilter filter;
    std::string received;
    std::string filtered;
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(1, 64));
        screen.Feed(piece);
        received += piece;
        std::string out;
        filter.Filter(piece, out);
        FUZZ_CHECK(FilterAlone(out, true) == out);
        filtered += out;
        if (input.ConsumeIntegralInRange(0, 15) == 0) {
            const int newRows = input.ConsumeIntegralInRange(1, 40);
            screen.Resize(newRows, input.ConsumeIntegralInRange(1, 132));
        }
    }
    FUZZ_CHECK(FilterAlone(received, false) == filtered);
    // What is read back stays within the screen.
    for (int line = -screen.HistoryLines(); line < screen.Rows(); ++line)
        FUZZ_CHECK(screen.LineText(line).size() <= 4 * static_cast<std::size_t>(screen.Cols()));
    return 0;
}
