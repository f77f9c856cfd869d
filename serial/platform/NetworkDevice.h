#pragma once

#include "serial/platform/CommDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// How long opening a network port may take, from the name look-up to the server's first answer.
constexpr std::chrono::seconds kNetworkConnectTime {5};

// Opens a port on another machine by its device path ("rfc2217://HOST:PORT" or
// "tcp://HOST:PORT", serial/platform/NetworkAddress.h). Over RFC 2217 the line settings, DTR,
// RTS, break and purges go to the server, which reports the modem lines, breaks and line errors
// back; over raw TCP only data flows, the settings are kept but reach nothing, and break is
// refused (ERROR_INVALID_PARAMETER). Null with the error code in error on failure:
// ERROR_FILE_NOT_FOUND (malformed path, or the host is not known), ERROR_CONNECTION_REFUSED,
// ERROR_TIMEOUT (no answer within kNetworkConnectTime), ERROR_ACCESS_DENIED (the server closed
// the connection at once, as a server does whose port is in use). A connection lost later makes
// the device gone. Blocks the calling thread for up to kNetworkConnectTime.
std::unique_ptr<CommDevice> OpenNetworkDevice(const std::string& path, uint32_t& error);

// Opens the port as OpenNetworkDevice does and closes it at once; returns the open's code.
uint32_t ProbeNetworkDevice(const std::string& path);
