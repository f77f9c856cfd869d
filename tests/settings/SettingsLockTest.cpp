/*
 * Tests SettingsLock, which locks one settings file through a lock file at SettingsLockPath that
 * holds the holder's pid and a newline. The first test shows that a second lock in the same
 * process is refused and reports the holder, that releasing a lock that is not held leaves the
 * file alone, that another settings file locks on its own, and that destroying the holders removes
 * their lock files. The second test writes lock contents by hand against a live helper process,
 * then stops that process so its pid goes stale.
 */
#include "settings/SettingsLock.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

bool Exists(const std::string& path)
{
    struct stat status
    { };
    // lstat reports the entry itself, so a lock file that is a symbolic link still counts as
    // existing.
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(SettingsLock, OneHolderAtATimeNamedByItsProcessAndGoneWithIt)
{
    TempDir dir;
    const std::string settings = dir.File("ravelin.INI");
    const std::string lockFile = SettingsLockPath(settings);
    {
        SettingsLock first;
        ASSERT_TRUE(first.Acquire(settings));
        EXPECT_EQ(ReadFileBytes(lockFile), std::to_string(::getpid()) + "\n");

        SettingsLock second; // another window of this process
        EXPECT_FALSE(second.Acquire(settings));
        EXPECT_EQ(second.HolderPid(), ::getpid());
        EXPECT_FALSE(second.IsHeld());
        second.Release(); // holds nothing: the first's lock stays
        EXPECT_TRUE(Exists(lockFile));

        SettingsLock other; // another settings file is free
        EXPECT_TRUE(other.Acquire(dir.File("board.INI")));
    }
    // Leaving the scope destroys all three locks, and each one that held its lock removes its
    // file.
    EXPECT_FALSE(Exists(lockFile));
    EXPECT_FALSE(Exists(SettingsLockPath(dir.File("board.INI"))));
    // Only the lock files were ever made: no temporary file is left beside them.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(SettingsLock, LiveOtherProcessHoldsAndAnEndedOneIsStale)
{
    TempDir dir;
    const std::string settings = dir.File("ravelin.INI");
    const std::string lockFile = SettingsLockPath(settings);
    OtherProgram other(dir.Path(), OtherProgram::Hold::Nothing);
    ASSERT_TRUE(other.IsReady());

    // Each case writes a lock file by hand. taken says whether Acquire should win over that
    // content.
    const struct
    {
        const char* what;
        std::string content;
        bool taken;
    } cases[] = {
        {"live process", std::to_string(other.Pid()) + "\n", false},
        {"live process, no line end, blanks", "  " + std::to_string(other.Pid()), false},
        {"empty", "", true},
        {"not a number", "ravelin\n", true},
    };
    for (const auto& c : cases) {
        WriteFileBytes(lockFile, c.content);
        SettingsLock lock;
        EXPECT_EQ(lock.Acquire(settings), c.taken) << c.what;
        // A refused Acquire reports the pid it read from the file; a successful one reports 0.
        EXPECT_EQ(lock.HolderPid(), c.taken ? 0 : other.Pid()) << c.what;
        // A won lock rewrites the file with this process's pid; a refused one leaves the content
        // byte for byte.
        EXPECT_EQ(ReadFileBytes(lockFile), c.taken ? std::to_string(::getpid()) + "\n" : c.content)
            << c.what;
    }

    // While the helper lives, this content would refuse the lock; after Stop the same content is
    // stale and Acquire takes over.
    WriteFileBytes(lockFile, std::to_string(other.Pid()) + "\n");
    other.Stop(); // its pid names nobody now
    SettingsLock lock;
    EXPECT_TRUE(lock.Acquire(settings));
    EXPECT_EQ(ReadFileBytes(lockFile), std::to_string(::getpid()) + "\n");
}

} // namespace
