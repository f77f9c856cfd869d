#pragma once

#include "serial/platform/CommDevice.h"
#include "serial/platform/SystemRoots.h"

#include <cstdint>
#include <memory>
#include <string>

class HolderSearch;

// Chooses the kind of device a path names and opens it: an absolute path opens a kernel tty (its
// checks looking at the system under roots), "loopback" the built-in loopback plug,
// "virtual:<name>" the port end of a registered null-modem, "rfc2217://" and "tcp://" a port on
// another machine (serial/platform/NetworkDevice.h; the open blocks for up to a few seconds).
// Exclusive; null with the error code in error on failure (ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED when in use, ...).
std::unique_ptr<CommDevice> CommOpen(
    const std::string& path, const SystemRoots& roots, uint32_t& error);

// Hands a device that was opened beforehand by CommOpen (a network port, connected off the
// window thread) to the next CommOpen of the same path, which takes it instead of opening the
// path again. One device waits at a time: a device handed over earlier and not taken is closed,
// as is the waiting one when device is null.
void HandOverDevice(const std::string& path, std::unique_ptr<CommDevice> device);

// Opens the device path as CommOpen does and closes it again at once, without touching its line
// settings; returns the open's error code. Who holds a tty is asked through holders, which looks
// at the system under its roots and answers the probes of many devices from one look. A network
// path is connected to (for up to kNetworkConnectTime, serial/platform/NetworkDevice.h): 0
// reachable, ERROR_FILE_NOT_FOUND host unknown, ERROR_CONNECTION_REFUSED, ERROR_TIMEOUT no
// answer, ERROR_ACCESS_DENIED in use.
uint32_t CommProbe(const std::string& path, HolderSearch& holders);
