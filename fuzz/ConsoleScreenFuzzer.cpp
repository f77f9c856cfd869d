// The console's screen against arbitrary received bytes, in arbitrary pieces, with resizes in
// between: nothing reads or writes out of bounds, and a second screen fed the same pieces but
// printing every character through the library ends up with the same cells, cursor and
// scrollback (where the library is given well-formed UTF-8: for broken UTF-8 its replacement
// characters depend on how its reads are cut, by the port as much as by the screen). Its input
// filter alongside: the pieces make no difference to what the library is
// given, and each piece's output holds only whole sequences, already as the filter leaves them (a
// fresh filter hands it on unchanged once it has seen a character, which a repeat needs, and a
// line feed after it, which finishes a broken character of UTF-8 that the filter would hold).
#include "console/ConsoleInputFilter.h"
#include "console/ConsoleScreen.h"
#include "fuzz/ScratchFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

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

bool IsWellFormedUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = lead < 0x80 ? 1
            : lead >= 0xC2 && lead <= 0xDF     ? 2
            : lead >= 0xE0 && lead <= 0xEF     ? 3
            : lead >= 0xF0 && lead <= 0xF4     ? 4
                                               : 0;
        if (length == 0 || at + length > bytes.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80)
                return false;
        }
        const auto second = length > 1 ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)
            || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return false;
        at += length;
    }
    return true;
}

bool SameCells(const ConsoleScreen& a, const ConsoleScreen& b)
{
    if (a.HistoryLines() != b.HistoryLines() || a.CursorRow() != b.CursorRow()
        || a.CursorCol() != b.CursorCol() || a.CursorVisible() != b.CursorVisible())
        return false;
    std::vector<ConsoleCell> cellsA;
    std::vector<ConsoleCell> cellsB;
    for (int line = -a.HistoryLines(); line < a.Rows(); ++line) {
        a.ReadLine(line, cellsA);
        b.ReadLine(line, cellsB);
        for (std::size_t col = 0; col < cellsA.size(); ++col) {
            const ConsoleCell& x = cellsA[col];
            const ConsoleCell& y = cellsB[col];
            if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.flags != y.flags
                || x.width != y.width)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shape of the run comes from the input's end, the bytes received from its front.
    FuzzedDataProvider input(data, size);
    const int rows = input.ConsumeIntegralInRange(1, 40);
    const int cols = input.ConsumeIntegralInRange(1, 132);
    ConsoleScreen screen(rows, cols, kScrollback);
    ConsoleScreen byLibrary(rows, cols, kScrollback);
    byLibrary.SetStoreTextRuns(false);
    ConsoleInputFilter filter;
    std::string received;
    std::string filtered;
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(1, 64));
        screen.Feed(piece);
        byLibrary.Feed(piece);
        received += piece;
        std::string out;
        filter.Filter(piece, out);
        FUZZ_CHECK(FilterAlone(out + '\n', true) == out + '\n');
        filtered += out;
        if (input.ConsumeIntegralInRange(0, 15) == 0) {
            const int newRows = input.ConsumeIntegralInRange(1, 40);
            const int newCols = input.ConsumeIntegralInRange(1, 132);
            screen.Resize(newRows, newCols);
            byLibrary.Resize(newRows, newCols);
        }
    }
    FUZZ_CHECK(FilterAlone(received, false) == filtered);
    FUZZ_CHECK(!IsWellFormedUtf8(filtered) || SameCells(screen, byLibrary));
    // What is read back stays within the screen.
    for (int line = -screen.HistoryLines(); line < screen.Rows(); ++line)
        FUZZ_CHECK(screen.LineText(line).size() <= 4 * static_cast<std::size_t>(screen.Cols()));
    return 0;
}
