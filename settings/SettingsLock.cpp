#include "settings/SettingsLock.h"

#include "settings/SafeFile.h"
#include "settings/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Tries to replace a stale lock file this many times before giving up to another starter.
constexpr int kAttempts = 3;

// The process number a lock file names; 0 for none (empty, unreadable, not a number).
int LockHolder(const std::string& path)
{
    int error = 0;
    FilePtr file = OpenRegularFile(path, error);
    if (!file)
        return 0;
    char text[32] = {};
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, file.get());
    text[length] = '\0';
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 && pid <= 0x7FFFFFFF ? static_cast<int>(pid) : 0;
}

bool IsProcessAlive(int pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Makes the lock file at path hold this process's number, all at once: the number goes into a
// file of its own that is then linked to path, so that another starter never reads a lock file
// without its number. False with errno EEXIST when path exists.
bool LinkLockFile(const std::string& path)
{
    std::string temp = path + ".XXXXXX";
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd.IsValid())
        return false;
    const std::string text = std::to_string(::getpid()) + "\n";
    bool linked = ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size())
        && ::link(temp.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return linked;
}

} // namespace

std::string SettingsLockPath(const std::string& settingsPath)
{
    return settingsPath + ".lock";
}

bool SettingsLock::Acquire(const std::string& settingsPath)
{
    Release();
    holderPid_ = 0;
    const std::string path = SettingsLockPath(settingsPath);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (LinkLockFile(path)) {
            path_ = path;
            return true;
        }
        if (errno != EEXIST)
            return true; // no lock can be made here, and no settings written
        const int pid = LockHolder(path);
        if (pid != 0 && IsProcessAlive(pid)) {
            holderPid_ = pid;
            return false;
        }
        // Left by a process that has ended (or unreadable): stale.
        ::unlink(path.c_str());
    }
    return false;
}

void SettingsLock::Release()
{
    if (path_.empty())
        return;
    if (LockHolder(path_) == ::getpid())
        ::unlink(path_.c_str());
    path_.clear();
}
