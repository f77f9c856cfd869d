#include "serial/PortSurvey.h"

#include "serial/platform/DeviceCheck.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/PortHolder.h"
#include "serial/platform/VirtualDeviceNames.h"

#include <cctype>
#include <optional>

namespace {

std::string UnusableState(const std::string& device, const SystemRoots& roots)
{
    // Names that are not absolute paths have no node to check and count as missing; so does a path
    // whose check yields no refusal text.
    if (device.empty() || device[0] != '/')
        return "missing";
    const std::string refusal = RefusalText(CheckDevice(device, roots));
    return refusal.empty() ? "missing" : refusal;
}

std::string InUseState(const std::string& device, HolderSearch& holders)
{
    // The loopback plug and the null-modems live in this program.
    if (device[0] != '/')
        return "open in Ravelin";
    const uint64_t number = CheckDevice(device, holders.Roots()).number;
    // A holder found by lock file or open descriptor comes first. Only when none is found does a
    // device this process has open count as open here; otherwise the holder is unknown.
    if (std::optional<PortHolder> holder = holders.Find(device, number))
        return holder->Text();
    return holders.IsOpenHere(number) ? "open in Ravelin" : "in use, holder unknown";
}

std::string NetworkState(uint32_t probe)
{
    switch (probe) {
    case ERROR_SUCCESS:
        return "reachable";
    case ERROR_CONNECTION_REFUSED:
        return "refused";
    case ERROR_ACCESS_DENIED:
        // For a network probe, access denied means the server is busy with another client, hence
        // "in use".
        return "in use";
    case ERROR_TIMEOUT:
        return "no answer";
    case ERROR_FILE_NOT_FOUND:
        return "host unknown";
    default:
        return "unreachable";
    }
}

} // namespace

PortSurvey SurveyPort(const std::string& device, ProbeResult probe, HolderSearch& holders)
{
    const SystemRoots& roots = holders.Roots();
    PortSurvey survey;
    survey.device = device;
    // An empty device means the COM number names no device: description and state stay empty, and
    // PortSummary turns that into an empty line.
    if (device.empty())
        return survey;
    survey.description = DescribeDevice(device, roots);
    switch (probe) {
    case ProbeResult::Free:
        survey.state = "free";
        break;
    case ProbeResult::Missing:
        survey.state = UnusableState(device, roots);
        break;
    case ProbeResult::InUse:
        survey.state = InUseState(device, holders);
        break;
    case ProbeResult::OtherFailure:
        survey.state = "no permission";
        break;
    }
    return survey;
}

PortSurvey SurveyNetworkPort(const std::string& device, std::optional<uint32_t> probe)
{
    PortSurvey survey;
    survey.device = device;
    survey.description.path = device;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(device);
    if (!address) {
        survey.state = kBadNetworkAddress;
        return survey;
    }
    survey.description.text = DescribeNetworkAddress(*address);
    // No probe value yet means the probe is still under way.
    survey.state = probe ? NetworkState(*probe) : "checking...";
    return survey;
}

std::string PortSummary(const PortSurvey& survey)
{
    if (survey.device.empty())
        return {};
    const DeviceDescription& description = survey.description;
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (part.empty())
            return;
        if (!text.empty())
            text += "; ";
        text += part;
    };
    // The loopback plug and a port on another machine are told by their description alone.
    const bool named = survey.device != kLoopbackDevice && !IsNetworkPath(survey.device);
    // rfind finds no slash as npos, and npos + 1 wraps to 0, so a by-id value without a slash is
    // used whole; /dev/serial/by-id/usb-X-if00 gives usb-X-if00.
    if (named)
        add(description.byId.empty() ? survey.device
                                     : description.byId.substr(description.byId.rfind('/') + 1));
    // A port that cannot be opened says why rather than what it is: the line stays short.
    const bool free = survey.state == "free";
    // A free named port reads "name; description" and a busy one "name; state"; loopback or
    // network ports read "description; state", or just the description when free.
    if (free || !named)
        add(description.text);
    if (!free)
        add(survey.state);
    return text;
}

std::string MapEntryRefusal(const std::string& value, const SystemRoots& roots)
{
    std::string lower = value;
    // The lower-cased copy is used only for the loopback comparison, so "LOOPBACK" is accepted;
    // the virtual prefix is matched on the original value.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value.empty() || lower == kLoopbackDevice || value.rfind(kVirtualDevicePrefix, 0) == 0)
        return {};
    // Anything with a scheme is meant as a port on another machine.
    if (value.find("://") != std::string::npos)
        return ParseNetworkAddress(value) ? std::string() : kBadNetworkAddress;
    if (value[0] != '/')
        return "not an absolute path";
    const DeviceCheck check = CheckDevice(value, roots);
    // A path that does not exist is accepted; an existing one gets the check's refusal text.
    return check.kind == DeviceKind::Missing ? std::string() : RefusalText(check);
}
