/*
 * Tests for IniFile, which loads settings text from a path, reads sections and keys regardless of
 * case, and writes changes back by Save. The tests write raw bytes into a temporary folder, load
 * them, change values, save, and compare the file byte for byte. Together they pin down which
 * lines a write may touch, how line ends and a byte order mark survive, which names and values are
 * refused, and what Save does with symbolic links, missing folders, FIFOs and directories.
 */
#include "settings/IniFile.h"

#include "settings/SafeFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each call overwrites test.INI in the folder, so a loop can reuse one folder and still load only
// the latest text.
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
    // Section names are trimmed of spaces, so "[ config ]" is the section CONFIG; keys and values
    // are trimmed too, and the first "port" line is the one ReadString finds.
    const auto ini = LoadText(dir,
        "; comment=not a key\n"
        "[Other]\nPORT=wrong\n"
        "[ config ]\n  port =  COM3  \nport=second\nNoEquals\nEmpty=\n");
    EXPECT_EQ(ini.ReadString("CONFIG", "Port", "x"), "COM3");
    EXPECT_EQ(ini.ReadString("Config", "EMPTY", "x"), "");
    EXPECT_EQ(ini.ReadString("Config", "Missing", "x"), "x");
    EXPECT_EQ(ini.ReadString("Missing", "PORT", "x"), "x");
    // A line starting with ';' is a comment, even when it holds an '=', so it defines no key.
    EXPECT_EQ(ini.ReadString("Config", "; comment", "x"), "x");
    const auto entries = ini.ReadSection("config");
    // NoEquals is skipped, while both "port" lines are kept in file order with their own spelling,
    // giving port, port and Empty.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], std::make_pair(std::string("port"), std::string("second")));
}

TEST(IniFile, ReadsTheLeadingDecimalNumber)
{
    // Only an optional sign and leading decimal digits are read, and trailing text is ignored.
    // Numbers beyond 32 bits wrap: 4294967295 is 2^32 - 1, which becomes -1, and 2147483648
    // becomes INT32_MIN. "0x10" reads only its leading 0.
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
    // An empty file has no section S at all, so the default comes back.
    EXPECT_EQ(LoadText(dir, "").ReadInt("S", "K", 77), 77);
}

TEST(IniFile, CutsLongValuesOnRead)
{
    TempDir dir;
    const std::string longValue(5000, 'v');
    auto ini = IniFile(dir.File("long.INI"));
    ASSERT_TRUE(ini.WriteString("S", "K", longValue));
    ASSERT_TRUE(ini.Save());
    // The whole 5000-character value is written; only reading cuts it to kMaxValueLength.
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
    // Keys match regardless of case, so PORT is replaced in place and takes the new spelling
    // "port". TXTIMEOUT lands after the section's last key line, ahead of the blank line and
    // comment before [Last]. The new section goes at the end after a blank line, and the final
    // "A=1" gains a newline.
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
    // The added key line copies the file's CRLF line end, and the byte order mark is kept at the
    // front.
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
    // A newline in a value would slip a second key into the file. Names holding '=', empty names,
    // names starting with ';', and section names with ']' or CR are all refused.
    EXPECT_FALSE(ini.WriteString("S", "K", "a\nPORT=evil"));
    EXPECT_FALSE(ini.WriteString("S", "K=", "v"));
    EXPECT_FALSE(ini.WriteString("S", "", "v"));
    EXPECT_FALSE(ini.WriteString("S", ";K", "v"));
    EXPECT_FALSE(ini.WriteString("S]x", "K", "v"));
    EXPECT_FALSE(ini.WriteString("S\r", "K", "v"));
    // Each refused write leaves nothing behind in the section.
    EXPECT_TRUE(ini.ReadSection("S").empty());
}

TEST(IniFile, WriteSectionReplacesItsKeysOnly)
{
    TempDir dir;
    auto ini = LoadText(dir, "[Ports]\n; map\nCOM1=loopback\nCOM2=/dev/pts/3\n[Config]\nA=1\n");
    // The section name matches "[Ports]" regardless of case and the header keeps its spelling.
    // COM1 is dropped, COM2 is replaced and COM7 is added, while the "; map" comment and [Config]
    // stay as they were.
    ASSERT_TRUE(ini.WriteSection("ports", {{"COM2", "/dev/pts/4"}, {"COM7", "/dev/ttyUSB0"}}));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(ini.Path()),
        "[Ports]\n; map\nCOM2=/dev/pts/4\nCOM7=/dev/ttyUSB0\n[Config]\nA=1\n");
}

