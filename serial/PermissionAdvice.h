#pragma once

#include <cstdint>
#include <string>

// Who may use a device node, as far as telling a refused user what would help goes.
struct DeviceAccess
{
    bool known = false; // false when the node could not be looked at
    uint32_t mode = 0; // permission bits
    std::string owner; // user name, or the number when it has none
    std::string group; // group name, or the number when it has none
    bool inGroupNow = false; // this process has the device's group
    bool listedInGroup = false; // the user is a member of the group in the group database
};

// Looks at path's node (following links) and at the group database.
DeviceAccess ReadDeviceAccess(const std::string& path);

// What a user refused by a device can do, fitted to its owner, group and mode: join the group
// that may use it, log in again when already joined, or, when only the owner may use it, have
// its group and mode changed, since joining a group cannot help then.
std::string PermissionAdvice(const DeviceAccess& access);
