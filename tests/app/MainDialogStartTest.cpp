#include "app/CommandLine.h"
#include "app/MainDialog.h"
#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "resources/Ids.h"
#include "settings/SettingsLock.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/Pty.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using MainDialogStartTest = MainDialogTest;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The command line's device, command file, rate and console view are this run's; the stored
// port and view come back into the file unless the user changed them in the window.
TEST_F(MainDialogStartTest, CommandLineChoicesHoldForTheRunAndKeepTheStoredOnes)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    const std::string commands = dir.File("board.tcf");
    WriteFileBytes(commands, "BAUD=9600\nDATABITS=8\nPARITY=0\nSTOPBITS=0\nCMD=Ver,56 3F\n");
    WriteFileBytes(files.settingsFile, "[Config]\nPORT=COM20\nFILE=\n[Options]\nConsole=0\n");
    StartOptions start;
    start.device = pty.SlavePath();
    start.commandFile = commands;
    start.baudRate = 57600;
    start.console = true;
    {
        MainDialog& window = Open(start);
        ASSERT_TRUE(window.Port().IsOpen()) << Messages();
        EXPECT_EQ(window.PortName(), pty.SlavePath());
        EXPECT_EQ(window.windowTitle(), "Ravelin [board.tcf]");
        // The rate of the command line, over the command file's 9600.
        EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");
        EXPECT_TRUE(Action(ID_VIEW_CONSOLE)->isChecked());
        window.close();
    }
    std::string ini = ReadFileBytes(files.settingsFile);
    EXPECT_TRUE(Contains(ini, "PORT=COM20\n")) << ini;
    EXPECT_TRUE(Contains(ini, "Console=0\n")) << ini;
    EXPECT_TRUE(Contains(ini, "FILE=" + commands + "\n")) << ini; // opened, as by File > Open

    // Switched by the user, the view is the user's: stored as it is at the end.
    start.commandFile.clear();
    MainDialog& window = Open(start);
    Action(ID_VIEW_CONSOLE)->trigger();
    Action(ID_VIEW_CONSOLE)->trigger();
    ASSERT_TRUE(Action(ID_VIEW_CONSOLE)->isChecked());
    window.close();
    ini = ReadFileBytes(files.settingsFile);
    EXPECT_TRUE(Contains(ini, "PORT=COM20\n")) << ini;
    EXPECT_TRUE(Contains(ini, "Console=1\n")) << ini;
}

// A second window on the same settings file says so and leaves the file to the first, whose
// changes are the ones saved; once the first has closed, the file is free again.
TEST_F(MainDialogStartTest, SecondWindowOnTheSameSettingsLeavesThemToTheFirst)
{
    WriteFileBytes(files.settingsFile, "[Config]\nPORT=COM20\nVIEWHEX=0\n");
    MainDialog& first = Open();
    testing::internal::CaptureStderr();
    auto second = std::make_unique<MainDialog>(files);
    second->show();
    const std::string said = "The settings file " + files.settingsFile
        + " is in use by another Ravelin (process " + std::to_string(::getpid())
        + "); this window's settings will not be saved (--settings FILE gives it a file of its "
          "own).";
    EXPECT_EQ(second->findChild<DataView*>(ObjectName(IDC_DATA_VIEW))->LineText(0), said);
    second->findChild<QAction*>(ObjectName(ID_DATA_HEX_MODE))->trigger();
    second->close();
    second.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said + "\n");
    EXPECT_EQ(ReadFileBytes(files.settingsFile), "[Config]\nPORT=COM20\nVIEWHEX=0\n");
    EXPECT_TRUE(std::filesystem::exists(SettingsLockPath(files.settingsFile)));

    first.close();
    EXPECT_TRUE(Contains(ReadFileBytes(files.settingsFile), "VIEWHEX=0\n"));
    EXPECT_FALSE(std::filesystem::exists(SettingsLockPath(files.settingsFile)));
    MainDialog& third = Open();
    EXPECT_EQ(third.findChild<DataView*>(ObjectName(IDC_DATA_VIEW))->LineCount(), 1);
    third.findChild<QAction*>(ObjectName(ID_DATA_HEX_MODE))->trigger();
    third.close();
    EXPECT_TRUE(Contains(ReadFileBytes(files.settingsFile), "VIEWHEX=1\n"));
}

} // namespace
