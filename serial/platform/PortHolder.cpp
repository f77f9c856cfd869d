/*
 * Answers who besides this process holds a serial device. Find asks LockFileHolder first, then
 * walks a process table that Processes builds once per HolderSearch by listing the proc root and
 * letting ReadProcess read each process's fd links. Only descriptors whose link text starts with
 * "/dev/" and that stat as character devices are kept, split into plain device numbers and
 * pseudo-terminal master indexes taken from fdinfo. The table is cached in processes_, so every
 * later Find or IsOpenHere on the same object sees the processes as they were at the first call.
 */
#include "serial/platform/PortHolder.h"

#include "serial/platform/DeviceCheck.h"
#include "serial/platform/PortLockFile.h"
#include "settings/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Opens the folder at path below the folder at, or null.
DirPtr OpenDirAt(int at, const std::string& path)
{
    int fd;
    while ((fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0
        && errno == EINTR) { }
    if (fd < 0)
        return nullptr;
    // On success the DIR owns fd; when fdopendir fails the descriptor is closed here so it does
    // not leak.
    DirPtr dir(::fdopendir(fd));
    if (!dir)
        ::close(fd);
    return dir;
}

// A process folder's name as a process id; 0 for the other entries of /proc.
int ProcessId(const char* name)
{
    // An empty name or one with any non-digit, such as "self", gives 0, which ReadProcess takes as
    // no process; "1234" gives 1234.
    if (*name == '\0' || std::strspn(name, "0123456789") != std::strlen(name))
        return 0;
    return std::atoi(name);
}

// The pseudo-terminal index in the fdinfo of a master's descriptor ("tty-index:\t3").
std::optional<uint32_t> MasterIndex(int procFd, const std::string& fdinfo)
{
    int raw;
    while ((raw = ::openat(procFd, fdinfo.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) { }
    if (raw < 0)
        return std::nullopt;
    const UniqueFd fd(raw);
    // One read of at most 511 bytes, terminated so strstr can search it; a tty-index line past
    // that read is not found.
    char text[512];
    ssize_t n;
    while ((n = ::read(fd.Get(), text, sizeof text - 1)) < 0 && errno == EINTR) { }
    if (n <= 0)
        return std::nullopt;
    text[n] = '\0';
    const char* line = std::strstr(text, "tty-index:");
    if (!line)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long index = std::strtoul(line + std::strlen("tty-index:"), &end, 10);
    return end != line ? std::optional<uint32_t>(static_cast<uint32_t>(index)) : std::nullopt;
}

bool Contains(const std::vector<uint64_t>& values, uint64_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

std::string PortHolder::Text() const
{
    // An untrusted lock folder entry is reported before any process id, since pid is 0 there.
    if (!lockFile.empty())
        return "locked by " + lockFile + " (" + lockFileProblem + ")";
    const std::string id = std::to_string(pid);
    return "in use by " + (program.empty() ? "process " + id : program + " (" + id + ")");
}

PortHolder ProcessHolder(int pid, const SystemRoots& roots)
{
    // Only the first line of comm is read; when it cannot be opened the name stays empty and Text
    // falls back to "process 1234".
    std::ifstream in(roots.proc + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return {pid, name, {}, {}};
}

HolderSearch::HolderSearch(SystemRoots roots)
    : roots_(std::move(roots))
{ }

std::optional<PortHolder> HolderSearch::Find(const std::string& devicePath, uint64_t deviceNumber)
{
    if (std::optional<PortHolder> holder = LockFileHolder(devicePath, roots_))
        return holder;
    // When the device is a pseudo-terminal, its index lets processes that hold its master side be
    // skipped below.
    const std::optional<uint32_t> ptyIndex = PtyIndex(deviceNumber);
    for (const Process& process : Processes()) {
        // This process never counts as a holder of its own devices.
        if (process.pid == ::getpid() || !Contains(process.devices, deviceNumber))
            continue;
        const auto& masters = process.ptyMasters;
        if (ptyIndex && std::find(masters.begin(), masters.end(), *ptyIndex) != masters.end())
            continue;
        // Only the first match in the proc folder's listing order is reported.
        return ProcessHolder(process.pid, roots_);
    }
    return std::nullopt;
}

bool HolderSearch::IsOpenHere(uint64_t deviceNumber)
{
    const std::vector<Process>& processes = Processes();
    return std::any_of(processes.begin(), processes.end(), [deviceNumber](const Process& p) {
        // Uses the same cached table as Find, so a device opened after the first look is not seen
        // here.
        return p.pid == ::getpid() && Contains(p.devices, deviceNumber);
    });
}

const std::vector<HolderSearch::Process>& HolderSearch::Processes()
{
    if (processes_)
        return *processes_;
    // The table is set before reading, so an unreadable proc root also caches an empty list and is
    // never retried.
    processes_.emplace();
    const DirPtr proc(::opendir(roots_.proc.c_str()));
    if (!proc)
        return *processes_;
    while (const dirent* entry = ::readdir(proc.get())) {
        Process process = ReadProcess(::dirfd(proc.get()), entry->d_name);
        // A process with no plain devices is dropped, even when it holds pty masters; Find only
        // uses masters of processes that also hold the device.
        if (!process.devices.empty())
            processes_->push_back(std::move(process));
    }
    return *processes_;
}

HolderSearch::Process HolderSearch::ReadProcess(int procFd, const std::string& folder)
{
    Process process;
    process.pid = ProcessId(folder.c_str());
    // pid 0 covers ".", ".." and the non-process entries, which are never opened.
    const DirPtr fds = process.pid != 0 ? OpenDirAt(procFd, folder + "/fd") : nullptr;
    if (!fds)
        return process; // no process, gone, or not this user's to look at
    const int fdsFd = ::dirfd(fds.get());
    while (const dirent* fd = ::readdir(fds.get())) {
        if (fd->d_name[0] == '.')
            continue;
        // Only descriptors of device nodes are looked at closer: sockets, pipes and files on
        // slow file systems are never stat-ed. The start of the link's text is enough.
        char target[8];
        // readlinkat does not terminate the text and fills at most 8 bytes; only the first five
        // are compared.
        const ssize_t n = ::readlinkat(fdsFd, fd->d_name, target, sizeof target);
        if (n < 5 || std::memcmp(target, "/dev/", 5) != 0)
            continue;
        struct stat st
        { };
        // fstatat follows the fd link to the device node itself, so st_rdev is the device's
        // number.
        if (::fstatat(fdsFd, fd->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode))
            continue;
        // A master whose fdinfo gives no index is recorded nowhere.
        if (!IsPtyMaster(st.st_rdev)) {
            process.devices.push_back(st.st_rdev);
        } else if (const std::optional<uint32_t> index
            = MasterIndex(procFd, folder + "/fdinfo/" + fd->d_name)) {
            process.ptyMasters.push_back(*index);
        }
    }
    return process;
}
