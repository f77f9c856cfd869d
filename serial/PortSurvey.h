#pragma once

#include "serial/DeviceDescription.h"
#include "serial/ProbeResult.h"
#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <optional>
#include <string>

class HolderSearch;

// What the port dialogs tell about one COM number: its device, what that device is, and whether
// it can be opened, and if not, why or who holds it.
struct PortSurvey
{
    std::string device; // as mapped; empty when the number names no device
    DeviceDescription description;
    // "free", "in use by python3 (1234)", "locked by /run/lock/LCK..pts_3 (a FIFO, not a regular
    // file)", "open in Ravelin", "in use, holder unknown", "missing", "not a terminal device",
    // "the system console", "no permission"; for a port on another machine "reachable",
    // "refused", "in use", "no answer", "host unknown", "checking..."; empty when the number
    // names no device.
    std::string state;
};

// Surveys device with the answer of a port probe for it, asking holders who holds it. Reads the
// file system under the search's roots and /proc; opens nothing.
PortSurvey SurveyPort(const std::string& device, ProbeResult probe, HolderSearch& holders);

// Surveys a port on another machine (an rfc2217:// or tcp:// path) with the error code of its
// probe (CommProbe), or with nothing while the probe is still under way ("checking..."). The
// description is "RFC 2217 at HOST:PORT" or "raw TCP at HOST:PORT"; the state "reachable",
// "refused", "in use", "no answer" or "host unknown", and "unreachable" for another failure.
PortSurvey SurveyNetworkPort(const std::string& device, std::optional<uint32_t> probe);

// One line for a port chooser, "; "-separated: the device's stable name (by-id link, else its
// path), then its description when it is free, else its state ("loopback plug" and the state
// for the loopback plug, "RFC 2217 at HOST:PORT" and the state for a port on another machine).
// Empty for no device.
std::string PortSummary(const PortSurvey& survey);

// The refusal of a [Ports] entry that has a scheme but is no rfc2217:// or tcp:// address.
inline constexpr char kBadNetworkAddress[] = "not a valid network address";

// Why value cannot be a [Ports] entry, or empty when it can: a device path that exists must be a
// terminal device ("not a terminal device", "the system console"); a path that does not exist
// yet, "loopback", "virtual:<name>" and a well-formed rfc2217:// or tcp:// address are accepted;
// another value with "://" is kBadNetworkAddress, anything else "not an absolute path".
std::string MapEntryRefusal(const std::string& value, const SystemRoots& roots);
