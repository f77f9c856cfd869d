/*
 * Tests LoadSettings and SaveSettings, which map an INI file's sections [Config], [Options] and
 * [Ports] onto StoredSettings and TerminalOptions. The tests cover defaults for a missing file,
 * the order in which keys are saved, the rule for each key (port names, numeric floors and ranges,
 * flags, absolute paths, window size), round trips that keep unrelated keys and sections, the COM
 * number map in [Ports], and a file that cannot be read. Most cases go through LoadFrom, which
 * writes the given text after a [Config] header and loads it.
 */
#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bundles the two outputs that LoadSettings fills from one file.
struct Loaded
{
    StoredSettings stored;
    TerminalOptions options;
};

Loaded LoadFrom(const TempDir& dir, const std::string& config)
{
    const auto path = dir.File("ravelin.INI");
    // The header puts keys given without a section into Config. Callers add "[Options]\n"
    // themselves to reach the other section.
    WriteFileBytes(path, "[Config]\n" + config);
    Loaded loaded;
    LoadSettings(path, loaded.stored, loaded.options);
    return loaded;
}

} // namespace

TEST(Settings, MissingFileGivesDefaultsAndSaveWritesTheKeysInOrder)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    Loaded loaded;
    loaded.options.sendEcho = true; // not stored: left alone
    LoadSettings(path, loaded.stored, loaded.options);
    EXPECT_EQ(loaded.stored.port, "COM1");
    EXPECT_EQ(loaded.stored.file, "");
    EXPECT_TRUE(loaded.options.sendEcho);

    loaded.stored.file = "noname.tcf";
    ASSERT_TRUE(SaveSettings(path, loaded.stored, loaded.options));
    // Fixes the exact key order and the blank line before [Options], so reordering the writes in
    // SaveSettings fails this test.
    EXPECT_EQ(ReadFileBytes(path),
        "[Config]\nPORT=COM1\nFILE=noname.tcf\nVIEWRXTX=1\nVIEWCMDDATA=0\nVIEWCMDNUM=2\n"
        "VIEWTXDATA=1\nVIEWHEX=1\nTXTIMEOUT=500\nTXBLOCKSIZE=256\n"
        "\n[Options]\nTypeAsText=0\nReconnect=1\nConsole=0\nConsoleBackspace=127\nUtf8Text=0\n"
        "LogToFile=0\nLogAppend=1\nLogResponseTime=1\nLogFile=\n");
}

