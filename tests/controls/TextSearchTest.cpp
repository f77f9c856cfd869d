#include "controls/TextSearch.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Matches = std::vector<TextMatch>;

TEST(TextSearch, FindsEveryMatchByCaseAndOverlapping)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* pattern;
        bool matchCase;
        Matches expected;
    };
    const Case cases[] = {
        {"ignoring case", "Error error ERROR", "error", false, {{0, 5}, {6, 5}, {12, 5}}},
        {"matching case", "Error error ERROR", "error", true, {{6, 5}}},
        {"no match", "all good", "fail", false, {}},
        {"empty pattern", "text", "", false, {}},
        {"overlapping", "aaaa", "aa", true, {{0, 2}, {1, 2}, {2, 2}}},
        {"not across a line break", "ab\ncd", "bc", false, {}},
        {"pattern longer than text", "ab", "abc", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FindText(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern), c.matchCase),
            c.expected)
            << c.name;
    }
}

TEST(TextSearch, StepsWrapAroundBothWays)
{
    const Matches matches {{2, 1}, {5, 1}, {9, 1}};
    struct Case
    {
        int position;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {2, true, 1}, // from the current match to the one after it
        {9, true, 0}, // past the last: wraps to the first
        {-1, true, 0}, // before any
        {5, false, 0}, {2, false, 2}, // before the first: wraps to the last
        {7, false, 1}, // from between two matches
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextMatchIndex(matches, c.position, c.forward), c.expected)
            << c.position << (c.forward ? " forward" : " backward");
    }
    EXPECT_EQ(NextMatchIndex({}, 0, true), -1);
}

TEST(TextSearch, HexPatternsAreWholePairs)
{
    EXPECT_EQ(ParseHexPattern(u"0D 0A"), QByteArray("\r\n"));
    EXPECT_EQ(ParseHexPattern(u"0d0a"), QByteArray("\r\n"));
    EXPECT_EQ(ParseHexPattern(u" ff "), QByteArray("\xff"));
    EXPECT_FALSE(ParseHexPattern(u"0D 0"));
    EXPECT_FALSE(ParseHexPattern(u"0 D0A"));
    EXPECT_FALSE(ParseHexPattern(u"0G"));
    EXPECT_FALSE(ParseHexPattern(u"  "));
}

TEST(TextSearch, HexBytesMatchAcrossLineBreaksAndLabels)
{
    // Two received chunks, each on a line of its own with its label.
    const QString text = QStringLiteral("RX: 41 0D \nRX: 0A 0D 0A \n");
    EXPECT_EQ(FindHexBytes(text, "\r\n"), (Matches {{7, 10}, {18, 5}}));
    EXPECT_EQ(FindHexBytes(text, "\x0D\x0A\x0D"), (Matches {{7, 13}}));
    EXPECT_EQ(FindHexBytes(text, "\x41\x0A"), Matches {}) << "the 0D between them";
    // A word that only starts with hex digits is no byte.
    EXPECT_EQ(FindHexBytes(u"0D0A 0D 0A", "\r\n"), (Matches {{5, 5}}));
}

} // namespace
