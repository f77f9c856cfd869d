#pragma once

#include "serial/PortDirectory.h"
#include "serial/platform/SystemRoots.h"
#include "serial/platform/VirtualDeviceNames.h"
#include "settings/Settings.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Turns the names COM1..COM20 into devices: the settings file's [Ports] entries first, then the
// system's serial devices at the lowest free numbers, then the built-in loopback plug. The port
// layer asks it for the device to open; the map it keeps is written back at exit so that a device
// keeps its number when it comes back. The kernel's console is never offered nor handed out.
// A port given a map of its own (tests do) opens what that map names under the map's roots.
class DeviceMap : public PortDirectory
{
public:
    static constexpr unsigned kFirstPort = 1;
    static constexpr unsigned kLastPort = kMaxPortNumber; // [Ports] keys beyond it are not ours
    static constexpr unsigned kLoopbackPort = 20;

    explicit DeviceMap(SystemRoots roots = {});

    // Takes the [Ports] entries (COM number -> device), replacing all earlier assignments.
    // Numbers outside 1..20 and empty values are dropped; other values are kept as written
    // (the loopback plug's name in any case becomes kLoopbackDevice).
    void Load(const std::map<unsigned, std::string>& entries);

    // Looks for the system's serial devices. One that no entry names yet gets the lowest free
    // number and becomes an entry; numbers already given stay as they are. Then places the
    // loopback plug (COM20 or the highest free number) unless an entry names it, and on COM1 too
    // when no serial device is present and COM1 is free. Reads sysfs only: opens no device.
    void Refresh();

    // The path that opening portName uses: an absolute path, kLoopbackDevice or
    // "virtual:<name>". An absolute path or "virtual:" name passes through unchanged; a name
    // that stands for no device, or for the kernel's console, gives a path that does not exist.
    std::string DevicePath(const std::string& portName) const override;

    SystemRoots Roots() const override { return roots_; }

    // What COMn stands for, as written in the map (a path, kLoopbackDevice, "virtual:..."), or
    // empty when n names no device.
    std::string DeviceFor(unsigned n) const;

    // The system's serial devices as Refresh finds them (by-id link or node path), in order.
    std::vector<std::string> SystemDevices() const;

    // The assignments to write back to [Ports]: loaded and discovered ones, without the loopback
    // plug's automatic places.
    const std::map<unsigned, std::string>& Entries() const { return entries_; }

private:
    struct Found
    {
        std::string name; // kernel name, "ttyUSB0"
        std::string node; // "/dev/ttyUSB0"
        std::string path; // the stable name to use: by-id link when there is one, else node
    };

    std::vector<Found> FindDevices() const;
    bool IsMapped(const Found& device) const;
    bool IsConsole(const std::string& path) const;
    bool IsTaken(unsigned n) const;
    std::optional<unsigned> LowestFree() const;
    std::optional<unsigned> HighestFree() const;
    std::string MissingPath(const std::string& portName) const;

    SystemRoots roots_;
    std::map<unsigned, std::string> entries_;
    std::map<unsigned, std::string> automatic_; // loopback places that are not written back
};

// The number of a port name "COM1".."COM20" (any case), or nothing for another name.
std::optional<unsigned> PortNumber(const std::string& portName);

// The process-wide map. It is filled from the system on first use and refreshed when device
// nodes appear or go; safe to call from any thread.
std::string DevicePathForPort(const std::string& portName);

// Loads the [Ports] entries into the process-wide map and looks at the system again.
void LoadPortEntries(const std::map<unsigned, std::string>& entries);

// The process-wide map's entries to write back to [Ports] at exit.
std::map<unsigned, std::string> PortEntries();

// For COM1..COM20 (index 0..19) the device each stands for, empty when none.
std::vector<std::string> PortDevices();

// The serial devices found on the system now (by-id link or node path).
std::vector<std::string> FoundDevices();

// Points the process-wide map, and every port's device checks, at other roots (tests use fake
// trees); the map's entries are dropped.
void SetSystemRoots(SystemRoots roots);
// The roots that the process-wide map and the ports use.
SystemRoots CurrentSystemRoots();