TEST(Settings, LogOptionsReadBackAndOnlyAnAbsoluteFileIsKept)
{
    // In the third case LogToFile=7 counts as on and the relative board.log is dropped to empty,
    // while append and responseTime keep their default of true.
    const struct
    {
        const char* options;
        LogOptions log;
    } cases[] = {
        {"", LogOptions()},
        {"LogToFile=1\nLogFile=/var/log/board.log\nLogAppend=0\nLogResponseTime=0\n",
            {true, "/var/log/board.log", false, false}},
        {"LogToFile=7\nLogFile=board.log\n", {true, "", true, true}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Loaded loaded = LoadFrom(dir, std::string("[Options]\n") + c.options);
        const LogOptions& log = loaded.options.log;
        EXPECT_EQ(log.on, c.log.on) << c.options;
        EXPECT_EQ(log.file, c.log.file) << c.options;
        EXPECT_EQ(log.append, c.log.append) << c.options;
        EXPECT_EQ(log.responseTime, c.log.responseTime) << c.options;
        // Saves each loaded case and reads it back, so every accepted value must survive a round
        // trip.
        ASSERT_TRUE(SaveSettings(dir.File("ravelin.INI"), loaded.stored, loaded.options));
        Loaded again;
        LoadSettings(dir.File("ravelin.INI"), again.stored, again.options);
        EXPECT_EQ(again.options.log.on, log.on) << c.options;
        EXPECT_EQ(again.options.log.file, log.file) << c.options;
        EXPECT_EQ(again.options.log.append, log.append) << c.options;
    }
}

TEST(Settings, PortNameRule)
{
    // COMn in capitals, a bare "C" and a device path are kept. An unknown word, an empty value, a
    // missing key and lowercase "com3" all fall back to COM1.
    const struct
    {
        const char* stored;
        const char* port;
    } cases[] = {
        {"PORT=COM3\n", "COM3"},
        {"PORT=XYZ\n", "COM1"},
        {"PORT=\n", "COM1"},
        {"", "COM1"},
        {"PORT=C\n", "C"},
        {"PORT=com3\n", "COM1"},
        {"PORT=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
    };
    TempDir dir;
    for (const auto& c : cases)
        EXPECT_EQ(LoadFrom(dir, c.stored).stored.port, c.port) << c.stored;
}

// TXTIMEOUT below 500 becomes 500, and text gives the default. TXBLOCKSIZE must lie in 1 to 4096,
// otherwise it is 256. -1 is read as unsigned 0xFFFFFFFF, which passes the time-out floor but
// fails the block-size range.
TEST(Settings, NumericRules)
{
    const struct
    {
        const char* stored;
        uint32_t txTimeout;
        uint32_t txBlockSize;
    } cases[] = {
        {"TXTIMEOUT=100\n", 500, 256},
        {"TXTIMEOUT=700\n", 700, 256},
        {"TXTIMEOUT=499\n", 500, 256},
        {"TXTIMEOUT=-1\n", 0xFFFFFFFFu, 256}, // compared as unsigned: a long time-out
        {"TXTIMEOUT=soon\n", 500, 256},
        {"TXBLOCKSIZE=1\n", 500, 1},
        {"TXBLOCKSIZE=4096\n", 500, 4096},
        {"TXBLOCKSIZE=0\n", 500, 256},
        {"TXBLOCKSIZE=4097\n", 500, 256},
        {"TXBLOCKSIZE=-1\n", 500, 256},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto options = LoadFrom(dir, c.stored).options;
        EXPECT_EQ(options.txTimeout, c.txTimeout) << c.stored;
        EXPECT_EQ(options.txBlockSize, c.txBlockSize) << c.stored;
    }
}

TEST(Settings, FlagsKeepLowEightBitsAndCountersStayWhole)
{
    TempDir dir;
    // VIEWRXTX=257 comes back as 1 (257 & 0xFF), while VIEWCMDDATA and VIEWCMDNUM keep 257 and -7
    // unchanged.
    const auto loaded = LoadFrom(dir,
        "VIEWRXTX=257\nVIEWCMDDATA=257\nVIEWCMDNUM=-7\nVIEWTXDATA=0\nVIEWHEX=garbage\n"
        "[Options]\nTypeAsText=256\nReconnect=0\n");
    EXPECT_EQ(loaded.options.showRxTx, 1);
    EXPECT_EQ(loaded.options.showCommandData, 257);
    EXPECT_EQ(loaded.options.showCommandNumbers, -7);
    EXPECT_EQ(loaded.options.showTxData, 0);
    EXPECT_EQ(loaded.options.hexMode, 1); // no number: the default
    EXPECT_TRUE(loaded.options.typeAsText); // any nonzero value is on, not its low 8 bits
    EXPECT_FALSE(loaded.options.reconnect);
}

TEST(Settings, OverlongFileIsDroppedNotCut)
{
    TempDir dir;
    // "/" plus 254 letters is 255 characters and is kept. One more letter makes 256, and the whole
    // value is dropped to empty rather than cut to fit.
    const std::string fits = "/" + std::string(254, 'a');
    EXPECT_EQ(LoadFrom(dir, "FILE=" + fits + "\n").stored.file, fits);
    EXPECT_EQ(LoadFrom(dir, "FILE=" + fits + "b\n").stored.file, "");
}

TEST(Settings, RoundTripKeepsOtherSections)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    // [Ports] comes before [Config], and EXTRA is a key the program does not know. Both must
    // survive the save.
    WriteFileBytes(path, "[Ports]\nCOM3=/dev/ttyUSB0\n[Config]\nPORT=COM3\nEXTRA=keep\n");
    // Gives port, file and a map of COM3 to a device; the last two members are left
    // value-initialised.
    StoredSettings stored {"/dev/pts/4", "/home/ana/modem.tcf", {{3, "/dev/ttyUSB0"}}, {}, {}};
    TerminalOptions options;
    options.showCommandData = 1;
    options.showCommandNumbers = 0;
    options.showRxTx = 0;
    options.hexMode = 0;
    // Above INT32_MAX: written with "%d" it appears as -1294967296 (3000000000 - 4294967296) and
    // is read back as the same unsigned value.
    options.txTimeout = 3000000000u;
    options.txBlockSize = 4096;
    options.typeAsText = true;
    ASSERT_TRUE(SaveSettings(path, stored, options));

    StoredSettings readStored;
    TerminalOptions readOptions;
    LoadSettings(path, readStored, readOptions);
    EXPECT_EQ(readStored.port, stored.port);
    EXPECT_EQ(readStored.file, stored.file);
    EXPECT_EQ(readOptions.showCommandData, 1);
    EXPECT_EQ(readOptions.showCommandNumbers, 0);
    EXPECT_EQ(readOptions.showRxTx, 0);
    EXPECT_EQ(readOptions.hexMode, 0);
    EXPECT_EQ(readOptions.txTimeout, 3000000000u);
    EXPECT_EQ(readOptions.txBlockSize, 4096u);
    EXPECT_TRUE(readOptions.typeAsText);

    const auto ini = IniFile::Load(path);
    EXPECT_EQ(ini.ReadString("Config", "EXTRA", ""), "keep");
    EXPECT_EQ(ini.ReadString("Config", "TXTIMEOUT", ""), "-1294967296"); // "%d"
    EXPECT_EQ(readStored.ports, stored.ports);
}

TEST(Settings, ConsoleOptionsRules)
{
    // Console is on for any nonzero number and off for text. ConsoleBackspace gives Bs only for
    // exactly 8, so 264 is not masked to its low byte here.
    const struct
    {
        const char* options;
        bool console;
        BackspaceCode backspace;
    } cases[] = {
        {"", false, BackspaceCode::Del},
        {"Console=1\nConsoleBackspace=127\n", true, BackspaceCode::Del},
        {"Console=2\nConsoleBackspace=8\n", true, BackspaceCode::Bs},
        {"Console=no\nConsoleBackspace=7\n", false, BackspaceCode::Del},
        {"ConsoleBackspace=264\n", false, BackspaceCode::Del}, // 8 + 256 is not BS
    };
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    for (const auto& c : cases) {
        WriteFileBytes(path, std::string("[Options]\n") + c.options);
        Loaded loaded;
        LoadSettings(path, loaded.stored, loaded.options);
        EXPECT_EQ(loaded.options.console, c.console) << c.options;
        EXPECT_EQ(loaded.options.consoleBackspace, c.backspace) << c.options;
    }
}

// The window's placement comes back as saved; one with a size out of range is not taken.
TEST(Settings, WindowPlacementRoundTripAndRange)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    Loaded saved;
    // In the order x, y, width, height, maximized, as the checks below read them. A negative x is
    // kept.
    saved.stored.window = {-20, 35, 900, 640, true};
    ASSERT_TRUE(SaveSettings(path, saved.stored, saved.options));
    Loaded loaded;
    LoadSettings(path, loaded.stored, loaded.options);
    EXPECT_EQ(loaded.stored.window.x, -20);
    EXPECT_EQ(loaded.stored.window.y, 35);
    EXPECT_EQ(loaded.stored.window.width, 900);
    EXPECT_EQ(loaded.stored.window.height, 640);
    EXPECT_TRUE(loaded.stored.window.maximized);

    // Zero width, negative height, 40000 width and a missing width are each out of range.
    for (const char* size :
        {"WindowWidth=0\nWindowHeight=500\n", "WindowWidth=800\nWindowHeight=-1\n",
            "WindowWidth=40000\nWindowHeight=500\n", "WindowHeight=500\n"}) {
        WriteFileBytes(path, std::string("[Options]\nWindowX=5\nWindowY=5\n") + size);
        // Reuses loaded from the round trip, so the zeroes show that LoadSettings overwrote the
        // saved 900 width and the WindowX of 5 from the file, dropping the whole placement.
        LoadSettings(path, loaded.stored, loaded.options);
        EXPECT_EQ(loaded.stored.window.width, 0) << size;
        EXPECT_EQ(loaded.stored.window.x, 0) << size;
    }
}

