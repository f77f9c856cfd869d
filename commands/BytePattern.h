#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bytes the user writes as text with escapes or as hex bytes: what a command waits for, what an
// answer looks for and what it sends. Pure functions and a streaming matcher, no I/O.

// The most bytes a pattern or an answer's bytes hold, so that a stored line stays well within
// the length a command file reads as one line.
constexpr size_t kMaxPatternBytes = 200;

// The bytes and the form the user gave them in (kept so the dialogs show them that way again).
struct ByteString
{
    std::string bytes;
    bool hex = false;

    bool operator==(const ByteString& other) const
    {
        return bytes == other.bytes && hex == other.hex;
    }
};

// Text with the escapes \r \n \t \0 \e (escape) \\ and \xHH (two hex digits) to bytes; every
// other character is its own byte. None for a lone backslash or another escape.
std::optional<std::string> ParseEscapedText(std::string_view text);
// Bytes to that text: printable bytes as they are, \\ for the backslash, the named escapes, and
// \xHH for other bytes, and for the comma too when escapeCommas (a stored line uses commas to
// separate its fields).
std::string FormatEscapedText(std::string_view bytes, bool escapeCommas = false);

// Blank-separated hex bytes ("4F 4B 0d", one or two digits each) to bytes; none for anything
// else.
std::optional<std::string> ParseHexByteText(std::string_view text);
// Bytes as upper-case hex pairs separated by blanks.
std::string FormatHexByteText(std::string_view bytes);

// What the user typed in the form hex names, as a ByteString; none when it does not parse, is
// empty or holds more than kMaxPatternBytes bytes.
std::optional<ByteString> ParseByteString(std::string_view text, bool hex);
// The text the user sees for value, in its own form.
std::string FormatByteString(const ByteString& value);

// The stored form of a ByteString, "TEXT:<escaped, commas too>" or "HEX:<hex bytes>", and back
// (none for anything else).
std::string StoreByteString(const ByteString& value);
std::optional<ByteString> ReadStoredByteString(std::string_view text);

// Finds a byte pattern in a stream that arrives in pieces: a match split over two pieces is
// found. Knuth-Morris-Pratt, so each byte costs amortised constant time whatever the pattern.
class PatternMatcher
{
public:
    // pattern must not be empty.
    explicit PatternMatcher(std::string pattern);

    // Goes on through the stream with the next piece; true when the pattern ends within it
    // (once or more). The whole piece is consumed, so the state is right for the next one.
    bool Feed(const char* data, size_t size);
    // Forgets the bytes seen so far.
    void Reset() { matched_ = 0; }
    const std::string& Pattern() const { return pattern_; }

private:
    std::string pattern_;
    // failure_[i]: the length of the longest proper border of the pattern's first i + 1 bytes.
    std::vector<size_t> failure_;
    size_t matched_ = 0;
};
