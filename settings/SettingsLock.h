#pragma once

#include <string>

// Keeps two copies of the program from writing one settings file: the first to start holds a
// lock file beside it ("ravelin.INI.lock", its process number as text); a later one sees the lock
// and leaves the file to the holder. A lock file whose process has ended is stale and taken
// over. The lock goes when the object does.
class SettingsLock
{
public:
    SettingsLock() = default;
    ~SettingsLock() { Release(); }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Takes the lock of the settings file at settingsPath. False when a live process holds it
    // (this one too, through another object): HolderPid() then names it. True also when no lock
    // file can be made (a folder nobody may write to): the settings cannot be written there either.
    bool Acquire(const std::string& settingsPath);

    // Removes this object's lock file, if it has one.
    void Release();

    bool IsHeld() const { return !path_.empty(); }
    // The process holding the lock when Acquire failed; 0 when it could not be told.
    int HolderPid() const { return holderPid_; }

private:
    std::string path_; // the lock file this object wrote
    int holderPid_ = 0;
};

// The lock file of a settings file: its path with ".lock" added.
std::string SettingsLockPath(const std::string& settingsPath);