// The dialog folders come back as saved, in section "Options"; a relative path is not taken, and
// one that would break the file is not written.
TEST(Settings, DialogFoldersRoundTripOnlyAbsoluteOneLinePaths)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    Loaded saved;
    // In the order commands, data, uploads, devices, as the checks below read them.
    saved.stored.folders = {"/home/ana/sets", "/tmp/logs", "/srv/fw", "/dev/serial/by-id"};
    ASSERT_TRUE(SaveSettings(path, saved.stored, saved.options));
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("[Options]"), std::string::npos);
    // The folder keys must follow the [Options] header, not sit in [Config], which is written
    // earlier.
    EXPECT_LT(text.find("[Options]"), text.find("FolderCommands=/home/ana/sets\n")) << text;
    Loaded loaded;
    LoadSettings(path, loaded.stored, loaded.options);
    EXPECT_EQ(loaded.stored.folders.commands, "/home/ana/sets");
    EXPECT_EQ(loaded.stored.folders.data, "/tmp/logs");
    EXPECT_EQ(loaded.stored.folders.uploads, "/srv/fw");
    EXPECT_EQ(loaded.stored.folders.devices, "/dev/serial/by-id");

    // The path with a newline and the relative path are not written, so the file keeps its earlier
    // values for those keys, while "/dev" replaces the devices folder.
    saved.stored.folders = {"/a\nPORT=/dev/evil", "relative/logs", "", "/dev"};
    ASSERT_TRUE(SaveSettings(path, saved.stored, saved.options));
    LoadSettings(path, loaded.stored, loaded.options);
    EXPECT_EQ(loaded.stored.folders.commands, "/home/ana/sets"); // kept as the file had it
    EXPECT_EQ(loaded.stored.folders.data, "/tmp/logs");
    EXPECT_EQ(loaded.stored.folders.devices, "/dev");
    EXPECT_EQ(ReadFileBytes(path).find("evil"), std::string::npos);

    // A relative path and a tilde path are refused on load and come back empty.
    WriteFileBytes(path, "[Options]\nFolderData=logs\nFolderUploads=~/fw\n");
    LoadSettings(path, loaded.stored, loaded.options);
    EXPECT_EQ(loaded.stored.folders.data, "");
    EXPECT_EQ(loaded.stored.folders.uploads, "");
}

