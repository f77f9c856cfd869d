#pragma once

#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <string>

// Why opening device (a path, "loopback" or "virtual:<name>") failed with error, in the
// system's terms, for messages and status lines: "it does not exist", "it is not a terminal
// device", "it is in use by python3 (1234)", "it is already open in this program" (only when this
// process has it open), "you have no permission to open it", ... Reads the file system and /proc;
// opens nothing. For a network address ("rfc2217://HOST:PORT", "tcp://HOST:PORT") it says what
// happened on the network: "the host rack1 is not known", "rack1:2001 refused the connection",
// "no answer from rack1:2001 within 5 s", "rack1:2001 is in use by another client".
std::string OpenFailureReason(const std::string& device, uint32_t error, const SystemRoots& roots);
