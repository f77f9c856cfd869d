#include "app/CommandPanel.h"

#include "commands/CommandDocument.h"
#include "controls/FileFolders.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/TransmitEngine.h"
#include "settings/TerminalOptions.h"
#include "tests/support/CommandBuilder.h"
#include "tests/support/CommandFileFakes.h"
#include "tests/support/TempDir.h"

#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the transmit engine works with, for a window that has only the document: it records the
// bytes written and shows nothing.
class RecordingHost : public TransmitPort,
                      public DisplaySink,
                      public CounterDisplay,
                      public CommandSelection
{
public:
    explicit RecordingHost(CommandDocument& document)
        : document_(document)
    { }
    TransmitTarget Target()
    {
        return {*this, *this, timing, counters, *this, document_.Set(), *this, messages};
    }

    uint32_t WriteByte(uint8_t byte, uint32_t) override
    {
        written.push_back(static_cast<char>(byte));
        return 0;
    }
    void SendBreak() override { }
    const char* ErrorText(uint32_t) const override { return ""; }
    void Append(const char*, COLORREF) override { }
    void AppendLineFeed() override { }
    void AppendStatus(const char*) override { }
    bool IsPaused() const override { return false; }
    void AppendReceived(const char*, COLORREF) override { }
    void FeedTerminal(const char*, std::size_t) override { }
    void ReceptionEnded() override { }
    void ShowCounters() override { }
    int LineCount() const override { return document_.Set().commands.Count(); }
    int Selected() const override { return -1; }
    void Select(int) override { }

    std::string written;
    ElapsedTime timing;
    ByteCounters counters;
    MessageSinkRecorder messages;

private:
    CommandDocument& document_;
};

} // namespace

// A command panel without the main window: a document over a fake port, a list box in a bare
// widget, an engine that records what it writes, and the panel's signals counted.
class CommandPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&panel, &CommandPanel::commandFileShown,
            [this](const std::string& path) { shownFiles.push_back(path); });
        QObject::connect(
            &panel, &CommandPanel::lineSettingsLoaded, [this](int32_t) { ++lineSettingsLoads; });
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    FakeCommandFilePort port;
    CommandDocument document {port};
    TerminalOptions options;
    RecordingHost host {document};
    TransmitEngine transmit {host.Target(), options};
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    FileFolders folders;
    CommandPanel panel {document, options, [] { return 0; }, transmit, *list, window,
        [] { return false; }, folders};
    std::vector<std::string> shownFiles;
    int lineSettingsLoads = 0;
};

TEST_F(CommandPanelTest, HotKeysSendCommandsOneToThirteen)
{
    for (int n = 1; n <= 13; ++n) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", n);
        document.Set().commands.Append(MakeCommand("c", hex));
    }
    const struct
    {
        int virtualKey;
        char sent; // the byte of the command sent, 0 for none
    } cases[] = {
        {'1', 1}, {'9', 9}, {'A', 10}, {'D', 13}, {'0', 0}, {'E', 0},
        {0x61, 0}, // keypad 1, not the digit
    };
    for (const auto& c : cases) {
        host.written.clear();
        EXPECT_EQ(panel.SendHotKey(c.virtualKey), c.sent != 0) << c.virtualKey;
        EXPECT_EQ(host.written, c.sent != 0 ? std::string(1, c.sent) : "") << c.virtualKey;
    }
}

// A load that cannot even open its file would otherwise count the set as saved and name the
// missing file in the title: the user's unsaved commands would be lost without a question.
TEST_F(CommandPanelTest, FileThatCannotBeReadLeavesListTitleAndUnsavedWork)
{
    document.Set().commands.Append(MakeCommand("kept", "01"));
    panel.RebuildCommandList();
    ASSERT_TRUE(document.HasUnsavedWork());

    TempDir dir;
    EXPECT_FALSE(panel.LoadCommands(dir.File("missing.tcf")));
    EXPECT_EQ(Lines(), QStringList {"1. kept"});
    EXPECT_TRUE(document.HasUnsavedWork());
    EXPECT_TRUE(shownFiles.empty());
    EXPECT_EQ(lineSettingsLoads, 0);

    // A readable file is shown with all that goes with it.
    const std::string other = dir.File("other.tcf");
    WriteFileBytes(other, "CMD=other,02\r\n");
    EXPECT_TRUE(panel.LoadCommands(other));
    EXPECT_EQ(Lines(), QStringList {"1. other"});
    EXPECT_EQ(shownFiles, std::vector<std::string> {other});
    EXPECT_EQ(lineSettingsLoads, 1);
    EXPECT_FALSE(document.HasUnsavedWork());
}
