#pragma once

#include <string>
#include <vector>

// Where the serial layer looks at the system: device nodes, sysfs, processes and the UUCP lock
// folders. Tests point these at fake trees so that they never depend on the machine.
struct SystemRoots
{
    std::string sysClassTty = "/sys/class/tty"; // one entry per tty the kernel knows
    std::string dev = "/dev"; // device nodes, with serial/by-id below it
    std::string consoles = "/proc/consoles"; // the kernel's consoles, one per line
    std::string sysDevChar = "/sys/dev/char"; // "MAJ:MIN" -> the character device's sysfs folder
    std::string proc = "/proc"; // one folder per process, for who holds a port
    // UUCP lock folders: every one is read, the first writable one gets this program's locks.
    std::vector<std::string> lockDirs = {"/run/lock", "/var/lock"};
};
