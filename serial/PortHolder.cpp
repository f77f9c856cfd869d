#include "serial/PortHolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

bool IsAlive(int pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The process id a lock file holds: ten ASCII digits and a line feed, or, in the older binary
// form, a 4-byte integer. 0 when it holds neither.
int LockFilePid(const std::string& path)
{
    const std::string text = ReadText(path, 64);
    if (text.size() == sizeof(int32_t) && text.find_first_of(" \n") == std::string::npos) {
        int32_t pid = 0;
        std::copy(text.begin(), text.end(), reinterpret_cast<char*>(&pid));
        return pid;
    }
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && pid > 0 && pid < (1L << 30) ? static_cast<int>(pid) : 0;
}

PortHolder HolderOf(int pid, const SystemRoots& roots)
{
    std::string name = ReadText(roots.proc + "/" + std::to_string(pid) + "/comm", 64);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return {pid, name};
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string PortHolder::Text() const
{
    const std::string id = std::to_string(pid);
    return program.empty() ? "process " + id : program + " (" + id + ")";
}

std::string LockFileName(const std::string& devicePath)
{
    std::error_code ec;
    std::string real = fs::canonical(devicePath, ec).string();
    if (ec)
        real = devicePath;
    const std::string devPrefix = "/dev/";
    std::string name = real.compare(0, devPrefix.size(), devPrefix) == 0
        ? real.substr(devPrefix.size())
        : real.substr(real.find_last_of('/') + 1);
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return "LCK.." + name;
}

std::optional<PortHolder> LockFileHolder(const std::string& devicePath, const SystemRoots& roots)
{
    const std::string name = LockFileName(devicePath);
    for (const std::string& dir : roots.lockDirs) {
        const std::string path = dir + "/" + name;
        struct stat st
        { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int pid = LockFilePid(path);
        if (pid == ::getpid())
            continue;
        if (IsAlive(pid))
            return HolderOf(pid, roots);
        // Its process is gone: the lock file only stands in the way.
        ::unlink(path.c_str());
    }
    return std::nullopt;
}

std::optional<PortHolder> OpenFileHolder(uint64_t deviceNumber, const SystemRoots& roots)
{
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator process(roots.proc, ec); !ec && process != fs::directory_iterator();
         process.increment(ec)) {
        const std::string pid = process->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError);
             !fdError && fd != fs::directory_iterator(); fd.increment(fdError)) {
            // Only descriptors of device nodes are looked at closer: sockets, pipes and files
            // on slow file systems are never stat-ed.
            char target[256];
            const ssize_t n = ::readlink(fd->path().c_str(), target, sizeof target - 1);
            if (n <= 0 || std::string(target, static_cast<size_t>(n)).rfind("/dev/", 0) != 0)
                continue;
            struct stat st
            { };
            if (::stat(fd->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode)
                && st.st_rdev == deviceNumber)
                return HolderOf(std::atoi(pid.c_str()), roots);
        }
    }
    return std::nullopt;
}

std::optional<PortHolder> FindPortHolder(
    const std::string& devicePath, uint64_t deviceNumber, const SystemRoots& roots)
{
    if (std::optional<PortHolder> holder = LockFileHolder(devicePath, roots))
        return holder;
    return OpenFileHolder(deviceNumber, roots);
}

PortLockFile::PortLockFile(PortLockFile&& other) noexcept
    : path_(std::exchange(other.path_, {}))
{ }

PortLockFile& PortLockFile::operator=(PortLockFile&& other) noexcept
{
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PortLockFile::~PortLockFile()
{
    Remove();
}

std::optional<PortHolder> PortLockFile::Acquire(
    const std::string& devicePath, const SystemRoots& roots)
{
    Remove();
    if (std::optional<PortHolder> holder = LockFileHolder(devicePath, roots))
        return holder;
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
    const std::string name = LockFileName(devicePath);
    for (const std::string& dir : roots.lockDirs) {
        const std::string path = dir + "/" + name;
        // A lock file of this process left by an earlier open of the device is replaced.
        if (LockFilePid(path) == ::getpid())
            ::unlink(path.c_str());
        int fd;
        while (
            (fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644))
                < 0
            && errno == EINTR) { }
        if (fd < 0)
            continue;
        const bool written = WriteAll(fd, line);
        ::close(fd);
        if (!written) {
            ::unlink(path.c_str());
            continue;
        }
        path_ = path;
        break;
    }
    return std::nullopt;
}

void PortLockFile::Remove()
{
    if (path_.empty())
        return;
    // Only a file that still names this process is removed.
    if (LockFilePid(path_) == ::getpid())
        ::unlink(path_.c_str());
    path_.clear();
}
