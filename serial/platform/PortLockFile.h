#pragma once

#include "serial/platform/PortHolder.h"
#include "serial/platform/SystemRoots.h"

#include <optional>
#include <string>

// The name of the UUCP lock file of a device: "LCK.." and the real path below /dev with "/" as
// "_" ("LCK..ttyUSB0", "LCK..pts_3").
std::string LockFileName(const std::string& devicePath);

// The process id that a lock file's bytes name: ASCII digits between blanks, whatever their
// width and line end ("1857", "      1857\n"), or, in the older binary form, four bytes that are
// not all ASCII digits and blanks. 0 when they name none.
int LockFilePid(const std::string& content);

// Who holds a device through a lock file that names it in one of the lock folders: a live
// process other than this one, or an entry that is no regular file this user can read (a FIFO,
// a link, a folder, a device node): whoever put it there may hold the device this way. Such an
// entry is never opened for reading, and a lock file whose process is gone (or that names none)
// is stale and removed where the folder allows.
std::optional<PortHolder> LockFileHolder(const std::string& devicePath, const SystemRoots& roots);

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

    // What Acquire found: the device is this process's now, or another holds it.
    struct Outcome
    {
        std::optional<PortHolder> otherHolder; // the holder when the device is locked already

        bool Held() const { return !otherHolder; }
    };

    // Writes the lock file into the first writable lock folder, taking the place of a stale one,
    // unless another holds the device (LockFileHolder).
    Outcome Acquire(const std::string& devicePath, const SystemRoots& roots);

    // The lock file written, empty when none.
    const std::string& Path() const { return path_; }

private:
    void Remove();

    std::string path_;
};