TEST(IniFile, SaveCreatesTheFileAndFailsWithoutTouchingIt)
{
    TempDir dir;
    // Loading a missing file is no error, and Save then creates it.
    auto ini = IniFile::Load(dir.File("new.INI"));
    ASSERT_TRUE(ini.WriteString("Config", "PORT", "COM1"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadFileBytes(dir.File("new.INI")), "[Config]\nPORT=COM1\n");

    // The write succeeds in memory, but Save fails because the folder does not exist.
    auto unwritable = IniFile(dir.File("missing-folder/x.INI"));
    ASSERT_TRUE(unwritable.WriteString("Config", "PORT", "COM1"));
    EXPECT_FALSE(unwritable.Save());
}

TEST(IniFile, SaveThroughASymbolicLinkWritesItsTarget)
{
    TempDir dir;
    WriteFileBytes(dir.File("real.INI"), "[Config]\n");
    // Save writes the link's target and leaves the link itself in place.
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

TEST(IniFile, LinesWithSeveralCarriageReturnsKeepTheirMeaningAcrossSaves)
{
    // The first line ends in LF, so one CR before a LF ends a line and a second one is text: the
    // header "[Ports\r" names no section "Ports", and must not turn into one by being saved.
    TempDir dir;
    const std::string original = "[Config]\nPORT=COM3\r\r\n[Ports\r\r\nCOM2=/dev/x\r\n";
    const auto path = dir.File("test.INI");
    WriteFileBytes(path, original);
    // The second round loads what the first save wrote, so any CR the save lost would show up
    // there.
    for (int save = 0; save < 2; ++save) {
        auto ini = IniFile::Load(path);
        EXPECT_TRUE(ini.ReadSection("Ports").empty()) << "save " << save;
        ASSERT_TRUE(ini.WriteString("Config", "FILE", "a.tcf"));
        ASSERT_TRUE(ini.Save());
    }
    // The added FILE line ends in LF alone, like the file's first line.
    EXPECT_EQ(
        ReadFileBytes(path), "[Config]\nPORT=COM3\r\r\nFILE=a.tcf\n[Ports\r\r\nCOM2=/dev/x\r\n");
}

TEST(IniFile, SaveNeverFollowsALinkPlantedForItsTemporaryFile)
{
    TempDir dir;
    const auto path = dir.File("test.INI");
    const auto victim = dir.File("victim");
    WriteFileBytes(victim, "keep");
    // The name a temporary file would have if it could be guessed from the process id.
    std::filesystem::create_symlink(victim, path + "." + std::to_string(getpid()) + ".tmp");
    auto ini = IniFile::Load(path);
    ASSERT_TRUE(ini.WriteString("Config", "PORT", "COM2"));
    ASSERT_TRUE(ini.Save());
    // The planted link's target is untouched, so Save did not write through that name.
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    EXPECT_EQ(ReadFileBytes(path), "[Config]\nPORT=COM2\n");
}

TEST(IniFile, PathThatCannotBeReadGivesDefaultsAndIsNeverWritten)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo.INI").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.INI"));
    const struct
    {
        const char* name;
        int error;
    } cases[] = {
        {"fifo.INI", kNotRegularFile}, {"folder.INI", EISDIR},
        {"missing.INI", 0}, // not an error: the defaults, and a save creates the file
    };
    for (const auto& c : cases) {
        const auto path = dir.File(c.name);
        // A FIFO must not be waited on: the load runs aside, so a hang fails instead of
        // stopping the suite.
        auto load = std::async(std::launch::async, [&] { return IniFile::Load(path); });
        if (load.wait_for(kWaitLimit) != std::future_status::ready) {
            ADD_FAILURE() << c.name << " blocked the load";
            // Opening the write end without blocking lets a reader stuck in open on the FIFO carry
            // on.
            close(open(path.c_str(), O_WRONLY | O_NONBLOCK)); // lets the blocked open go on
        }
        auto ini = load.get();
        EXPECT_EQ(ini.ReadError(), c.error) << c.name;
        EXPECT_EQ(ini.ReadString("Config", "PORT", "COM1"), "COM1") << c.name;
        ASSERT_TRUE(ini.WriteString("Config", "PORT", "COM2"));
        // Only the missing file may be saved; for a FIFO or a folder Save refuses, and ReadError
        // keeps the reason.
        EXPECT_EQ(ini.Save(), c.error == 0) << c.name;
    }
    struct stat status
    { };
    // After the attempted saves the FIFO is still a FIFO, and the folder is still a folder and
    // still empty.
    EXPECT_TRUE(stat(dir.File("fifo.INI").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.INI")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.INI")));
}
