/*
 * Looks up the message text of a port-layer error code by a linear search of a fixed table.
 */
#include "serial/SystemErrorText.h"

#include "serial/platform/ErrorCodes.h"

namespace {

struct ErrorText
{
    uint32_t code;
    const char* text;
};

// The texts speak of ports rather than files: ERROR_FILE_NOT_FOUND reads as a missing port,
// ERROR_ACCESS_DENIED as a port in use, ERROR_ALREADY_INITIALIZED as a port already open.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\n"},
    {ERROR_FILE_NOT_FOUND, "The port does not exist.\n"},
    {ERROR_ACCESS_DENIED, "The port is in use by another program.\n"},
    {ERROR_INVALID_HANDLE, "The port is not open.\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\n"},
    {ERROR_OPERATION_ABORTED, "The operation was cancelled.\n"},
    {ERROR_IO_PENDING, "The operation is still in progress.\n"},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected.\n"},
    {ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection.\n"},
    {ERROR_ALREADY_INITIALIZED, "The port is already open.\n"},
    {ERROR_PRIVILEGE_NOT_HELD, "You have no permission to open this port.\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\n"},
    {E_INVALIDARG, "One or more arguments are invalid.\n"},
};

} // namespace

std::string SystemErrorText(uint32_t code)
{
    for (const ErrorText& entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    // A code absent from the table gives an empty string rather than a generic message.
    return {};
}
