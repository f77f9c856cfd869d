/*
 * Converts bytes the user writes, as text with escapes or as blank-separated hex, to raw bytes and
 * back, and finds such a pattern in a stream that arrives in pieces. ParseByteString picks the
 * parser by the hex flag and then rejects empty or over-long results. StoreByteString and
 * ReadStoredByteString wrap the same two forms in a TEXT: or HEX: prefix. The parser and the
 * formatter share one escape table, so each named escape reads back as the byte it was written
 * from. PatternMatcher builds its failure table once and keeps matched_ between Feed calls.
 */
#include "commands/BytePattern.h"

#include "commands/Codec.h"

#include <cstdio>
#include <utility>

namespace {

constexpr std::string_view kTextPrefix = "TEXT:";
constexpr std::string_view kHexPrefix = "HEX:";

struct NamedEscape
{
    char letter;
    char byte;
};

constexpr NamedEscape kNamedEscapes[]
    = {{'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'0', '\0'}, {'e', '\x1B'}, {'\\', '\\'}};

} // namespace

std::optional<std::string> ParseEscapedText(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole text is rejected.
        if (++i == text.size())
            return std::nullopt;
        if (text[i] == 'x') {
            // Both digits are required, so "\x4" or "\x4G" fails instead of giving a one-digit
            // byte; "\x4F" gives 4 * 16 + 15 = 0x4F.
            const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            // Moves i onto the second digit, and the loop's ++i then steps past it.
            i += 2;
            continue;
        }
        bool named = false;
        for (const NamedEscape& escape : kNamedEscapes) {
            if (text[i] == escape.letter) {
                bytes += escape.byte;
                named = true;
                break;
            }
        }
        if (!named)
            return std::nullopt;
    }
    return bytes;
}

std::string FormatEscapedText(std::string_view bytes, bool escapeCommas)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        bool named = false;
        for (const NamedEscape& escape : kNamedEscapes) {
            if (c == escape.byte) {
                text += '\\';
                text += escape.letter;
                named = true;
                break;
            }
        }
        if (named)
            continue;
        // Named escapes were handled first, so a tab comes out as \t and not \x09; byte 0x07
        // becomes \x07, and a comma becomes \x2C only when escapeCommas is set.
        if (byte < 0x20 || byte >= 0x7F || (escapeCommas && c == ',')) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<std::string> ParseHexByteText(std::string_view text)
{
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        int value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] != ' '; ++i, ++digits) {
            const int digit = HexDigitValue(text[i]);
            // A third digit in one token fails, so "4F 4B" parses as two bytes but "4FB" is
            // rejected.
            if (digit < 0 || digits == 2)
                return std::nullopt;
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string FormatHexByteText(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        if (!text.empty())
            text += ' ';
        text += hex;
    }
    return text;
}

std::optional<ByteString> ParseByteString(std::string_view text, bool hex)
{
    std::optional<std::string> bytes = hex ? ParseHexByteText(text) : ParseEscapedText(text);
    if (!bytes || bytes->empty() || bytes->size() > kMaxPatternBytes)
        return std::nullopt;
    return ByteString {std::move(*bytes), hex};
}

std::string FormatByteString(const ByteString& value)
{
    return value.hex ? FormatHexByteText(value.bytes) : FormatEscapedText(value.bytes);
}

std::string StoreByteString(const ByteString& value)
{
    if (value.hex)
        return std::string(kHexPrefix) + FormatHexByteText(value.bytes);
    return std::string(kTextPrefix) + FormatEscapedText(value.bytes, true);
}

std::optional<ByteString> ReadStoredByteString(std::string_view text)
{
    // Each prefix must match exactly, including its upper case.
    if (text.substr(0, kHexPrefix.size()) == kHexPrefix)
        return ParseByteString(text.substr(kHexPrefix.size()), true);
    if (text.substr(0, kTextPrefix.size()) == kTextPrefix)
        return ParseByteString(text.substr(kTextPrefix.size()), false);
    return std::nullopt;
}

PatternMatcher::PatternMatcher(std::string pattern)
    : pattern_(std::move(pattern))
    , failure_(pattern_.size(), 0)
{
    // border is the length of the longest proper border of the bytes before i, and it grows by one
    // when byte i continues it; for "abab" failure_ becomes 0, 0, 1, 2.
    size_t border = 0;
    for (size_t i = 1; i < pattern_.size(); ++i) {
        while (border > 0 && pattern_[i] != pattern_[border])
            border = failure_[border - 1];
        if (pattern_[i] == pattern_[border])
            ++border;
        failure_[i] = border;
    }
}

bool PatternMatcher::Feed(const char* data, size_t size)
{
    // An empty pattern never matches, which also keeps pattern_[matched_] within range below.
    if (pattern_.empty())
        return false;
    bool found = false;
    for (size_t i = 0; i < size; ++i) {
        while (matched_ > 0 && data[i] != pattern_[matched_])
            matched_ = failure_[matched_ - 1];
        if (data[i] == pattern_[matched_])
            ++matched_;
        if (matched_ == pattern_.size()) {
            found = true;
            // Falls back to the longest border instead of to zero, so overlapping matches are
            // kept: with "abab", matched_ is 2 after the first match, and two more bytes "ab"
            // complete a second.
            matched_ = failure_[matched_ - 1];
        }
    }
    return found;
}
