/*
 * Checks CaptureFile, which writes each received chunk to a file as it comes, and WriteLogFile,
 * which writes a list of lines to a log. Failures come from paths that cannot be opened as plain
 * files, and from a FileSizeLimit scope that makes writes past a byte count fail.
 */
#include "session/Capture.h"

#include "settings/SafeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Counts the entries in a folder, so a test can show that no extra file was left there.
std::size_t EntriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace

TEST(CaptureFile, EachChunkIsInTheFileAtOnceAndANewCaptureStartsEmpty)
{
    TempDir dir;
    const auto path = dir.File("rxlog.bin");
    CaptureFile capture;
    ASSERT_TRUE(capture.Open(path));
    EXPECT_TRUE(capture.Write("old", 3));
    capture.Close();

    // Opening an existing path starts it empty, dropping the bytes of the earlier capture.
    ASSERT_TRUE(capture.Open(path));
    EXPECT_EQ(ReadFileBytes(path), "");
    EXPECT_TRUE(capture.Write("abc", 3));
    EXPECT_EQ(ReadFileBytes(path), "abc"); // no buffer of the program's holds it back
    EXPECT_TRUE(capture.Write("\0\xFF", 2));
    EXPECT_EQ(ReadFileBytes(path), std::string("abc\0\xFF", 5));
    EXPECT_EQ(capture.Size(), 5u);
    capture.Close();
    EXPECT_EQ(ReadFileBytes(path), std::string("abc\0\xFF", 5));
}

TEST(CaptureFile, PathThatCannotBeCreatedWritesNothingAnywhere)
{
    TempDir dir;
    const auto victim = dir.File("victim");
    WriteFileBytes(victim, "keep");
    std::filesystem::create_symlink(victim, dir.File("planted.bin"));
    ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
    const struct
    {
        const char* name;
        int error;
    } cases[] = {
        {"missing/rxlog.bin", ENOENT},
        {"planted.bin", ELOOP}, // a symbolic link is never followed
        {"fifo.bin", kNotRegularFile}, // never opened, so never waited on
        {".", EISDIR},
    };
    for (const auto& c : cases) {
        CaptureFile capture;
        // Each path fails with its own errno value, or kNotRegularFile for the FIFO, yet Path
        // keeps the name and later writes return true and do nothing. The victim keeps its bytes,
        // and the missing folder is never created.
        EXPECT_FALSE(capture.Open(dir.File(c.name))) << c.name;
        EXPECT_FALSE(capture.IsOpen()) << c.name;
        EXPECT_EQ(capture.Error(), c.error) << c.name;
        EXPECT_EQ(capture.Path(), dir.File(c.name));
        EXPECT_TRUE(capture.Write("abc", 3)); // nothing to write to: no failure, no crash
    }
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(CaptureFile, FullDiskStopsTheCaptureWithWhatFitInTheFile)
{
    TempDir dir;
    const auto path = dir.File("rxlog.bin");
    CaptureFile capture;
    ASSERT_TRUE(capture.Open(path));
    const std::string chunk(600, 'x');
    {
        FileSizeLimit full(1000);
        // The limit is 1000 bytes, so the first 600 fit. The second write stores only 400 more,
        // returns false and closes the capture. The third returns true, as there is nothing left
        // to write to.
        EXPECT_TRUE(capture.Write(chunk.data(), chunk.size()));
        EXPECT_FALSE(capture.Write(chunk.data(), chunk.size()));
        EXPECT_FALSE(capture.IsOpen());
        EXPECT_TRUE(capture.Write(chunk.data(), chunk.size())); // stopped: reported only once
    }
    EXPECT_EQ(capture.Error(), EFBIG);
    EXPECT_EQ(capture.Size(), 1000u);
    EXPECT_EQ(ReadFileBytes(path), std::string(1000, 'x'));
    // The stop text names the path, the error text for EFBIG and the byte count the file holds.
    EXPECT_EQ(CaptureStoppedText(capture),
        "Store Rx Data stopped: error write " + path
            + " (File too large); the file holds 1000 bytes\n");
}

TEST(LogFile, WritesEachLineWithLineFeedUnchanged)
{
    TempDir dir;
    const auto path = dir.File("test.log");
    ASSERT_EQ(
        WriteLogFile(path, {"100% %s %d", "", std::string(9000, 'x')}), LogFileResult::Written);
    // Each line ends with one line feed, and percent signs are written as they stand; the
    // 9000-character line appears cut to 8000 characters.
    EXPECT_EQ(ReadFileBytes(path), "100% %s %d\n\n" + std::string(8000, 'x') + "\n");
    // A folder that does not exist gives NotCreated rather than NotWritten.
    EXPECT_EQ(WriteLogFile(dir.File("missing/test.log"), {"a"}), LogFileResult::NotCreated);
}

TEST(LogFile, FailedWriteKeepsTheOldLog)
{
    TempDir dir;
    const auto path = dir.File("test.log");
    WriteFileBytes(path, "old log\n");
    {
        FileSizeLimit full(1000);
        // A log write that fails under the limit returns NotWritten, leaves the old contents, and
        // leaves no second entry in the folder.
        EXPECT_EQ(WriteLogFile(path, {std::string(2000, 'x')}), LogFileResult::NotWritten);
    }
    EXPECT_EQ(ReadFileBytes(path), "old log\n");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u); // no temporary file left behind
}
