#pragma once

#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What holds a serial device besides this process: another process, through a UUCP lock file
// ("LCK..ttyUSB0" in a lock folder) that names it or by having the device open, or an entry in
// a lock folder under the device's lock file name that is no lock file to read. Programs that
// lock with a lock file never see this program's flock, so all of these are looked at before a
// port counts as free.
struct PortHolder
{
    int pid = 0; // 0 when an untrusted lock folder entry holds the device
    std::string program; // the process's command name; empty when it cannot be read
    std::string lockFile; // the untrusted entry's path; empty when a process holds the device
    std::string lockFileProblem; // what it is: "a FIFO, not a regular file", ...

    // "in use by python3 (1234)", "in use by process 1234" when the name is unknown, or
    // "locked by /run/lock/LCK..pts_3 (a FIFO, not a regular file)".
    std::string Text() const;
};

// The process pid as a holder, with its command name as /proc tells it.
PortHolder ProcessHolder(int pid, const SystemRoots& roots);

// Finds who holds devices. The processes' descriptors are read from /proc once, when a question
// first needs them, and that look answers every later question of the same search, so that a
// dialog that asks about twenty devices reads /proc once. What /proc shows depends on the
// permissions of this process.
class HolderSearch
{
public:
    explicit HolderSearch(SystemRoots roots);

    // The device's lock file holder (LockFileHolder), else the first process other than this one
    // that has the device open. A process that holds the master side of a pseudo-terminal is
    // that terminal's device, not a user of it: it does not count for that terminal, even when it
    // has the terminal open as well (a pty pair made to bridge two programs holds both sides).
    std::optional<PortHolder> Find(const std::string& devicePath, uint64_t deviceNumber);

    // Whether this process has the device open.
    bool IsOpenHere(uint64_t deviceNumber);

    // Where the search looks at the system.
    const SystemRoots& Roots() const { return roots_; }

private:
    struct Process
    {
        int pid = 0;
        std::vector<uint64_t> devices; // the character devices it has open, masters aside
        std::vector<uint32_t> ptyMasters; // the pseudo-terminals whose master side it holds
    };

    // Every process that has a character device open, this one included.
    const std::vector<Process>& Processes();
    // The devices that the process of the folder below the process folder procFd has open; no
    // devices when the folder is no process's or cannot be read.
    static Process ReadProcess(int procFd, const std::string& folder);

    SystemRoots roots_;
    std::optional<std::vector<Process>> processes_;
};
