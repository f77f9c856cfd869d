#pragma once

#include "serial/platform/Deadline.h"
#include "serial/platform/NetworkAddress.h"
#include "settings/UniqueFd.h"

#include <cstdint>

// Opens a non-blocking TCP connection with TCP_NODELAY to the address's host and port, trying
// each address the name resolves to until the deadline. 0 with the socket in fd, or
// ERROR_FILE_NOT_FOUND (the host is not known), ERROR_CONNECTION_REFUSED (nothing listens
// there), ERROR_TIMEOUT (no answer before the deadline, or the host is unreachable).
uint32_t ConnectTcp(const NetworkAddress& address, const Deadline& deadline, UniqueFd& fd);
