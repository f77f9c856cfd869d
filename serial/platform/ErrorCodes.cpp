/*
 * Translates errno values from failed system calls into the port error codes, grouping several
 * under one code and sending any unlisted value to ERROR_GEN_FAILURE.
 */
#include "serial/platform/ErrorCodes.h"

#include <cerrno>

uint32_t ErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return ERROR_FILE_NOT_FOUND;
    case EBUSY:
    case EWOULDBLOCK:
        return ERROR_ACCESS_DENIED;
    case EACCES:
    case EPERM:
        return ERROR_PRIVILEGE_NOT_HELD;
    case EIO:
        return ERROR_DEVICE_NOT_CONNECTED;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}
