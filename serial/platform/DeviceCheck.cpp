#include "serial/platform/DeviceCheck.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// Device numbers that a tty driver owns but that are never a serial line.
constexpr unsigned kVirtualConsoleMajor = 4; // minors 0..63: tty0..tty63; 64 and up: ttyS
constexpr unsigned kVirtualConsoleMinors = 64;
constexpr unsigned kAuxTtyMajor = 5; // 0 /dev/tty, 1 /dev/console, 2 /dev/ptmx
constexpr unsigned kAuxTtyMinors = 3;
constexpr unsigned kControllingTtyMinor = 0;
constexpr unsigned kPtyMasterMinor = 2;
// Pseudo-terminal far ends have no sysfs entry; their majors are fixed, 256 terminals each for
// the later ones (the first takes every index on current kernels).
constexpr unsigned kPtySlaveFirstMajor = 136;
constexpr unsigned kPtySlaveLastMajor = 143;
constexpr unsigned kPtysPerMajor = 256;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool StatRetry(const std::string& path, struct stat& st)
{
    int rc;
    while ((rc = ::stat(path.c_str(), &st)) != 0 && errno == EINTR) { }
    return rc == 0;
}

// The sysfs subsystem of a character device: the last part of its "subsystem" link.
std::string Subsystem(const SystemRoots& roots, dev_t number)
{
    const std::string link = roots.sysDevChar + "/" + std::to_string(major(number)) + ":"
        + std::to_string(minor(number)) + "/subsystem";
    char target[512];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    const std::string text(target, static_cast<size_t>(n));
    return text.substr(text.find_last_of('/') + 1);
}

bool IsKernelConsole(const SystemRoots& roots, dev_t number)
{
    for (const std::string& name : ConsoleNames(roots)) {
        struct stat st
        { };
        if (StatRetry(roots.dev + "/" + name, st) && S_ISCHR(st.st_mode) && st.st_rdev == number)
            return true;
    }
    return false;
}

} // namespace

uint64_t LinkIdentity(const std::string& path)
{
    struct stat st
    { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return 0;
    // The inode of the link itself, with its change time: an inode number may be reused.
    return static_cast<uint64_t>(st.st_ino) * 1000003u
        ^ static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u
        ^ static_cast<uint64_t>(st.st_ctim.tv_nsec);
}

bool PointsAtNewerNode(const std::string& path)
{
    struct stat link
    { };
    struct stat node
    { };
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || !StatRetry(path, node))
        return false;
    return node.st_ctim.tv_sec != link.st_ctim.tv_sec ? node.st_ctim.tv_sec > link.st_ctim.tv_sec
                                                      : node.st_ctim.tv_nsec > link.st_ctim.tv_nsec;
}

std::vector<std::string> ConsoleNames(const SystemRoots& roots)
{
    // /dev/console is always the kernel's console; /proc/consoles starts each line with the
    // name of one device the kernel writes to, console/active lists them space-separated.
    std::vector<std::string> names {"console"};
    std::istringstream lines(ReadText(roots.consoles));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.push_back(name);
    }
    std::istringstream active(ReadText(roots.sysClassTty + "/console/active"));
    for (std::string name; active >> name;)
        names.push_back(name);
    return names;
}

DeviceCheck CheckDevice(const std::string& path, const SystemRoots& roots)
{
    struct stat st
    { };
    if (path.empty() || !StatRetry(path, st))
        return {DeviceKind::Missing, 0};
    if (!S_ISCHR(st.st_mode))
        return {DeviceKind::NotTerminal, 0};
    const uint64_t number = st.st_rdev;
    const unsigned maj = major(st.st_rdev);
    const unsigned min = minor(st.st_rdev);
    if ((maj == kVirtualConsoleMajor && min < kVirtualConsoleMinors)
        || (maj == kAuxTtyMajor && min < kAuxTtyMinors) || IsKernelConsole(roots, st.st_rdev))
        return {DeviceKind::Console, number};
    if (PtyIndex(number))
        return {DeviceKind::PseudoTerminal, number};
    if (Subsystem(roots, st.st_rdev) == "tty")
        return {DeviceKind::Terminal, number};
    return {DeviceKind::NotTerminal, number};
}

std::optional<uint32_t> PtyIndex(uint64_t deviceNumber)
{
    const unsigned maj = major(deviceNumber);
    if (maj < kPtySlaveFirstMajor || maj > kPtySlaveLastMajor)
        return std::nullopt;
    return (maj - kPtySlaveFirstMajor) * kPtysPerMajor + minor(deviceNumber);
}

bool IsPtyMaster(uint64_t deviceNumber)
{
    return major(deviceNumber) == kAuxTtyMajor && minor(deviceNumber) == kPtyMasterMinor;
}

namespace {

// What a console-kind device is, by its number: each of the three is no port for its own reason.
std::string ConsoleText(uint64_t number)
{
    const unsigned maj = major(number);
    const unsigned min = minor(number);
    if (maj == kAuxTtyMajor && min == kControllingTtyMinor)
        return "the controlling terminal of whatever program opens it";
    if (maj == kAuxTtyMajor && min == kPtyMasterMinor)
        return "the pseudo-terminal multiplexer, which makes a new pseudo-terminal at every open";
    if (maj == kVirtualConsoleMajor && min < kVirtualConsoleMinors)
        return "a virtual console of this machine";
    return "the system console";
}

} // namespace

std::string RefusalText(const DeviceCheck& check)
{
    switch (check.kind) {
    case DeviceKind::Missing:
        return "missing";
    case DeviceKind::NotTerminal:
        return "not a terminal device";
    case DeviceKind::Console:
        return ConsoleText(check.number);
    case DeviceKind::Terminal:
    case DeviceKind::PseudoTerminal:
        break;
    }
    return {};
}
