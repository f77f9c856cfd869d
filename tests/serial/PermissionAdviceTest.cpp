// What a user refused by a device is told to do: it fits the device's owner, group and mode.
#include "serial/PermissionAdvice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// A case passes when its advice contains the says text and lacks the neverSays text.
TEST(PermissionAdvice, FitsOwnerGroupAndMode)
{
    const struct
    {
        const char* name;
        // Judging by the case names, the last two flags as false,true mean joined but not yet
        // applied, and true,true mean already in the group.
        DeviceAccess access;
        const char* says;
        const char* neverSays;
    } cases[] = {
        {"group may use it", {true, 0660, "root", "uucp", false, false}, "sudo adduser $USER uucp",
            "log out and log in again, so that the group applies"},
        {"joined, not yet applied", {true, 0660, "root", "dialout", false, true},
            "log out and log in again", "sudo adduser"},
        {"owner only", {true, 0600, "root", "root", false, false}, "joining a group cannot help",
            "sudo adduser"},
        {"in the group already", {true, 0660, "root", "dialout", true, true}, "access control list",
            "sudo adduser"},
        {"node not readable", {}, "sudo adduser $USER dialout", "mode"},
    };
    for (const auto& c : cases) {
        const std::string advice = PermissionAdvice(c.access);
        EXPECT_NE(advice.find(c.says), std::string::npos) << c.name << ": " << advice;
        EXPECT_EQ(advice.find(c.neverSays), std::string::npos) << c.name << ": " << advice;
    }
    // The mode is written in octal with a leading zero, as "mode 0600".
    EXPECT_NE(PermissionAdvice({true, 0600, "root", "root", false, false}).find("mode 0600"),
        std::string::npos);
}

TEST(PermissionAdvice, ReadsTheNodesModeAndGroup)
{
    TempDir dir;
    const std::string path = dir.File("node");
    std::ofstream(path).put('x');
    // 0620 differs from the modes files are usually made with, so reading it back shows the mode
    // came from the node itself.
    ASSERT_EQ(chmod(path.c_str(), 0620), 0);
    const DeviceAccess access = ReadDeviceAccess(path);
    EXPECT_TRUE(access.known);
    EXPECT_EQ(access.mode, 0620u);
    EXPECT_TRUE(access.inGroupNow) << "a file made by this process has its group";
    EXPECT_FALSE(access.owner.empty());
    // A path that does not exist gives known false rather than an error.
    EXPECT_FALSE(ReadDeviceAccess(dir.File("missing")).known);
}

} // namespace