TEST(Settings, TextThatWouldBreakTheFileIsSavedEmpty)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    // A file name with a newline would add a PORT line. It is saved empty instead, and the real
    // port COM2 survives.
    ASSERT_TRUE(
        SaveSettings(path, {"COM2", "/tmp/a\nPORT=/dev/evil", {}, {}, {}}, TerminalOptions {}));
    StoredSettings stored;
    TerminalOptions options;
    LoadSettings(path, stored, options);
    EXPECT_EQ(stored.port, "COM2");
    EXPECT_EQ(stored.file, "");
}

TEST(PortMap, ReadsComNumbersAndWritesThemBack)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    // The first key naming COMn in either case wins (com3 before COM3=second). COM0, COM256, COMX,
    // LPT1 and an empty COM5 are skipped.
    WriteFileBytes(path,
        "[Config]\nPORT=COM3\n[Ports]\ncom3=/dev/serial/by-id/usb-x\nCOM1=/dev/pts/7\n"
        "COM20=loopback\nCOM3=second\nCOM0=zero\nCOM256=big\nCOMX=bad\nLPT1=p\nCOM5=\n");
    const std::map<unsigned, std::string> expected {
        {1, "/dev/pts/7"}, {3, "/dev/serial/by-id/usb-x"}, {20, "loopback"}};
    StoredSettings stored;
    TerminalOptions options;
    LoadSettings(path, stored, options);
    EXPECT_EQ(stored.ports, expected);

    stored.ports = {{2, "/dev/ttyUSB0"}, {20, "loopback"}};
    ASSERT_TRUE(SaveSettings(path, stored, options));
    StoredSettings reread;
    LoadSettings(path, reread, options);
    EXPECT_EQ(reread.ports, stored.ports);
    EXPECT_EQ(reread.port, "COM3");
    // A missing file leaves the map empty rather than keeping the earlier entries.
    LoadSettings(dir.File("missing.INI"), reread, options);
    EXPECT_TRUE(reread.ports.empty());
}

