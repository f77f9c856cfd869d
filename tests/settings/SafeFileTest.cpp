/*
 * Tests FileReplacement, which writes new content beside a target file and only puts it in place
 * when Commit is called. The first test checks the permission bits it leaves, the second that
 * uncommitted writes never reach the target, and the third that anything but a regular file is
 * refused with an error code. ModeOf and EntriesIn read a file's permission bits and count a
 * folder's entries.
 */
#include "settings/SafeFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status
    { };
    stat(path.c_str(), &status);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a regular file with mode 0640 compares equal to 0640u.
    return status.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace

TEST(FileReplacement, NewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    TempDir dir;
    // Mask 027 clears group write and every bit for others, so the expected 0640 of the new file
    // shows that the mask was applied.
    const mode_t oldMask = umask(027);
    {
        FileReplacement created(dir.File("new"));
        ASSERT_TRUE(created.Write("new") && created.Commit());
    }
    WriteFileBytes(dir.File("old"), "old");
    // No file made under mask 027 could get 0604, because others may read it. Finding 0604 after
    // the commit shows that the old mode was carried over rather than the mask applied.
    chmod(dir.File("old").c_str(), 0604);
    {
        FileReplacement replaced(dir.File("old"));
        ASSERT_TRUE(replaced.Write("replaced") && replaced.Commit());
    }
    // Puts back the process mask for the tests that follow.
    umask(oldMask);
    EXPECT_EQ(ModeOf(dir.File("new")), 0640u);
    EXPECT_EQ(ModeOf(dir.File("old")), 0604u);
    EXPECT_EQ(ReadFileBytes(dir.File("old")), "replaced");
}

TEST(FileReplacement, UncommittedContentNeverReachesTheFile)
{
    TempDir dir;
    const auto path = dir.File("file");
    WriteFileBytes(path, "old");
    {
        // Two replacements at once never share a temporary file.
        FileReplacement first(path);
        FileReplacement second(path);
        ASSERT_TRUE(first.IsOpen() && second.IsOpen());
        EXPECT_TRUE(first.Write("first"));
        EXPECT_TRUE(second.Write("second"));
        // The original file plus one temporary file for each open replacement.
        EXPECT_EQ(EntriesIn(dir.Path()), 3u);
        EXPECT_EQ(ReadFileBytes(path), "old");
        // Only second commits. first is destroyed uncommitted, and the single entry expected
        // afterwards shows that its temporary file went with it.
        EXPECT_TRUE(second.Commit());
    }
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(FileReplacement, OnlyARegularFileIsReplaced)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // A FIFO gives kNotRegularFile, the folder itself gives EISDIR, and a path under a missing
    // folder gives ENOENT.
    for (const auto& [path, error] : {std::pair(dir.File("fifo"), kNotRegularFile),
             std::pair(dir.Path(), EISDIR), std::pair(dir.File("missing/file"), ENOENT)}) {
        FileReplacement file(path);
        EXPECT_FALSE(file.IsOpen()) << path;
        EXPECT_FALSE(file.Write("x")) << path;
        EXPECT_FALSE(file.Commit()) << path;
        EXPECT_EQ(file.Error(), error) << path;
    }
    // Only the FIFO remains: no refused target left a temporary file.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}
