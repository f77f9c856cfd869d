#pragma once

#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <string>

// Why opening device (a path, "loopback", "virtual:<name>" or a network address) failed with
// error, in the system's terms, for messages and status lines: "it does not exist", "it is not a
// terminal device", "it is in use by minicom (1234)", "it is already open in this program" (only
// when this process has it open), "you have no permission to open it", "the host rack1 is not
// known", "rack1:2001 refused the connection", ... Reads the file system and /proc; opens
// nothing.
std::string OpenFailureReason(const std::string& device, uint32_t error, const SystemRoots& roots);
