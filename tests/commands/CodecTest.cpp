/*
 * Tests the command codec. ParseHexData reads text such as "41 . P250" into tokens, each a byte, a
 * block mark or a pause, and FormatHexData and FormatTextData write tokens back. TextToTokens
 * takes every character as one byte, while IsTextData, FormatHexBytes and FilterControlBytes cover
 * how data is displayed. The helpers wrap the pointer-and-count interface in vectors and strings.
 * The cases pin down how lenient the parser is: a token that cannot be read is skipped up to the
 * next blank, and a number keeps only its low byte.
 */
#include "commands/Codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<CommandToken>;

constexpr CommandToken B = kBlockMark;
constexpr CommandToken P(uint32_t ms)
{
    return PauseToken(ms);
}

Tokens Parse(std::string_view text, int limit = 1024)
{
    // The buffer keeps at least one slot, so data() is usable when the limit is 0 or negative. It
    // is prefilled and then cut to the returned count.
    Tokens tokens(static_cast<size_t>(limit > 0 ? limit : 1), 0xDEADBEEF);
    const int count = ParseHexData(text, tokens.data(), limit);
    EXPECT_GE(count, 0);
    // A limit of zero or less must return zero.
    EXPECT_LE(count, limit > 0 ? limit : 0);
    tokens.resize(static_cast<size_t>(count));
    return tokens;
}

std::string Hex(const Tokens& tokens)
{
    // out starts with junk, so the exact-match checks show the formatter replaces the string
    // rather than appending to it.
    std::string out = "garbage";
    // The return value is the number of tokens written.
    EXPECT_EQ(FormatHexData(tokens.data(), static_cast<int>(tokens.size()), out),
        static_cast<int>(tokens.size()));
    return out;
}

std::string Text(const Tokens& tokens)
{
    std::string out = "garbage";
    FormatTextData(tokens.data(), static_cast<int>(tokens.size()), out);
    return out;
}

struct ParseCase
{
    const char* text;
    Tokens tokens;
};

