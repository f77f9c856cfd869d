/*
 * Turns the error code from opening a device into a short reason the user can read. For a network
 * address, a network-specific text is tried first. Other devices, and network errors without such
 * a text, get a reason from device checks, from a search for the program holding the port, or from
 * the system's own message.
 */
#include "serial/OpenFailureReason.h"

#include "serial/SystemErrorText.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/NetworkDevice.h"
#include "serial/platform/PortHolder.h"

#include <optional>

namespace {

// Why a port on another machine could not be opened; empty when the error says nothing of the
// network, so that the general texts apply.
std::string NetworkFailureReason(const NetworkAddress& address, uint32_t error)
{
    const std::string where = HostAndPort(address);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "the host " + address.host + " is not known";
    case ERROR_CONNECTION_REFUSED:
        return where + " refused the connection";
    case ERROR_TIMEOUT:
        // The count of kNetworkConnectTime is shown followed by the unit " s".
        return "no answer from " + where + " within " + std::to_string(kNetworkConnectTime.count())
            + " s";
    case ERROR_ACCESS_DENIED:
        return where + " is in use by another client";
    case ERROR_DEVICE_NOT_CONNECTED:
        return "the connection to " + where + " was lost";
    case ERROR_GEN_FAILURE:
        return where + " does not serve serial ports over RFC 2217";
    default:
        // Any other code returns empty so that OpenFailureReason falls back to its general texts.
        return {};
    }
}

} // namespace

std::string OpenFailureReason(const std::string& device, uint32_t error, const SystemRoots& roots)
{
    if (const std::optional<NetworkAddress> address = ParseNetworkAddress(device)) {
        const std::string reason = NetworkFailureReason(*address, error);
        // An empty network reason falls through to the general switch with the same error code.
        if (!reason.empty())
            return reason;
    }
    const bool isPath = !device.empty() && device[0] == '/';
    switch (error) {
    case ERROR_FILE_NOT_FOUND: {
        // Only absolute paths are checked; for any other name, a default DeviceCheck decides which
        // of the two texts is returned.
        const DeviceCheck check = isPath ? CheckDevice(device, roots) : DeviceCheck {};
        return check.kind == DeviceKind::Missing ? "it does not exist"
                                                 : "it is " + RefusalText(check);
    }
    case ERROR_ACCESS_DENIED: {
        // The loopback plug and the null-modems live in this program.
        if (!isPath)
            return "it is already open in this program";
        HolderSearch holders(roots);
        const DeviceCheck check = CheckDevice(device, roots);
        // The holder is searched for using both the path and the checked device number.
        if (std::optional<PortHolder> holder = holders.Find(device, check.number))
            return "it is " + holder->Text();
        if (holders.IsOpenHere(check.number))
            return "it is already open in this program";
        return "it is in use by a program this user cannot see, or left in exclusive mode by one "
               "that has ended";
    }
    case ERROR_PRIVILEGE_NOT_HELD:
        return "you have no permission to open it";
    case ERROR_DEVICE_NOT_CONNECTED:
        return "it has gone away";
    default: {
        std::string text = SystemErrorText(error);
        // Trailing newlines and periods are stripped so the message reads as a clause; an empty
        // message becomes "error" followed by the code.
        while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
            text.pop_back();
        return text.empty() ? "error " + std::to_string(error) : text;
    }
    }
}
