/*
 * Checks the two number readers used by the dialogs against tables of input text.
 * ParseUnsignedField accepts only a whole unsigned number, optionally surrounded by blanks and
 * tabs, and saturates at UINT32_MAX. AtoiText reads the leading signed number, stops at the first
 * non-digit and clamps to the int range.
 */
#include "dialogs/NumberFields.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

TEST(DialogNumbers, UnsignedFieldTakesOnlyThePlatformsSyntax)
{
    struct Case
    {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"45000", 45000u},
        {" \t+17\t ", 17u},
        {"0", 0u},
        {"  007", 7u},
        {"+0", std::nullopt}, // zero only when a 0 digit comes first
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999", UINT32_MAX}, // saturates instead of wrapping
        // Only the first 31 characters count: what lies beyond them is not looked at.
        {"5                              x", 5u},
    };
    // Each failing case prints its text in quotes, so blank-only input stays visible in the
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(ParseUnsignedField(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

TEST(DialogNumbers, AtoiTextReadsTheLeadingNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {" \n\t-250ms", -250},
        {"+8", 8},
        {"- 8", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    // "- 8" gives 0 because the sign must be directly followed by a digit.
    for (const Case& c : cases)
        EXPECT_EQ(AtoiText(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

} // namespace
