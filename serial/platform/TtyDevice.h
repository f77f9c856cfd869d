#pragma once

#include "serial/platform/CommDevice.h"
#include "serial/platform/SystemRoots.h"

#include <memory>
#include <string>

class HolderSearch;

// Opens a kernel tty (a UART, a USB adapter, a pseudo-terminal) by its absolute path, exclusively
// and in raw mode, and writes this program's UUCP lock file for it while it is open. A path that
// is no terminal device is never opened (ERROR_FILE_NOT_FOUND); a device that another process
// holds by flock, a lock file or an open descriptor (HolderSearch) is ERROR_ACCESS_DENIED, as is
// one in exclusive mode where the kernel keeps this process out. Exclusive mode that no holder
// explains is a leftover of a program that ended, and is cleared.
// Null with the error code in error on failure.
std::unique_ptr<CommDevice> OpenTtyDevice(
    const std::string& path, const SystemRoots& roots, uint32_t& error);

// Opens the tty as OpenTtyDevice does (every check included, the holders asked through holders,
// which looks at the system under its roots) and closes it at once.
uint32_t ProbeTtyDevice(const std::string& path, HolderSearch& holders);
