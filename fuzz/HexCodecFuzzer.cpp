// The codec's two text forms against arbitrary input: parsing never reads or writes outside
// its limit, and what the formatters write parses back to the same tokens (hex-tokens-hex).
#include "commands/Codec.h"
#include "fuzz/ScratchFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Tokens = std::vector<CommandToken>;

constexpr int kLimit = 1024;

Tokens Parse(std::string_view text, int limit = kLimit)
{
    Tokens tokens(static_cast<size_t>(std::max(limit, 0)));
    const int count = ParseHexData(text, tokens.data(), limit);
    FUZZ_CHECK(count >= 0 && count <= std::max(limit, 0));
    tokens.resize(static_cast<size_t>(count));
    return tokens;
}

std::string FormatHex(const Tokens& tokens)
{
    std::string out = "garbage";
    const int count = FormatHexData(tokens.data(), static_cast<int>(tokens.size()), out);
    FUZZ_CHECK(count == static_cast<int>(tokens.size()));
    return out;
}

// What a token means on the line: a byte keeps its low 8 bits.
CommandToken Normal(CommandToken token)
{
    return token <= kLargestByteToken ? (token & 0xFF) : token;
}

// Tokens as the parser and the command files produce them: bytes, block marks and pauses.
bool IsStorable(CommandToken token)
{
    return token <= 0xFF || token == kBlockMark || token >= kPauseToken;
}

void CheckHexText(std::string_view text, int limit)
{
    // Text -> tokens -> hex form -> the same tokens and the same hex form.
    const Tokens tokens = Parse(text, limit);
    for (const CommandToken token : tokens)
        FUZZ_CHECK(IsStorable(token));
    const std::string hex = FormatHex(tokens);
    FUZZ_CHECK(hex.find('\n') == std::string::npos);
    FUZZ_CHECK(Parse(hex) == tokens);
    FUZZ_CHECK(FormatHex(Parse(hex)) == hex);

    // The short form is the hex form of its first tokens, with ".." when some were left out.
    const int shown = static_cast<int>(tokens.size() % 9);
    std::string brief;
    const int formatted
        = FormatHexDataShort(tokens.data(), static_cast<int>(tokens.size()), shown, brief);
    FUZZ_CHECK(formatted == std::min(shown, static_cast<int>(tokens.size())));
    std::string expected = FormatHex(Tokens(tokens.begin(), tokens.begin() + formatted));
    if (formatted < static_cast<int>(tokens.size()))
        expected += "..";
    FUZZ_CHECK(brief == expected);
}

void CheckTokens(const Tokens& raw)
{
    // Arbitrary tokens -> hex form -> the tokens as they go on the line.
    Tokens normal(raw.size());
    std::transform(raw.begin(), raw.end(), normal.begin(), Normal);
    FUZZ_CHECK(Parse(FormatHex(raw)) == Parse(FormatHex(normal)));
    bool storable = std::all_of(normal.begin(), normal.end(), IsStorable);
    if (storable)
        FUZZ_CHECK(Parse(FormatHex(normal)) == normal);

    // Text data -> text form -> the same tokens.
    if (IsTextData(normal.data(), static_cast<int>(normal.size()))) {
        std::string text;
        FormatTextData(normal.data(), static_cast<int>(normal.size()), text);
        Tokens back(normal.size() + 1);
        const int count = TextToTokens(text, back.data(), static_cast<int>(back.size()));
        back.resize(static_cast<size_t>(count));
        FUZZ_CHECK(back == normal);
    }
}

void CheckByteDisplays(std::string_view bytes)
{
    std::string hex;
    const int length = FormatHexBytes(bytes.data(), static_cast<int>(bytes.size()), hex);
    FUZZ_CHECK(length == static_cast<int>(bytes.size()));
    FUZZ_CHECK(hex.size() == 3 * bytes.size());
    // The display's hex form parses back to the bytes.
    const Tokens tokens = Parse(hex, static_cast<int>(bytes.size()) + 1);
    FUZZ_CHECK(tokens.size() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        FUZZ_CHECK(tokens[i] == static_cast<uint8_t>(bytes[i]));

    std::string filtered;
    FilterControlBytes(bytes.data(), static_cast<int>(bytes.size()), filtered);
    FUZZ_CHECK(filtered.size() == bytes.size());
    for (const char c : filtered)
        FUZZ_CHECK(static_cast<uint8_t>(c) >= 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int limit = input.ConsumeIntegralInRange<int>(-2, kLimit + 1);
    const std::string text = input.ConsumeRemainingBytesAsString();
    CheckHexText(text, limit);
    CheckByteDisplays(std::string_view(text).substr(0, kLimit));

    Tokens raw(text.size() / sizeof(CommandToken));
    std::copy_n(
        text.data(), raw.size() * sizeof(CommandToken), reinterpret_cast<char*>(raw.data()));
    CheckTokens(raw);
    return 0;
}
