#pragma once

#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a device path names, as far as opening it as a port goes. Only a terminal device is ever
// opened: opening anything else can have effects of its own (a watchdog arms itself when it is
// opened), so the check looks at the node and sysfs and opens nothing.
enum class DeviceKind {
    Missing, // nothing there
    NotTerminal, // a file, a FIFO, or a character device that no tty driver owns
    Console, // the kernel's console, a virtual console or the controlling terminal
    Terminal, // a character device of a tty driver (a UART, a USB adapter)
    PseudoTerminal, // the far end of a pseudo-terminal
};

struct DeviceCheck
{
    DeviceKind kind = DeviceKind::Missing;
    uint64_t number = 0; // the device number of a character device, else 0
};

// Follows symlinks; kinds other than Terminal and PseudoTerminal are never opened.
DeviceCheck CheckDevice(const std::string& path, const SystemRoots& roots);

inline bool IsOpenable(DeviceKind kind)
{
    return kind == DeviceKind::Terminal || kind == DeviceKind::PseudoTerminal;
}

// The index N of the pseudo-terminal /dev/pts/N whose device number this is; none for any other
// device.
std::optional<uint32_t> PtyIndex(uint64_t deviceNumber);

// Whether the device number is the pseudo-terminal multiplexer: a descriptor of it is the master
// side of one pseudo-terminal.
bool IsPtyMaster(uint64_t deviceNumber);

// Why a path cannot be a port, for messages: "missing", "not a terminal device", "the system
// console", "a virtual console", ...; empty for the openable kinds.
std::string RefusalText(const DeviceCheck& check);

// Tells one symbolic link from another at the same path: a link made anew (a new pseudo-terminal
// put at an old name) has another identity. 0 when path is no symbolic link.
uint64_t LinkIdentity(const std::string& path);

// True when path is a symbolic link made before the node it points at: a far end makes its pty
// first and its link after, so such a link is one left by a far end that went, and its pty number
// has been taken by another program since. Node and link times have the kernel's clock tick as
// their grain: within one tick a node counts as older.
bool PointsAtNewerNode(const std::string& path);

// The names (below the device folder) of the devices the kernel uses as its console.
std::vector<std::string> ConsoleNames(const SystemRoots& roots);
