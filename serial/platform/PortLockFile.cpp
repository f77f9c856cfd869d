#include "serial/platform/PortLockFile.h"

#include "settings/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// More than any lock file format needs: ten digits and a line feed, or four bytes.
constexpr size_t kLockFileReadBytes = 64;

// What a lock folder has under a device's lock file name.
struct LockFileEntry
{
    enum class Kind {
        None, // nothing there
        Regular, // a regular file, read
        Untrusted, // anything else, never read
    };
    Kind kind = Kind::None;
    int pid = 0; // of a regular file
    std::string problem; // of an untrusted one: what it is
};

std::string EntryProblem(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISLNK(mode))
        return "a symbolic link, not a regular file";
    if (S_ISDIR(mode))
        return "a folder, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device node, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    return "not a regular file";
}

// Reads the entry only when it is a regular file: a FIFO would block the reader until someone
// writes into it, and a link could lead the read to a device. The open neither follows a link
// nor waits for a FIFO's writer, in case the entry was swapped after the look at it.
LockFileEntry ReadLockFile(const std::string& path)
{
    using Kind = LockFileEntry::Kind;
    struct stat st
    { };
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return {Kind::Untrusted, 0, EntryProblem(st.st_mode)};
    int raw;
    while ((raw = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) < 0
        && errno == EINTR) { }
    if (raw < 0) {
        if (errno == ENOENT)
            return {};
        return {Kind::Untrusted, 0,
            errno == ELOOP ? EntryProblem(S_IFLNK) : "a file this user cannot read"};
    }
    const UniqueFd fd(raw);
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {Kind::Untrusted, 0, EntryProblem(st.st_mode)};
    std::string text(kLockFileReadBytes, '\0');
    size_t length = 0;
    while (length < text.size()) {
        const ssize_t n = ::read(fd.Get(), text.data() + length, text.size() - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += static_cast<size_t>(n);
    }
    text.resize(length);
    return {Kind::Regular, LockFilePid(text), {}};
}

bool IsOwnLockFile(const std::string& path)
{
    const LockFileEntry entry = ReadLockFile(path);
    return entry.kind == LockFileEntry::Kind::Regular && entry.pid == ::getpid();
}

bool IsAlive(int pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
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

int LockFilePid(const std::string& content)
{
    // No process id of the binary form is made of digits and blanks only: the smallest such
    // number, four blanks, lies far above the largest process id.
    const bool ascii = std::all_of(
        content.begin(), content.end(), [](char c) { return IsDigit(c) || IsBlank(c); });
    if (content.size() == sizeof(int32_t) && !ascii) {
        int32_t pid = 0;
        std::copy(content.begin(), content.end(), reinterpret_cast<char*>(&pid));
        return pid;
    }
    size_t i = 0;
    while (i < content.size() && IsBlank(content[i]))
        ++i;
    long pid = 0;
    const size_t digits = i;
    for (; i < content.size() && IsDigit(content[i]) && pid < (1L << 30); ++i)
        pid = pid * 10 + (content[i] - '0');
    // Digits may be followed by more words (a program name), but not run into other characters.
    const bool ended = i == content.size() || IsBlank(content[i]);
    return i > digits && ended && pid > 0 && pid < (1L << 30) ? static_cast<int>(pid) : 0;
}

std::optional<PortHolder> LockFileHolder(const std::string& devicePath, const SystemRoots& roots)
{
    const std::string name = LockFileName(devicePath);
    for (const std::string& dir : roots.lockDirs) {
        const std::string path = dir + "/" + name;
        const LockFileEntry entry = ReadLockFile(path);
        switch (entry.kind) {
        case LockFileEntry::Kind::None:
            continue;
        case LockFileEntry::Kind::Untrusted:
            return PortHolder {0, {}, path, entry.problem};
        case LockFileEntry::Kind::Regular:
            break;
        }
        if (entry.pid == ::getpid())
            continue;
        if (IsAlive(entry.pid))
            return ProcessHolder(entry.pid, roots);
        // Its process is gone: the lock file only stands in the way.
        ::unlink(path.c_str());
    }
    return std::nullopt;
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

PortLockFile::Outcome PortLockFile::Acquire(const std::string& devicePath, const SystemRoots& roots)
{
    Remove();
    if (std::optional<PortHolder> holder = LockFileHolder(devicePath, roots))
        return {std::move(holder)};
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
    const std::string name = LockFileName(devicePath);
    for (const std::string& dir : roots.lockDirs) {
        const std::string path = dir + "/" + name;
        // A lock file of this process left by an earlier open of the device is replaced.
        if (IsOwnLockFile(path))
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
    return {};
}

void PortLockFile::Remove()
{
    if (path_.empty())
        return;
    // Only a file that still names this process is removed.
    if (IsOwnLockFile(path_))
        ::unlink(path_.c_str());
    path_.clear();
}
