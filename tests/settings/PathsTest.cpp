/*
 * Tests for PathFileName and PathDirectory, which split a path at its last slash when that slash
 * is past position 0.
 */
#include "settings/Paths.h"

#include <gtest/gtest.h>

TEST(PathFileName, TakesTextAfterLastSlash)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/ana/modem.tcf", "modem.tcf"},
        {"modem.tcf", "modem.tcf"},
        {"/modem.tcf", "/modem.tcf"}, // position 0 is never a separator
        {"dir/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathFileName(c.path), c.name) << c.path;
}

TEST(PathDirectory, CutsAtLastSlash)
{
    EXPECT_EQ(PathDirectory("/usr/bin/ravelin"), "/usr/bin");
    // A slash at position 0 is not a cut point, so the result is empty rather than "/".
    EXPECT_EQ(PathDirectory("/ravelin"), "");
    EXPECT_EQ(PathDirectory("ravelin"), "");
}