TEST(HexForm, ParsesTokens)
{
    const ParseCase cases[] = {
        {"41 42 43", {0x41, 0x42, 0x43}},
        {"   41   42  43   ", {0x41, 0x42, 0x43}},
        {"", {}},
        {"     ", {}},
        {"41 . P250 0D", {0x41, B, P(250), 0x0D}},
        {"..", {B, B}},
        {".41", {B, 0x41}},
        {"41.", {0x41}}, // the rest of a number's token is skipped
        {"P0", {P(0)}},
        {"141", {0x41}},
        {"0x41 0X7f ff", {0x41, 0x7F, 0xFF}},
        {"123456789ABCDEF01", {0x01}},
        {"41G 42", {0x41, 0x42}},
        {"41\t42 43", {0x41, 0x43}}, // a tab is part of the token it follows
        {"41,42 43", {0x41, 0x43}},
        {"0x 5", {0x00, 0x05}},
        {"P250ms 7", {P(250), 0x07}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parse(c.text), c.tokens) << '"' << c.text << '"';
}

TEST(HexForm, LineFeedStopsOnlyAtStartOrAfterBlockMark)
{
    // A line feed at the very start ends the parse and gives nothing.
    EXPECT_EQ(Parse("\n41"), Tokens {});
    EXPECT_EQ(Parse(".\n41"), Tokens {B});
    // Elsewhere the number readers take a line feed as white space.
    EXPECT_EQ(Parse(". \n41"), (Tokens {B, 0x41}));
    EXPECT_EQ(Parse("41\n42 43"), (Tokens {0x41, 0x43}));
}

// Tokens that name no value store nothing; parsing resumes at the next blank.
TEST(HexForm, TokensWithoutValueAreSkipped)
{
    const ParseCase cases[] = {
        {"ZZ", {}},
        {"41 ZZ 42", {0x41, 0x42}},
        {"p5 41", {0x41}},
        {"P 41", {P(41)}}, // the pause number may follow white space, as "%u" reads it
        {"P", {}},
        {"Px 41", {0x41}},
        {"P-5 -41 +41", {}},
        {"G1 .", {B}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parse(c.text), c.tokens) << '"' << c.text << '"';
    EXPECT_EQ(Parse(std::string_view("\xFF\x80 \x00 41", 7)), Tokens {0x41});
}

TEST(HexForm, PauseBeyond31BitsIsTheLongestPause)
{
    // Any pause of 31 bits or more becomes the longest pause token, which formats back as
    // P2147483647 (see the round-trip case below).
    EXPECT_EQ(Parse("P2147483647"), Tokens {0xFFFFFFFF});
    EXPECT_EQ(
        Parse("P2147483648 P99999999999999999999 41"), (Tokens {0xFFFFFFFF, 0xFFFFFFFF, 0x41}));
}

TEST(HexForm, StopsAtLimit)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "5A ";
    // 300 tokens of input against a limit of 256 stop at exactly 256.
    EXPECT_EQ(Parse(text, 256).size(), 256u);
    EXPECT_EQ(Parse("01 02 03 04", 3), (Tokens {1, 2, 3}));
    EXPECT_EQ(Parse(". . . .", 2), (Tokens {B, B}));
    EXPECT_EQ(Parse("01 02", 0), Tokens {});
    EXPECT_EQ(Parse("01 02", -5), Tokens {});
}

TEST(HexForm, FormatsAndParsesBack)
{
    const struct
    {
        Tokens tokens;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{0x05}, "05"},
        {{0x41, B, P(250), 0x0D}, "41 . P250 0D"},
        {{B, B, 0x00, 0xFF, P(0), P(kLongestPause)}, ". . 00 FF P0 P2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(c.tokens), c.text);
        EXPECT_EQ(Parse(c.text), c.tokens) << c.text;
    }
}

TEST(HexForm, ShortFormMarksLeftOutTokens)
{
    const Tokens seven {1, 2, 3, 4, 5, 6, 7};
    std::string out;
    // Seven tokens with room for six: six are written and ".." marks the rest. Exactly six tokens
    // get no mark.
    EXPECT_EQ(FormatHexDataShort(seven.data(), 7, 6, out), 6);
    EXPECT_EQ(out, "01 02 03 04 05 06..");
    EXPECT_EQ(FormatHexDataShort(seven.data(), 6, 6, out), 6);
    EXPECT_EQ(out, "01 02 03 04 05 06");
    EXPECT_EQ(FormatHexDataShort(seven.data(), 0, 6, out), 0);
    EXPECT_EQ(out, "");
}

TEST(TextForm, EveryCharacterIsOneByte)
{
    CommandToken tokens[300];
    EXPECT_EQ(TextToTokens("AB", tokens, 300), 2);
    EXPECT_EQ(tokens[0], 0x41u);
    EXPECT_EQ(tokens[1], 0x42u);
    EXPECT_EQ(TextToTokens("\xE9 .P", tokens, 300), 4);
    EXPECT_EQ(tokens[0], 0xE9u); // never a pause, never sign-extended
    EXPECT_EQ(tokens[2], static_cast<CommandToken>('.'));
    // The limit caps how many characters are taken, so 300 'x's give 256 tokens.
    EXPECT_EQ(TextToTokens(std::string(300, 'x'), tokens, 256), 256);
    EXPECT_EQ(TextToTokens("abc", tokens, 0), 0);
}

TEST(TextForm, FormatsBytesOnly)
{
    // Block marks and pauses are dropped, and 0x0D becomes '.', giving "A.B".
    EXPECT_EQ(Text({0x41, 0x0D, B, P(5), 0x42}), "A.B");
    EXPECT_EQ(Text({}), "");
    // Only bytes below 0x20 are replaced; 0x20, 0x7F and 0xE9 pass through unchanged.
    EXPECT_EQ(Text({0x1F, 0x20, 0x7F, 0xE9}), ". \x7F\xE9");
}

TEST(TextForm, TextDataTest)
{
    const struct
    {
        Tokens tokens;
        bool text;
    } cases[] = {
        {{}, true},
        {{0x41, 0x42}, true},
        {{0x20, 0x7F, 0x80, 0xFF}, true},
        {{0x41, 0x0D}, false},
        {{0x41, B}, false},
        {{0x41, P(3)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTextData(c.tokens.data(), static_cast<int>(c.tokens.size())), c.text)
            << Hex(c.tokens);
    // A null pointer with a negative count is treated as empty, which counts as text.
    EXPECT_TRUE(IsTextData(nullptr, -1));
}

TEST(ByteDisplay, HexKeepsTrailingBlank)
{
    std::string out;
    // Every byte is followed by a blank, so 3 bytes give 9 characters.
    EXPECT_EQ(FormatHexBytes("\x41\x0A\xFF", 3, out), 3);
    EXPECT_EQ(out, "41 0A FF ");
    EXPECT_EQ(FormatHexBytes("", 0, out), 0);
    EXPECT_EQ(out, "");
}

TEST(ByteDisplay, FilterReplacesControlBytesOnly)
{
    std::string out;
    // The length of 8 includes the embedded zero byte. The bytes 0x00 and 0x1F become '.', while
    // 0x7F, 0x80 and 0xFF are kept.
    FilterControlBytes("a\x00\x1F\x20\x7F\x80\xFFz", 8, out);
    EXPECT_EQ(out, std::string("a.. \x7F\x80\xFFz", 8));
}

} // namespace
