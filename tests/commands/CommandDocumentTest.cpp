/*
 * Tests how CommandDocument tracks unsaved work and its file path across Save, New and Load, using
 * a fake port, a message recorder and a temporary directory. Each test drives the document only
 * through its public calls and then checks HasUnsavedWork, HasFile and FilePath. Together they fix
 * the contract that unsaved work is a difference from what was last saved or loaded, not a record
 * of edits. They also fix what a failed save or a partly failed load leaves behind, and that a
 * list filled until IsFull saves to a file that loads back whole.
 */
#include "commands/CommandDocument.h"
#include "tests/support/CommandBuilder.h"
#include "tests/support/CommandFileFakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CommandDocumentTest : public testing::Test
{
protected:
    // Every test builds its files under dir, so a directory without a path stops the test before
    // any file is written.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    // Wraps document.Load with false as its flag and a local handshaking mode that is dropped
    // after the call; error messages go to sink so tests can count them.
    bool Load(const std::string& path)
    {
        int32_t handshakingMode = 0;
        return document.Load(path, false, handshakingMode, sink);
    }

    TempDir dir;
    FakeCommandFilePort port;
    MessageSinkRecorder sink;
    // Declared after port so the fake port already exists when the document is built on it; the
    // port's settings then take part in what the document counts as unsaved.
    CommandDocument document {port};
};

TEST_F(CommandDocumentTest, LoadSaveAndNewEachLeaveNothingUnsaved)
{
    EXPECT_FALSE(document.HasUnsavedWork());
    EXPECT_FALSE(document.HasFile());
    EXPECT_EQ(document.FilePath(), kNewCommandFilePath);

    // The text command is saved as a "CMT=" line, and still nothing is unsaved afterwards.
    const std::string path = dir.File("set.tcf");
    // Each step starts from one freshly appended command and must leave nothing unsaved; New
    // returns through a comma expression so that every step reports true the same way.
    const struct
    {
        const char* name;
        std::function<bool()> operation;
        bool hasFile;
        std::string filePath;
    } steps[] = {
        {"save", [&] { return document.Save(path, true); }, true, path},
        {"new", [&] { return document.New(), true; }, false, kNewCommandFilePath},
        {"load", [&] { return Load(path); }, true, path},
    };
    for (const auto& step : steps) {
        document.Set().commands.Append(MakeCommand("text", "41 42"));
        ASSERT_TRUE(document.HasUnsavedWork()) << step.name;
        EXPECT_TRUE(step.operation()) << step.name;
        EXPECT_FALSE(document.HasUnsavedWork()) << step.name;
        EXPECT_EQ(document.HasFile(), step.hasFile) << step.name;
        EXPECT_EQ(document.FilePath(), step.filePath) << step.name;
    }
    // One command: the file holds the single command appended before the save, and the load
    // replaced the one appended after New.
    EXPECT_EQ(document.Set().commands.Count(), 1);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(CommandDocumentTest, UnsavedWorkIsADifferenceFromTheLastSaveNotAnEdit)
{
    document.Set().commands.Append(MakeCommand("one", "01"));
    ASSERT_TRUE(document.Save(dir.File("set.tcf"), false));
    document.Set().commands.Append(MakeCommand("two", "02"));
    document.Set().commands.Remove(1);
    // Appending and then removing the same command returns to the saved contents, so nothing
    // counts as unsaved.
    EXPECT_FALSE(document.HasUnsavedWork()) << "edited back";
    // A save writes the port's line settings, so changing the baud rate is unsaved work even with
    // no edit to the list.
    port.baudRate = 9600;
    EXPECT_TRUE(document.HasUnsavedWork()) << "line settings changed";
    port.open = false;
    EXPECT_FALSE(document.HasUnsavedWork()) << "device gone: the user changed nothing";
}

TEST_F(CommandDocumentTest, FailedSaveAndStoppedLoadKeepTheFile)
{
    const std::string good = dir.File("good.tcf");
    document.Set().commands.Append(MakeCommand("a", "01"));
    ASSERT_TRUE(document.Save(good, false));
    const std::string saved = ReadFileBytes(good);

    document.Set().commands.Append(MakeCommand("b", "02"));
    // The missing directory makes the save fail; the path, the unsaved state and the old file's
    // bytes must all stay as they were.
    EXPECT_FALSE(document.Save(dir.File("no/such.tcf"), false));
    EXPECT_EQ(document.FilePath(), good);
    EXPECT_TRUE(document.HasUnsavedWork());
    EXPECT_EQ(ReadFileBytes(good), saved);

    // What was read before the error stays and counts as saved; the path stays the old one.
    const std::string bad = dir.File("bad.tcf");
    // The middle line is neither a known key nor a comment, so the load stops there with only the
    // first command read.
    WriteFileBytes(bad, "CMD=first,01\r\nnonsense\r\nCMD=second,02\r\n");
    EXPECT_FALSE(Load(bad));
    // Exactly one error message reports the bad line.
    EXPECT_EQ(sink.messages.size(), 1u);
    ASSERT_EQ(document.Set().commands.Count(), 1);
    EXPECT_EQ(document.Set().commands.At(0).name, "first");
    EXPECT_EQ(document.FilePath(), good);
    EXPECT_TRUE(document.HasFile());
    EXPECT_FALSE(document.HasUnsavedWork());
}

// Full means one short of what a load refuses: a full list saved always opens again whole.
TEST_F(CommandDocumentTest, FullListSavesAFileThatLoadsWhole)
{
    // The count is read back from the list rather than written in, so the test follows whatever
    // IsFull decides.
    while (!document.IsFull())
        document.Set().commands.Append(MakeCommand("c", "01"));
    const int count = document.Set().commands.Count();
    const std::string path = dir.File("full.tcf");
    ASSERT_TRUE(document.Save(path, false));
    // New empties the document, so every command counted afterwards must come from the load.
    document.New();
    EXPECT_TRUE(Load(path));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(document.Set().commands.Count(), count);
    EXPECT_TRUE(document.IsFull());
}

} // namespace
