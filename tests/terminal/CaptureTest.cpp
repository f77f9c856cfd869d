/*
 * Checks that CaptureFile replaces the previous capture and writes raw bytes unchanged, that a
 * failed open leaves later writes as no-ops, and that WriteLogFile reports its outcome and keeps
 * an existing log when the write fails.
 */
#include "terminal/Capture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(CaptureFile, KeepsExactlyTheBytesOfTheLatestCapture)
{
    TempDir dir;
    const auto path = dir.File("rxlog.bin");
    CaptureFile capture;
    ASSERT_TRUE(capture.Open(path));
    capture.Write("old", 3);
    capture.Close();

    ASSERT_TRUE(capture.Open(path));
    capture.Write("abc", 3);
    // The length 2 carries the embedded NUL, which a write that stopped at the first zero byte
    // would drop.
    capture.Write("\0\xFF", 2);
    capture.Close();
    // "old" is gone, so reopening truncates.
    EXPECT_EQ(ReadFileBytes(path), std::string("abc\0\xFF", 5));
}

TEST(CaptureFile, UncreatableFileWritesNothing)
{
    TempDir dir;
    CaptureFile capture;
    EXPECT_FALSE(capture.Open(dir.File("missing/rxlog.bin")));
    EXPECT_FALSE(capture.IsOpen());
    capture.Write("abc", 3); // must be a no-op, not a crash
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(LogFile, WritesEachLineWithLineFeedUnchanged)
{
    TempDir dir;
    const auto path = dir.File("test.log");
    ASSERT_EQ(WriteLogFile(path, {"100% %s %d", "", std::string(9000, 'x')}),
        LogFileResult::Written);
    // "%" comes through verbatim, the empty line becomes a lone line feed, and the 9000-character
    // line comes back with 8000.
    EXPECT_EQ(ReadFileBytes(path), "100% %s %d\n\n" + std::string(8000, 'x') + "\n");
    EXPECT_EQ(WriteLogFile(dir.File("missing/test.log"), {"a"}), LogFileResult::NotCreated);
}

TEST(LogFile, FailedWriteKeepsTheOldLog)
{
    TempDir dir;
    const auto path = dir.File("test.log");
    WriteFileBytes(path, "old log\n");
    {
        // With files capped at 1000 bytes, writing the 2001-byte log fails with EFBIG.
        FileSizeLimit full(1000);
        EXPECT_EQ(WriteLogFile(path, {std::string(2000, 'x')}), LogFileResult::NotWritten);
    }
    EXPECT_EQ(ReadFileBytes(path), "old log\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                  std::filesystem::directory_iterator()),
        1); // no temporary file left behind
}