// [Ports] is shared: only the keys COM1 to COM20 belong to the map. A save rewrites those (one
// line per number) and leaves every other line where it was.
TEST(PortMap, KeysThatNameNoPortOfTheMapSurviveASave)
{
    struct Row
    {
        const char* line; // in [Ports] before the save
        const char* saved; // the same line after it; empty when the save drops it
    };
    const Row rows[] = {
        {"; adapters of the lab", "; adapters of the lab"},
        {"COM0=/dev/zero-port", "COM0=/dev/zero-port"},
        {"COM3=/dev/ttyUSB0", "COM3=/dev/ttyACM0"}, // the map's new device for COM3
        {"com3=/dev/stale", ""}, // never read: it would come back once COM3 is unmapped
        {"COM4=/dev/ttyUSB4", ""}, // no longer in the map
        {"COM21=/dev/ttyUSB9", "COM21=/dev/ttyUSB9"},
        {"COM99=other", "COM99=other"},
        {"", ""},
        {"Baud=9600", "Baud=9600"},
        {"COMX = spaced", "COMX = spaced"},
    };
    std::string before = "[Config]\nPORT=COM3\n[Ports]\n";
    std::string after = before;
    for (const Row& row : rows) {
        before += std::string(row.line) + "\n";
        // A row whose saved text is empty is left out of the expected text, except the blank row,
        // which stays as a blank line.
        if (*row.saved != '\0' || *row.line == '\0')
            after += std::string(row.saved) + "\n";
    }
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    WriteFileBytes(path, before + "[Options]\nReconnect=1\n");
    StoredSettings stored;
    TerminalOptions options;
    ASSERT_TRUE(LoadSettings(path, stored, options));
    EXPECT_EQ(
        stored.ports, (std::map<unsigned, std::string> {{3, "/dev/ttyUSB0"}, {4, "/dev/ttyUSB4"}}));

    // COM3 gets a new device, COM4 goes, and COM7 is new. The expected text has COM7 appended
    // after the kept lines of [Ports].
    stored.ports = {{3, "/dev/ttyACM0"}, {7, "loopback"}};
    ASSERT_TRUE(SaveSettings(path, stored, options));
    const std::string saved = ReadFileBytes(path);
    // Takes the text from [Ports] up to [Options], so only that section is compared.
    const std::string ports
        = saved.substr(saved.find("[Ports]"), saved.find("[Options]") - saved.find("[Ports]"));
    EXPECT_EQ(ports, after.substr(after.find("[Ports]")) + "COM7=loopback\n");
}

// Root reads every file, so the check runs in a child process that has become "nobody".
TEST(SettingsDeathTest, UnreadableFileGivesDefaultsAndIsLeftAsItWas)
{
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    const std::string content = "[Config]\nPORT=COM3\n[Ports]\nCOM3=/dev/ttyUSB0\n";
    WriteFileBytes(path, content);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0); // a save could put a file beside it
    // Drops supplementary groups, then the group, then the user. setuid comes last because, once
    // the process is nobody, it can no longer change its group. Exit code 2 marks a child that
    // could not switch.
    const auto checkAsNobody = [&path] {
        const passwd* nobody = getpwnam("nobody");
        if (geteuid() == 0
            && (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0
                || setuid(nobody->pw_uid) != 0))
            _exit(2);
        StoredSettings stored;
        TerminalOptions options;
        int error = 0;
        const bool read = LoadSettings(path, stored, options, &error);
        const bool defaults = stored.port == "COM1" && stored.ports.empty();
        const bool saved = SaveSettings(path, stored, options);
        // Exits 0 only if the load failed with EACCES, left the defaults, and the save was
        // refused.
        _exit(!read && error == EACCES && defaults && !saved ? 0 : 1);
    };
    EXPECT_EXIT(checkAsNobody(), testing::ExitedWithCode(0), "");
    // The parent checks that the content and mode 0 are unchanged and that the folder still has
    // one entry, so the refused save left no temporary file.
    EXPECT_EQ(ReadFileBytes(path), content);
    struct stat status
    { };
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                  std::filesystem::directory_iterator()),
        1);
}
