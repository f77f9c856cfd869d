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
    EXPECT_EQ(PathDirectory("/ravelin"), "");
    EXPECT_EQ(PathDirectory("ravelin"), "");
}

TEST(PathReplaceExtension, ReplacesOnlyTheLastComponentsExtension)
{
    const struct
    {
        const char* path;
        const char* result;
    } cases[] = {
        {"/opt/tools/term.HLP", "/opt/tools/term.INI"},
        {"notes", "notes.INI"},
        {"/opt/my.term", "/opt/my.INI"},
        {"/opt/my.term.bin", "/opt/my.term.INI"},
        {"/opt.d/ravelin", "/opt.d/ravelin.INI"},
        {".hidden", ".hidden.INI"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(PathReplaceExtension(path, ".INI"), 0);
        EXPECT_EQ(path, c.result) << c.path;
    }
    std::string empty;
    EXPECT_EQ(PathReplaceExtension(empty, ".INI"), 1);
    EXPECT_EQ(empty, "");
}
