#pragma once

#include "serial/platform/CommDevice.h"

#include <memory>
#include <string>

// Opens a kernel tty (a UART, a USB adapter, a pseudo-terminal) by its absolute path, exclusively
// and in raw mode. Null with the error code in error on failure.
std::unique_ptr<CommDevice> OpenTtyDevice(const std::string& path, uint32_t& error);

// Opens the tty as OpenTtyDevice does (exclusive lock included) and closes it at once.
uint32_t ProbeTtyDevice(const std::string& path);
