#pragma once

#include <cstdint>

// What probing a port finds without keeping it open. The values are the port probe's numbers.
enum class ProbeResult : int32_t {
    Free = 0, // it can be opened now
    Missing = 1, // no such port
    InUse = 2, // another program, or a port of this one, holds it
    OtherFailure = -1, // any other failure, a refused permission among them
};
