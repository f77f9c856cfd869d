// The script parts of a command list against arbitrary input: the streaming pattern matcher
// finds what a plain search of the whole stream finds, however the stream is cut into reads;
// and the values of the ";@WAIT=", ";@ANSWER=" and ";@CHECKSUM=" lines and the byte strings in
// them read back from what they are written as (load-save-load).
#include "commands/BytePattern.h"
#include "commands/CommandScript.h"
#include "fuzz/ScratchFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

// The matcher's answer for each piece, by a plain search of the stream so far.
std::vector<bool> PlainSearch(const std::string& pattern, const std::vector<std::string>& pieces)
{
    std::vector<bool> found;
    std::string stream;
    for (const std::string& piece : pieces) {
        const size_t before = stream.size();
        stream += piece;
        bool ends = false;
        // A match that ends within this piece starts at most pattern.size() - 1 bytes before it.
        const size_t from = before >= pattern.size() - 1 ? before - (pattern.size() - 1) : 0;
        for (size_t at = stream.find(pattern, from); at != std::string::npos && !ends;
             at = stream.find(pattern, at + 1))
            ends = at + pattern.size() > before;
        found.push_back(ends);
    }
    return found;
}

void CheckMatcher(FuzzedDataProvider& input)
{
    const std::string pattern = input.ConsumeRandomLengthString(16);
    if (pattern.empty())
        return;
    std::vector<std::string> pieces;
    while (input.remaining_bytes() > 0 && pieces.size() < 64)
        pieces.push_back(input.ConsumeRandomLengthString(256));
    PatternMatcher matcher(pattern);
    std::vector<bool> found;
    for (const std::string& piece : pieces)
        found.push_back(matcher.Feed(piece.data(), piece.size()));
    FUZZ_CHECK(found == PlainSearch(pattern, pieces));
}

void CheckLines(FuzzedDataProvider& input)
{
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (const auto wait = ReadWaitValue(text)) {
        const std::string written = FormatWaitValue(*wait);
        const auto again = ReadWaitValue(written);
        FUZZ_CHECK(again && *again == *wait && FormatWaitValue(*again) == written);
    }
    if (const auto rule = ReadAnswerValue(text)) {
        const std::string written = FormatAnswerValue(*rule);
        const auto again = ReadAnswerValue(written);
        FUZZ_CHECK(again && *again == *rule && FormatAnswerValue(*again) == written);
    }
    if (const auto kind = ReadChecksumValue(text))
        FUZZ_CHECK(ReadChecksumValue(ChecksumName(*kind)) == kind);
    for (const bool hex : {false, true}) {
        if (const auto value = ParseByteString(text, hex)) {
            FUZZ_CHECK(value->bytes.size() <= kMaxPatternBytes);
            FUZZ_CHECK(ParseByteString(FormatByteString(*value), hex) == value);
            const std::string stored = StoreByteString(*value);
            // Stored, it holds no comma (the lines' field separator) and no line end.
            FUZZ_CHECK(stored.find_first_of(",\r\n") == std::string::npos);
            FUZZ_CHECK(ReadStoredByteString(stored) == value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        CheckMatcher(input);
    else
        CheckLines(input);
    return 0;
}
