#pragma once

#include "serial/platform/ErrorCodes.h"

#include <cstdint>

// What probing a port finds without keeping it open. The values are the port probe's numbers.
enum class ProbeResult : int32_t {
    Free = 0, // it can be opened now
    Missing = 1, // no such port
    InUse = 2, // another program, or a port of this one, holds it
    OtherFailure = -1, // any other failure, a refused permission among them
};

// The probe's answer for the error code of opening the port (CommProbe).
inline ProbeResult ProbeResultOf(uint32_t error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return ProbeResult::Free;
    case ERROR_FILE_NOT_FOUND:
        return ProbeResult::Missing;
    case ERROR_ACCESS_DENIED:
        return ProbeResult::InUse;
    default:
        return ProbeResult::OtherFailure;
    }
}
