#pragma once

#include "settings/UniqueFd.h"

#include <map>
#include <string>

// Tells when serial device nodes appear or go, in place of the window system's device-change
// message. It watches the device folder, its serial/by-id links and the pseudo-terminals with
// inotify (no udev daemon needed) and has no thread: the window waits on fd() with its event
// loop and calls TakeChanges() when the fd is readable.
class DeviceWatcher
{
public:
    // devRoot is the device folder ("/dev"; tests give a folder of their own). The folders
    // devRoot, devRoot/serial, devRoot/serial/by-id and devRoot/pts are watched as far as they
    // exist; serial and by-id are watched from the moment they appear.
    explicit DeviceWatcher(std::string devRoot = "/dev");

    // False when inotify could not be set up; then fd() is -1 and no change is ever reported.
    bool IsValid() const { return fd_.IsValid(); }

    // The inotify fd (non-blocking), readable while changes wait; owned by the watcher.
    int fd() const { return fd_.Get(); }

    // Watches one more folder for nodes or links that appear, go or are renamed (the folder of a
    // device path that the settings name, "/tmp/ports" for "/tmp/ports/modem"). A folder that
    // does not exist, or is watched already, is passed over.
    void WatchFolder(const std::string& dir);

    // Reads every pending event without waiting and answers whether a relevant node appeared,
    // went or was renamed since the last call.
    bool TakeChanges();

private:
    void Watch(const std::string& dir);

    std::string devRoot_;
    UniqueFd fd_;
    std::map<int, std::string> watched_; // watch descriptor -> folder
};
