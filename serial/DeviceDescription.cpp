/*
 * Builds the text shown to the user about a port's device, using the device's name and the file
 * system only. The loopback plug, virtual null-modems and network addresses are described from the
 * name alone. A real path is resolved, matched against the by-id links and then described either
 * as a pseudo-terminal or by the driver and USB strings found in sysfs.
 */
#include "serial/DeviceDescription.h"

#include "serial/platform/DeviceCheck.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/VirtualDeviceNames.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How many folders above a tty's device folder the USB device with its strings may lie:
// port (ttyUSB0) -> interface (1-1:1.0) -> device (1-1).
constexpr int kUsbSearchDepth = 4;

// Returns empty when the path cannot be resolved, so callers treat an empty result as a missing
// device.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return ec ? std::string() : real.string();
}

// The first line of a sysfs attribute, without its line end; empty when there is none.
std::string Attribute(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // Trailing spaces go as well, so a value padded with spaces compares and joins cleanly; a
    // missing or unreadable file gives an empty line.
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Empty parts are skipped, so no separator is doubled or left dangling: Join({"", "FTDI", "X"}, "
// ") gives "FTDI X", and parts that are all empty give "".
std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// Returns the first link, in directory order, whose resolved target equals real; empty when the
// folder is missing or no link matches.
std::string ByIdLink(const std::string& real, const SystemRoots& roots)
{
    std::error_code ec;
    for (fs::directory_iterator it(roots.dev + "/serial/by-id", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (Canonical(it->path().string()) == real)
            return it->path().string();
    }
    return {};
}

// Driver and USB strings of a tty from its sysfs folder.
std::string SysfsText(const std::string& name, const SystemRoots& roots)
{
    const fs::path device = roots.sysClassTty + "/" + name + "/device";
    std::error_code ec;
    // The driver's name is the last component of the driver link's target; a failed read gives an
    // empty name, which Join then leaves out.
    const std::string driver = fs::read_symlink(device / "driver", ec).filename().string();
    // This call resets ec, so only a failure to resolve the device folder itself stops the walk
    // below.
    fs::path usb = fs::canonical(device, ec);
    std::string usbText;
    // Depth 0 is the device folder itself, so the folder and at most three parents are tried; the
    // first one holding idVendor supplies the USB strings.
    for (int depth = 0; !ec && depth < kUsbSearchDepth && usb.has_parent_path();
         ++depth, usb = usb.parent_path()) {
        std::error_code missing;
        if (!fs::exists(usb / "idVendor", missing))
            continue;
        const std::string serial = Attribute(usb / "serial");
        usbText = Join({Join({Attribute(usb / "manufacturer"), Attribute(usb / "product")}, " "),
                           serial.empty() ? "" : "serial " + serial},
            ", ");
        break;
    }
    return Join({driver, usbText}, ", ");
}

} // namespace

DeviceDescription DescribeDevice(const std::string& device, const SystemRoots& roots)
{
    // path is kept exactly as given; byId and text stay empty unless something is found.
    DeviceDescription description {device, {}, {}};
    if (device == kLoopbackDevice) {
        description.text = "loopback plug";
        return description;
    }
    if (device.rfind(kVirtualDevicePrefix, 0) == 0) {
        description.text = "virtual null-modem";
        return description;
    }
    // The network text is set only when the address parses; either way no file is read.
    if (IsNetworkPath(device)) {
        if (const std::optional<NetworkAddress> address = ParseNetworkAddress(device))
            description.text = DescribeNetworkAddress(*address);
        return description;
    }
    const std::string real = Canonical(device);
    // A device that does not resolve keeps an empty byId and an empty text.
    if (real.empty())
        return description;
    description.byId = ByIdLink(real, roots);
    if (CheckDevice(real, roots).kind == DeviceKind::PseudoTerminal)
        description.text = "pseudo-terminal";
    else
        description.text = SysfsText(real.substr(real.find_last_of('/') + 1), roots);
    return description;
}
