#include "commands/Codec.h"

#include <optional>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t SkipWhiteSpace(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    return pos;
}

// A number read from the text and the position right after its last digit.
struct NumberRead
{
    uint32_t value;
    size_t end;
};

// Reads white space, then decimal digits, from pos. Saturates at kLongestPause, the largest
// pause a token holds.
std::optional<NumberRead> ReadPauseLength(std::string_view text, size_t pos)
{
    pos = SkipWhiteSpace(text, pos);
    const size_t start = pos;
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const uint32_t digit = static_cast<uint32_t>(text[pos] - '0');
        value = value > (kLongestPause - digit) / 10 ? kLongestPause : value * 10 + digit;
    }
    if (pos == start)
        return std::nullopt;
    return NumberRead {value, pos};
}

// Reads white space, an optional 0x prefix, then hex digits, from pos. Keeps the low 8 bits,
// which are the last two digits whatever the number's length.
std::optional<NumberRead> ReadHexByte(std::string_view text, size_t pos)
{
    pos = SkipWhiteSpace(text, pos);
    // "0x" without a hex digit after it is the number 0 followed by an "x".
    if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')
        && HexDigitValue(text[pos + 2]) >= 0)
        pos += 2;
    const size_t start = pos;
    uint32_t value = 0;
    for (int digit; pos < text.size() && (digit = HexDigitValue(text[pos])) >= 0; ++pos)
        value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFF;
    if (pos == start)
        return std::nullopt;
    return NumberRead {value, pos};
}

size_t SkipToBlank(std::string_view text, size_t pos)
{
    while (pos < text.size() && text[pos] != ' ')
        ++pos;
    return pos;
}

void AppendHexByte(std::string& out, unsigned byte)
{
    out += kHexDigits[(byte >> 4) & 0xF];
    out += kHexDigits[byte & 0xF];
}

// Appends the hex form of tokens, each followed by a blank.
void AppendHexTokens(const CommandToken* tokens, int count, std::string& out)
{
    for (int i = 0; i < count; ++i) {
        const CommandToken token = tokens[i];
        if (token <= kLargestByteToken) {
            AppendHexByte(out, token & 0xFF);
        } else if (token == kBlockMark) {
            out += '.';
        } else {
            out += 'P';
            out += std::to_string(token & kLongestPause);
        }
        out += ' ';
    }
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int ParseHexData(std::string_view text, CommandToken* tokens, int limit)
{
    int i = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n')
            break;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos == text.size() || i >= limit)
            break;
        const char c = text[pos];
        if (c == '.') {
            tokens[i++] = kBlockMark;
            ++pos;
            continue;
        }
        // The rest of the token after the number is ignored; a token without a number stores
        // nothing. Either way parsing resumes at the next blank.
        const std::optional<NumberRead> read
            = c == 'P' ? ReadPauseLength(text, pos + 1) : ReadHexByte(text, pos);
        if (read) {
            tokens[i++] = c == 'P' ? PauseToken(read->value) : read->value;
            pos = read->end;
        }
        pos = SkipToBlank(text, pos);
    }
    return i;
}

int TextToTokens(std::string_view text, CommandToken* tokens, int limit)
{
    int i = 0;
    for (; i < limit && static_cast<size_t>(i) < text.size(); ++i)
        tokens[i] = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    return i;
}

int FormatHexData(const CommandToken* tokens, int count, std::string& out)
{
    out.clear();
    if (count <= 0)
        return 0;
    AppendHexTokens(tokens, count, out);
    out.pop_back();
    return count;
}

int FormatHexDataShort(const CommandToken* tokens, int count, int shown, std::string& out)
{
    if (count <= shown || count <= 0)
        return FormatHexData(tokens, count, out);
    const int formatted = shown > 0 ? shown : 0;
    FormatHexData(tokens, formatted, out);
    out += "..";
    return formatted;
}

void FormatTextData(const CommandToken* tokens, int count, std::string& out)
{
    out.clear();
    for (int i = 0; i < count; ++i) {
        const CommandToken token = tokens[i];
        if (token < kBlockMark)
            out += token < 32 ? '.' : static_cast<char>(token & 0xFF);
    }
}

bool IsTextData(const CommandToken* tokens, int count)
{
    for (int i = 0; i < count; ++i) {
        if (tokens[i] < 32 || tokens[i] > kLargestByteToken)
            return false;
    }
    return true;
}

int FormatHexBytes(const char* bytes, int length, std::string& out)
{
    out.clear();
    if (length <= 0)
        return 0;
    // Written in place: this runs for every received chunk in hex mode.
    out.resize(static_cast<size_t>(length) * 3);
    char* digit = out.data();
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *digit++ = kHexDigits[byte >> 4];
        *digit++ = kHexDigits[byte & 0xF];
        *digit++ = ' ';
    }
    return length;
}

void FilterControlBytes(const char* bytes, int length, std::string& out)
{
    out.clear();
    if (length <= 0)
        return;
    out.assign(bytes, static_cast<size_t>(length));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 32)
            c = '.';
    }
}
