#pragma once

#include "serial/SystemRoots.h"

#include <cstdint>
#include <optional>
#include <string>

// Another process that holds a serial device: through a UUCP lock file ("LCK..ttyUSB0" in a
// lock folder) that names it, or by having the device open. Programs that lock with a lock file
// never see this program's flock, so both are looked at before a port counts as free.
struct PortHolder
{
    int pid = 0;
    std::string program; // the process's command name; empty when it cannot be read

    // "minicom (1234)", or "process 1234" when the name is unknown.
    std::string Text() const;
};

// The name of the UUCP lock file of a device: "LCK.." and the real path below /dev with "/" as
// "_" ("LCK..ttyUSB0", "LCK..pts_3").
std::string LockFileName(const std::string& devicePath);

// The live process, other than this one, that a lock file of the device names. A lock file
// whose process is gone (or that names nothing) is stale and removed where the folder allows.
std::optional<PortHolder> LockFileHolder(const std::string& devicePath, const SystemRoots& roots);

// A process other than this one that has the character device deviceNumber open, as far as
// permissions let /proc show it.
std::optional<PortHolder> OpenFileHolder(uint64_t deviceNumber, const SystemRoots& roots);

// The first holder either of the two finds.
std::optional<PortHolder> FindPortHolder(
    const std::string& devicePath, uint64_t deviceNumber, const SystemRoots& roots);

// This process's lock file of a device while it holds the device; removed when the object
// goes. Nothing is written when no lock folder is writable.
class PortLockFile
{
public:
    PortLockFile() = default;
    PortLockFile(PortLockFile&& other) noexcept;
    PortLockFile& operator=(PortLockFile&& other) noexcept;
    PortLockFile(const PortLockFile&) = delete;
    PortLockFile& operator=(const PortLockFile&) = delete;
    ~PortLockFile();

    // Writes the lock file into the first writable lock folder, taking the place of a stale one.
    // The holder when a live process other than this one has the device locked already.
    std::optional<PortHolder> Acquire(const std::string& devicePath, const SystemRoots& roots);

    // The lock file written, empty when none.
    const std::string& Path() const { return path_; }

private:
    void Remove();

    std::string path_;
};
