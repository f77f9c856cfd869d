/*
 * Builds advice for a user who was refused a device node. ReadDeviceAccess stats the node and
 * looks up its owner, its group and the caller's membership in that group. PermissionAdvice then
 * picks one of five messages from that record, in a fixed order: an unreadable node gets the
 * generic dialout advice; a mode without both group read and write rules out joining; a group the
 * process already has points to another barrier; membership only in the group database points to a
 * fresh login; otherwise the user is told to join.
 */
#include "serial/PermissionAdvice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kGroupReadWrite = S_IRGRP | S_IWGRP;

std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry ? std::string(entry->pw_name) : std::to_string(uid);
}

// True when the effective group or any supplementary group of this process is gid. The first
// getgroups call only asks for the count, and a count of zero or an error means there are no
// supplementary groups to search.
bool ProcessHasGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // The loop runs to got rather than count, since got is what the second call actually filled
    // in; a failed call returns -1 and skips the loop.
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

// Four octal digits of the permission bits with any file-type bits masked off: 0660 gives "0660"
// and 020620 gives "0620". Eight bytes hold the digits and the terminator.
std::string OctalMode(uint32_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string JoinGroupAdvice(const std::string& group)
{
    return "add yourself to it:\n\n    sudo adduser $USER " + group
        + "\n\nthen log out and log in again, so that the new group applies.";
}

} // namespace

DeviceAccess ReadDeviceAccess(const std::string& path)
{
    DeviceAccess access;
    struct stat st
    { };
    if (stat(path.c_str(), &st) != 0)
        return access;
    access.known = true;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    access.mode = st.st_mode & 07777;
    access.owner = UserName(st.st_uid);
    access.inGroupNow = ProcessHasGroup(st.st_gid);
    if (const group* entry = getgrgid(st.st_gid)) {
        access.group = entry->gr_name;
        const std::string me = UserName(getuid());
        // The group database lists members by name, so the real user's name is compared with each
        // entry of the null-terminated gr_mem array.
        for (char** member = entry->gr_mem; member && *member; ++member)
            if (me == *member)
                access.listedInGroup = true;
    } else {
        access.group = std::to_string(st.st_gid);
    }
    return access;
}

std::string PermissionAdvice(const DeviceAccess& access)
{
    if (!access.known)
        return "Serial devices usually belong to the group dialout; " + JoinGroupAdvice("dialout");
    // Both group bits are required: mode 0640 stops here because the group may only read.
    if ((access.mode & kGroupReadWrite) != kGroupReadWrite)
        return "Only its owner " + access.owner + " may read and write it (mode "
            + OctalMode(access.mode) + ", group " + access.group
            + "), so joining a group cannot help. Have the device given a group that may read and "
              "write it, for example with a udev rule that sets GROUP=\"dialout\" and "
              "MODE=\"0660\", then join that group.";
    // Checked before listedInGroup: when the process already has the group, logging in again
    // cannot change the refusal.
    if (access.inGroupNow)
        return "Its group " + access.group
            + " may read and write it and you are in that group, yet the system refused: an "
              "access control list or a security policy keeps you out. Ask the administrator.";
    if (access.listedInGroup)
        return "You are a member of its group " + access.group
            + ", but this session started before you joined: log out and log in again, so that "
              "the group applies.";
    return "It belongs to the group " + access.group + ", which may read and write it; "
        + JoinGroupAdvice(access.group);
}
