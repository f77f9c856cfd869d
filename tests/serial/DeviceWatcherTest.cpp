#include "serial/DeviceWatcher.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Waits for the watcher to report a change, the way the window's event loop would: poll on its
// fd, then take the changes. A change in a folder is queued before the call that made it
// returns; a pseudo-terminal's node may go a little later. One that never comes is left to the
// test runner's time-out.
bool ChangeArrives(DeviceWatcher& watcher)
{
    while (!watcher.TakeChanges()) {
        pollfd p {watcher.fd(), POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

class DeviceWatcherInFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dev_.empty()); }

    TempDir folder_;
    const std::string dev_ = folder_.Path();
};

} // namespace

TEST(DeviceWatcher, SeesPseudoTerminalComeAndGo)
{
    DeviceWatcher watcher;
    ASSERT_TRUE(watcher.IsValid());
    watcher.TakeChanges();

    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    EXPECT_TRUE(ChangeArrives(watcher)) << "no event for the new /dev/pts node";
    ::close(master);
    EXPECT_TRUE(ChangeArrives(watcher)) << "no event for the removed /dev/pts node";
}

TEST_F(DeviceWatcherInFolder, WatchesSerialLinksFromTheMomentTheyAppear)
{
    DeviceWatcher watcher(dev_);
    ASSERT_TRUE(watcher.IsValid());
    EXPECT_FALSE(watcher.TakeChanges());

    // Unrelated sub-folders of the device folder are no device change.
    fs::create_directory(dev_ + "/snd");
    std::ofstream(dev_ + "/snd/pcmC0D0p");
    EXPECT_FALSE(watcher.TakeChanges());

    // serial and by-id are made together when the first adapter is plugged in.
    fs::create_directories(dev_ + "/serial/by-id");
    std::ofstream(dev_ + "/ttyUSB0");
    EXPECT_TRUE(ChangeArrives(watcher));
    fs::create_symlink("../../ttyUSB0", dev_ + "/serial/by-id/usb-adapter");
    EXPECT_TRUE(ChangeArrives(watcher));

    fs::rename(dev_ + "/serial/by-id/usb-adapter", dev_ + "/serial/by-id/usb-other");
    EXPECT_TRUE(ChangeArrives(watcher));

    // The whole serial folder goes with the last adapter and comes back with the next one.
    fs::remove_all(dev_ + "/serial");
    fs::remove(dev_ + "/ttyUSB0");
    EXPECT_TRUE(ChangeArrives(watcher));
    EXPECT_FALSE(watcher.TakeChanges());
    fs::create_directories(dev_ + "/serial/by-id");
    watcher.TakeChanges();
    fs::create_symlink("../../ttyUSB1", dev_ + "/serial/by-id/usb-adapter");
    EXPECT_TRUE(ChangeArrives(watcher));
}
