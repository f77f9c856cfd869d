/*
 * Tests that place the settings file and the rxlog.bin capture file. Both go beside the executable
 * when its folder can be written and the program is not installed. Otherwise they go in the XDG
 * config and data folders, falling back to .config and .local/share under home when those
 * variables are empty or relative. Choosing the settings path creates its folder, but choosing the
 * capture path leaves its folder uncreated. The tests also cover how IsInstalledProgram decides
 * from the executable's prefix, and that ProgramPath names the running binary.
 */
#include "settings/ProgramPaths.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ProgramPaths, FilesBesideAWritableExecutable)
{
    TempDir dir;
    const PathEnvironment env {dir.File("home"), "", ""};
    // The settings name is the whole executable name plus ".INI", even when that name has a dot,
    // while the capture file is always rxlog.bin in the same folder.
    EXPECT_EQ(SettingsFilePath(dir.File("ravelin"), env), dir.File("ravelin.INI"));
    EXPECT_EQ(SettingsFilePath(dir.File("my.term"), env), dir.File("my.term.INI"));
    EXPECT_EQ(CaptureFilePath(dir.File("my.term"), env), dir.File("rxlog.bin"));
    // Files beside the executable do not need the home folder, so it is never made.
    EXPECT_FALSE(std::filesystem::exists(dir.File("home")));
}

TEST(ProgramPaths, UnwritableFolderFallsBackToXdgFolders)
{
    TempDir dir;
    // One executable sits in a folder that does not exist; the other, added only when not running
    // as root, sits in a folder made read-only.
    std::vector<std::string> unwritable {dir.File("no-such-folder/bin/ravelin")};
    if (geteuid() != 0) { // root writes into a read-only folder anyway
        ASSERT_EQ(mkdir(dir.File("ro").c_str(), 0555), 0);
        unwritable.push_back(dir.File("ro/ravelin"));
    }
    for (const auto& exe : unwritable) {
        const PathEnvironment xdg {dir.File("home"), dir.File("cfg"), dir.File("data")};
        EXPECT_EQ(SettingsFilePath(exe, xdg), dir.File("cfg/ravelin/ravelin.INI")) << exe;
        EXPECT_EQ(CaptureFilePath(exe, xdg), dir.File("data/ravelin/rxlog.bin")) << exe;
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("cfg/ravelin")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("data"))) << "made only when capture starts";

        // Unset or relative XDG variables: the folders under the home directory.
        const PathEnvironment home {dir.File("home"), "", "relative/data"};
        EXPECT_EQ(SettingsFilePath(exe, home), dir.File("home/.config/ravelin/ravelin.INI"));
        EXPECT_EQ(CaptureFilePath(exe, home), dir.File("home/.local/share/ravelin/rxlog.bin"));
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("home/.config/ravelin")));
    }
}

// An installed program keeps its files in the XDG folders even where it could write beside
// itself (root, or a prefix the user owns).
TEST(ProgramPaths, InstalledLayoutUsesXdgFoldersEvenWhenWritable)
{
    struct Layout
    {
        const char* marker; // made under the prefix; empty for none
        bool installed;
    };
    // A share/ravelin folder, or a share/applications/ravelin.desktop file under the prefix, marks
    // an installed program; a desktop file of another name, or no marker, does not.
    const Layout layouts[] = {
        {"share/ravelin/", true},
        {"share/applications/ravelin.desktop", true},
        {"share/applications/other.desktop", false},
        {"", false},
    };
    for (const auto& layout : layouts) {
        TempDir dir;
        std::filesystem::create_directories(dir.File("prefix/bin"));
        const std::string marker = dir.File("prefix/") + layout.marker;
        if (!std::string(layout.marker).empty()) {
            std::filesystem::create_directories(std::filesystem::path(marker).parent_path());
            // A marker ending in '/' is a folder, already made by create_directories; any other
            // marker needs an empty file.
            if (marker.back() != '/')
                WriteFileBytes(marker, "");
        }
        const auto exe = dir.File("prefix/bin/ravelin");
        const PathEnvironment env {dir.File("home"), "", ""};
        EXPECT_EQ(IsInstalledProgram(exe), layout.installed) << layout.marker;
        EXPECT_EQ(SettingsFilePath(exe, env),
            layout.installed ? dir.File("home/.config/ravelin/ravelin.INI") : exe + ".INI")
            << layout.marker;
        EXPECT_EQ(CaptureFilePath(exe, env),
            layout.installed ? dir.File("home/.local/share/ravelin/rxlog.bin")
                             : dir.File("prefix/bin/rxlog.bin"))
            << layout.marker;
    }
    // The /usr and /usr/local prefixes count as installed with no marker. "/usrlocal" does not, so
    // the prefix must match whole path components.
    for (const char* exe : {"/usr/bin/ravelin", "/usr/local/bin/ravelin"})
        EXPECT_TRUE(IsInstalledProgram(exe)) << exe;
    EXPECT_FALSE(IsInstalledProgram("/usrlocal/bin/ravelin"));
}

TEST(ProgramPaths, ProgramPathIsThisExecutable)
{
    ASSERT_FALSE(ProgramPath().empty());
    // /proc/self/exe links to the running test binary.
    EXPECT_TRUE(std::filesystem::equivalent(ProgramPath(), "/proc/self/exe"));
    EXPECT_EQ(ProgramDirectory(), std::filesystem::path(ProgramPath()).parent_path().string());
}
