#pragma once

#include "serial/platform/SystemRoots.h"

#include <string>

// Where a port finds its device: the device path a port name stands for, and the roots under
// which opening it looks at the system. A port is given one when it is made; a device map is
// one, and so is the process-wide map with its roots (ProcessPortDirectory).
class PortDirectory
{
public:
    // The path that opening portName uses (see DeviceMap::DevicePath).
    virtual std::string DevicePath(const std::string& portName) const = 0;
    virtual SystemRoots Roots() const = 0;

protected:
    PortDirectory() = default;
    PortDirectory(const PortDirectory&) = default;
    PortDirectory& operator=(const PortDirectory&) = default;
    ~PortDirectory() = default;
};

// The process-wide device map and the roots it looks under (serial/DeviceMap.h): what a port uses
// unless it is given another directory. Safe to use from any thread.
PortDirectory& ProcessPortDirectory();
