#include "serial/DeviceWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

} // namespace

DeviceWatcher::DeviceWatcher(std::string devRoot)
    : devRoot_(std::move(devRoot))
    , fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (!fd_.IsValid())
        return;
    for (const char* dir : {"", "/serial", "/serial/by-id", "/pts"})
        Watch(devRoot_ + dir);
}

void DeviceWatcher::Watch(const std::string& dir)
{
    // A folder that does not exist (yet) is no error: its parent's watch reports its creation.
    int wd = ::inotify_add_watch(fd_.Get(), dir.c_str(), kNodeEvents | IN_ONLYDIR);
    if (wd >= 0)
        watched_[wd] = dir;
}

void DeviceWatcher::WatchFolder(const std::string& dir)
{
    if (!fd_.IsValid())
        return;
    for (const auto& entry : watched_) {
        if (entry.second == dir)
            return;
    }
    Watch(dir);
}

bool DeviceWatcher::TakeChanges()
{
    if (!fd_.IsValid())
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);

            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost, possibly the creation of a folder we must watch.
                for (const char* dir : {"/serial", "/serial/by-id"})
                    Watch(devRoot_ + dir);
                changed = true;
                continue;
            }
            auto it = watched_.find(event.wd);
            if (it == watched_.end())
                continue;
            if (event.mask & IN_IGNORED) {
                watched_.erase(it);
                continue;
            }
            if (!(event.mask & kNodeEvents) || event.len == 0)
                continue;
            const std::string entry(name);
            if (event.mask & IN_ISDIR) {
                // Sub-folders of the device folder hold sound, input, shared memory and the like;
                // only the serial link folders matter, and they are watched once they exist.
                const std::string dir = it->second + "/" + entry;
                const bool serialDir
                    = dir == devRoot_ + "/serial" || dir == devRoot_ + "/serial/by-id";
                if (!serialDir)
                    continue;
                if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                    Watch(dir);
                    // by-id may have been made together with serial, before serial was watched.
                    if (dir == devRoot_ + "/serial")
                        Watch(dir + "/by-id");
                }
            }
            changed = true;
        }
    }
    return changed;
}
