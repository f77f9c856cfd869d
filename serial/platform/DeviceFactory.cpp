#include "serial/platform/DeviceFactory.h"

#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/NetworkDevice.h"
#include "serial/platform/TtyDevice.h"
#include "serial/platform/VirtualDevice.h"
#include "serial/platform/VirtualDeviceNames.h"

namespace {

bool IsVirtualPath(const std::string& path)
{
    return path == kLoopbackDevice || path.rfind(kVirtualDevicePrefix, 0) == 0;
}

bool IsTtyPath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

} // namespace

std::unique_ptr<CommDevice> CommOpen(
    const std::string& path, const SystemRoots& roots, uint32_t& error)
{
    if (IsVirtualPath(path))
        return OpenVirtualDevice(path, error);
    if (IsNetworkPath(path))
        return OpenNetworkDevice(path, error);
    if (IsTtyPath(path))
        return OpenTtyDevice(path, roots, error);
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
