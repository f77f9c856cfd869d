#include "commands/BytePattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BytePattern, EscapedTextAndHexForms)
{
    const struct
    {
        std::string text;
        bool hex;
        std::optional<std::string> bytes;
    } cases[] = {
        {"OK\\r\\n", false, std::string("OK\r\n")},
        {"\\x1b[0m\\\\\\t\\e\\0", false, std::string("\x1B[0m\\\t\x1B\0", 8)},
        {"a,b", false, std::string("a,b")},
        {"\\", false, std::nullopt},
        {"\\q", false, std::nullopt},
        {"\\x4", false, std::nullopt},
        {"\\xG0", false, std::nullopt},
        {"", false, std::nullopt},
        {"4f 4B  0d", true, std::string("OK\r")},
        {"4F4B", true, std::nullopt},
        {"4Z", true, std::nullopt},
        {std::string(kMaxPatternBytes + 1, 'x'), false, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ByteString> parsed = ParseByteString(c.text, c.hex);
        ASSERT_EQ(parsed.has_value(), c.bytes.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->bytes, *c.bytes) << c.text;
        }
    }
}

// Every byte value survives the stored form, and a comma never appears raw in it (the stored
// lines use commas between their fields).
TEST(BytePattern, StoredFormRoundTripsEveryByte)
{
    std::string all;
    for (int i = 0; i < 200; ++i)
        all += static_cast<char>((i * 37 + 44) & 0xFF);
    for (const bool hex : {false, true}) {
        const ByteString value {all, hex};
        const std::string stored = StoreByteString(value);
        EXPECT_EQ(stored.find(','), std::string::npos);
        EXPECT_EQ(ReadStoredByteString(stored), value);
        EXPECT_EQ(ParseByteString(FormatByteString(value), hex), value);
    }
    EXPECT_FALSE(ReadStoredByteString("OK"));
}

// Pieces as reads deliver them: a match split anywhere is found, overlapping matches are found,
// and a near miss resets no further than the pattern's own borders allow.
TEST(PatternMatcher, FindsMatchesAcrossPieces)
{
    const struct
    {
        const char* pattern;
        std::vector<std::string> pieces;
        std::vector<bool> found;
    } cases[] = {
        {"OK\r\n", {"AT\r\r\nO", "K", "\r\n"}, {false, false, true}},
        {"aab", {"aaa", "ab"}, {false, true}},
        {"abab", {"ababab"}, {true}},
        {"abcabd", {"abcab", "cabd"}, {false, true}},
        {"+CSQ:", {"+CS", "Q", ":"}, {false, false, true}},
        {"x", {"", "yyy", "yxy"}, {false, false, true}},
    };
    for (const auto& c : cases) {
        PatternMatcher matcher(c.pattern);
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(matcher.Feed(c.pieces[i].data(), c.pieces[i].size()), c.found[i])
                << c.pattern << " piece " << i;
    }
    PatternMatcher matcher("OK");
    matcher.Feed("O", 1);
    matcher.Reset();
    EXPECT_FALSE(matcher.Feed("K", 1));
}

} // namespace
