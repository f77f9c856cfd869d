/*
 * Routes a device path to the opener for its kind and keeps one device waiting to be taken.
 * CommOpen first looks for a waiting device whose path matches, then tests the path as virtual,
 * network and tty in that order. CommProbe runs the same tests but never takes the waiting device.
 * HandOverDevice and TakeHandedOver share the one waiting slot under its mutex.
 */
#include "serial/platform/DeviceFactory.h"

#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/NetworkDevice.h"
#include "serial/platform/TtyDevice.h"
#include "serial/platform/VirtualDevice.h"
#include "serial/platform/VirtualDeviceNames.h"

#include <mutex>

namespace {

bool IsVirtualPath(const std::string& path)
{
    // rfind at position 0 matches only a prefix, so the prefix appearing later in the path does
    // not count.
    return path == kLoopbackDevice || path.rfind(kVirtualDevicePrefix, 0) == 0;
}

bool IsTtyPath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

struct HandedOver
{
    std::mutex mutex;
    std::string path;
    std::unique_ptr<CommDevice> device;
};

HandedOver& Waiting()
{
    static HandedOver waiting;
    return waiting;
}

std::unique_ptr<CommDevice> TakeHandedOver(const std::string& path)
{
    HandedOver& waiting = Waiting();
    std::lock_guard<std::mutex> lock(waiting.mutex);
    // A device waiting for another path stays where it is.
    if (!waiting.device || waiting.path != path)
        return nullptr;
    return std::move(waiting.device);
}

} // namespace

void HandOverDevice(const std::string& path, std::unique_ptr<CommDevice> device)
{
    // Declared before the lock, so it is destroyed after the lock is released; the displaced
    // device closes outside the mutex.
    std::unique_ptr<CommDevice> replaced;
    HandedOver& waiting = Waiting();
    std::lock_guard<std::mutex> lock(waiting.mutex);
    replaced = std::move(waiting.device);
    waiting.path = path;
    waiting.device = std::move(device);
}

std::unique_ptr<CommDevice> CommOpen(
    const std::string& path, const SystemRoots& roots, uint32_t& error)
{
    if (std::unique_ptr<CommDevice> device = TakeHandedOver(path)) {
        error = ERROR_SUCCESS;
        return device;
    }
    if (IsVirtualPath(path))
        return OpenVirtualDevice(path, error);
    if (IsNetworkPath(path))
        return OpenNetworkDevice(path, error);
    if (IsTtyPath(path))
        return OpenTtyDevice(path, roots, error);
    // A relative path such as a bare name matches none of the kinds.
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

uint32_t CommProbe(const std::string& path, HolderSearch& holders)
{
    if (IsVirtualPath(path))
        return ProbeVirtualDevice(path);
    if (IsNetworkPath(path))
        return ProbeNetworkDevice(path);
    if (IsTtyPath(path))
        return ProbeTtyDevice(path, holders);
    return ERROR_FILE_NOT_FOUND;
}
