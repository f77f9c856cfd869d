/*
 * Checks how FileFolders picks the folder a dialog starts in for each file kind, and how it
 * remembers the folder of each chosen file. The first test runs a table of cases, each through a
 * fresh object built with a data folder and given a last choice where the case has one. The second
 * checks that choices are kept per kind, that a relative path is dropped, and that Stored and Load
 * carry the folders over to a new object.
 */
#include "controls/FileFolders.h"
#include "settings/ProgramPaths.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

// Each kind starts in the first folder that exists: the current file's (absolute paths only),
// the kind's last, the kind's default, home.
TEST(FileFolders, StartFolderIsTheFirstExistingOfCurrentLastDefaultHome)
{
    TempDir dir;
    const std::string data = dir.File("data");
    const std::string sets = dir.File("sets");
    const std::string last = dir.File("last");
    MakeDirectories(data);
    MakeDirectories(sets);
    MakeDirectories(last);
    // Never created, so a current file or last folder under it counts as missing.
    const std::string gone = dir.File("gone");
    const std::string home = QDir::homePath().toStdString();
    // With both the current file and the last folder missing, Commands ends at home, while Data
    // falls back to the folder given to the constructor.
    const struct
    {
        FileKind kind;
        std::string current;
        std::string last;
        std::string expected;
    } cases[] = {
        {FileKind::Commands, sets + "/modem.tcf", last, sets},
        {FileKind::Commands, "noname.tcf", last, last},
        {FileKind::Commands, gone + "/modem.tcf", gone, home},
        {FileKind::Data, {}, last, last},
        {FileKind::Data, {}, gone, data},
        {FileKind::Uploads, {}, {}, home},
        {FileKind::Devices, {}, {}, "/dev"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so a choice recorded in an earlier case cannot leak into a
        // later one.
        FileFolders folders(data);
        if (!c.last.empty())
            folders.Chosen(c.kind, QString::fromStdString(c.last + "/file"));
        EXPECT_EQ(folders.StartFolder(c.kind, c.current).toStdString(), c.expected)
            << static_cast<int>(c.kind) << " " << c.current << " " << c.last;
    }
}

// A chosen file's folder is kept for its kind alone, and comes back through the stored form.
TEST(FileFolders, ChosenFolderIsKeptPerKind)
{
    TempDir dir;
    const std::string logs = dir.File("logs");
    MakeDirectories(logs);
    FileFolders folders;
    folders.Chosen(FileKind::Data, QString::fromStdString(logs + "/capture.log"));
    folders.Chosen(FileKind::Uploads, QStringLiteral("relative/fw.bin")); // not taken
    EXPECT_EQ(folders.Stored().data, logs);
    EXPECT_EQ(folders.Stored().commands, "");
    EXPECT_EQ(folders.Stored().uploads, "");

    // A new object fed only the stored form stands in for a restart; Commands was never chosen, so
    // it falls back to home.
    FileFolders restarted;
    restarted.Load(folders.Stored());
    EXPECT_EQ(restarted.StartFolder(FileKind::Data).toStdString(), logs);
    EXPECT_EQ(restarted.StartFolder(FileKind::Commands), QDir::homePath());
}
