#pragma once

#include <cstdint>

// Error codes that every port operation returns and keeps as the port's last error. The numbers
// are the ones that files, dialogs and messages exchange; the platform layer maps errno to them.
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2; // no such port
constexpr uint32_t ERROR_ACCESS_DENIED = 5; // the port is in use
constexpr uint32_t ERROR_INVALID_HANDLE = 6; // the port is not open
constexpr uint32_t ERROR_GEN_FAILURE = 31; // any other device failure
constexpr uint32_t ERROR_INVALID_PARAMETER = 87; // a setting the device refuses
constexpr uint32_t ERROR_OPERATION_ABORTED = 995; // a pending wait was cancelled
constexpr uint32_t ERROR_IO_PENDING = 997; // a wait goes on after the call returned
constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167; // the device has gone away
constexpr uint32_t ERROR_CONNECTION_REFUSED = 1225; // a network port's server refused to connect
constexpr uint32_t ERROR_ALREADY_INITIALIZED = 1247; // the port object is already open
constexpr uint32_t ERROR_PRIVILEGE_NOT_HELD = 1314; // no permission to open the device
constexpr uint32_t ERROR_TIMEOUT = 1460; // an internal wait ran out of time
constexpr uint32_t E_INVALIDARG = 0x80070057; // a mode argument out of its range

// Maps an errno value of a failed system call to one of the codes above.
uint32_t ErrorFromErrno(int err);
