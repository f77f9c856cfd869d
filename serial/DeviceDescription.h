#pragma once

#include "serial/platform/SystemRoots.h"

#include <string>

// What the user is told about the device of a port: its path, its stable name and a short text
// from sysfs. Reads the file system only; opens no device.
struct DeviceDescription
{
    std::string path; // as mapped: a path, "loopback", "virtual:<name>" or a network address
    std::string byId; // the /dev/serial/by-id link to the same device, empty when none
    // "ftdi_sio, FTDI FT232R USB UART, serial A1B2C3", "pseudo-terminal", "loopback plug",
    // "RFC 2217 at rack1:2001";
    // empty when nothing is known (the device is missing, or sysfs says nothing of it).
    std::string text;
};

DeviceDescription DescribeDevice(const std::string& device, const SystemRoots& roots);
