#include "settings/IniFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

IniFile LoadText(const TempDir& dir, const std::string& text)
{
    const auto path = dir.File("test.INI");
    WriteFileBytes(path, text);
    return IniFile::Load(path);
}

} // namespace

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    TempDir dir;
    const auto ini = LoadText(dir,
        "; comment=not a key\n"
        "[Other]\nPORT=wrong\n"
        "[ config ]\n  port =  COM3  \nport=second\nNoEquals\nEmpty=\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Port", "x"), "COM3");
    EXPECT_EQ(ini.ReadString("Config", "EMPTY", "x"), "");
    EXPECT_EQ(ini.ReadString("Config", "Missing", "x"), "x");
    EXPECT_EQ(ini.ReadString("Missing", "PORT", "x"), "x");
    EXPECT_EQ(ini.ReadString("Config", "; comment", "x"), "x");
    const auto entries = ini.ReadSection("config");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], std::make_pair(std::string("port"), std::string("second")));
}

TEST(IniFile, ReadsTheLeadingDecimalNumber)
{
    const struct
    {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"700", 700},
        {"-5", -5},
        {"+12", 12},
        {"12ms", 12},
        {"4294967295", -1}, // unsigned text of a 32-bit value
        {"2147483648", INT32_MIN},
        {"abc", 77}, // no number: the default
        {"", 77},
        {"-", 77},
        {"0x10", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto ini = LoadText(dir, std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInt("S", "K", 77), c.expected) << c.value;
    }
    EXPECT_EQ(LoadText(dir, "").ReadInt("S", "K", 77), 77);
}

TEST(IniFile, CutsLongValuesOnRead)
{
    TempDir dir;
    const std::string longValue(5000, 'v');
    auto ini = IniFile(dir.File("long.INI"));
    ASSERT_TRUE(ini.WriteString("S", "K", longValue));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(dir.File("long.INI")), "[S]\nK=" + longValue + "\n");
    const auto read = IniFile::Load(dir.File("long.INI")).ReadString("S", "K", "");
    EXPECT_EQ(read, longValue.substr(0, IniFile::kMaxValueLength));
}

TEST(IniFile, WriteKeepsEveryOtherLineInOrder)
{
    TempDir dir;
    auto ini = LoadText(dir,
        "; settings\n\n[Ports]\nCOM3=/dev/ttyUSB0\n\n[Config]\nPORT=COM3\n; keep\n"
        "VIEWHEX=1\n\n; next section\n[Last]\nA=1");
    ASSERT_TRUE(ini.WriteString("config", "port", "COM4"));
    ASSERT_TRUE(ini.WriteInt("Config", "TXTIMEOUT", -3));
    ASSERT_TRUE(ini.WriteString("New", "Key", "v"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(ini.Path()),
        "; settings\n\n[Ports]\nCOM3=/dev/ttyUSB0\n\n[Config]\nport=COM4\n; keep\n"
        "VIEWHEX=1\nTXTIMEOUT=-3\n\n; next section\n[Last]\nA=1\n\n[New]\nKey=v\n");
}

TEST(IniFile, KeepsCrLfLineEndsAndByteOrderMark)
{
    TempDir dir;
    auto ini = LoadText(dir, "\xEF\xBB\xBF[Config]\r\nPORT=COM2\r\n");
    EXPECT_EQ(ini.ReadString("Config", "PORT", ""), "COM2");
    ASSERT_TRUE(ini.WriteString("Config", "FILE", "a.tcf"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(ini.Path()), "\xEF\xBB\xBF[Config]\r\nPORT=COM2\r\nFILE=a.tcf\r\n");
}

TEST(IniFile, RefusesNamesAndValuesThatBreakTheLine)
{
    TempDir dir;
    auto ini = IniFile(dir.File("x.INI"));
    EXPECT_FALSE(ini.WriteString("S", "K", "a\nPORT=evil"));
    EXPECT_FALSE(ini.WriteString("S", "K=", "v"));
    EXPECT_FALSE(ini.WriteString("S", "", "v"));
    EXPECT_FALSE(ini.WriteString("S", ";K", "v"));
    EXPECT_FALSE(ini.WriteString("S]x", "K", "v"));
    EXPECT_FALSE(ini.WriteString("S\r", "K", "v"));
    EXPECT_TRUE(ini.ReadSection("S").empty());
}

TEST(IniFile, WriteSectionReplacesItsKeysOnly)
{
    TempDir dir;
    auto ini = LoadText(dir, "[Ports]\n; map\nCOM1=loopback\nCOM2=/dev/pts/3\n[Config]\nA=1\n");
    ASSERT_TRUE(ini.WriteSection("ports", {{"COM2", "/dev/pts/4"}, {"COM7", "/dev/ttyUSB0"}}));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(ini.Path()),
        "[Ports]\n; map\nCOM2=/dev/pts/4\nCOM7=/dev/ttyUSB0\n[Config]\nA=1\n");
}

TEST(IniFile, SaveCreatesTheFileAndFailsWithoutTouchingIt)
{
    TempDir dir;
    auto ini = IniFile::Load(dir.File("new.INI"));
    ASSERT_TRUE(ini.WriteString("Config", "PORT", "COM1"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(dir.File("new.INI")), "[Config]\nPORT=COM1\n");

    auto unwritable = IniFile(dir.File("missing-folder/x.INI"));
    ASSERT_TRUE(unwritable.WriteString("Config", "PORT", "COM1"));
    EXPECT_FALSE(unwritable.Save());
}

TEST(IniFile, SaveThroughASymbolicLinkWritesItsTarget)
{
    TempDir dir;
    WriteFileBytes(dir.File("real.INI"), "[Config]\n");
    std::filesystem::create_symlink(dir.File("real.INI"), dir.File("link.INI"));
    auto ini = IniFile::Load(dir.File("link.INI"));
    ASSERT_TRUE(ini.WriteString("Config", "PORT", "COM2"));
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.INI")));
    EXPECT_EQ(ReadFileBytes(dir.File("real.INI")), "[Config]\nPORT=COM2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                  std::filesystem::directory_iterator()),
        2); // no temporary file left behind
}
