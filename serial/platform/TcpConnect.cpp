/*
 * Resolves the host with getaddrinfo and tries each returned address in turn. Each try is a
 * non-blocking connect whose completion is awaited with poll against the one shared deadline, so
 * later addresses get only the time left. The first socket that connects is moved into the
 * caller's fd, and the results of the failed tries are folded into a single error code.
 */
#include "serial/platform/TcpConnect.h"

#include "serial/platform/ErrorCodes.h"

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>

namespace {

struct AddrInfoFree
{
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// Connects one socket to one address; 0, ERROR_CONNECTION_REFUSED or ERROR_TIMEOUT.
uint32_t ConnectOne(const addrinfo& address, const Deadline& deadline, UniqueFd& fd)
{
    UniqueFd socket(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
        address.ai_protocol));
    if (!socket.IsValid())
        return ErrorFromErrno(errno);
    int result;
    while ((result = ::connect(socket.Get(), address.ai_addr, address.ai_addrlen)) < 0
        && errno == EINTR) { }
    int err = result == 0 ? 0 : errno;
    // The connect is still under way: wait until the socket is writable, then read the connect's
    // outcome from SO_ERROR.
    if (err == EINPROGRESS) {
        pollfd entry {socket.Get(), POLLOUT, 0};
        int ready;
        // poll returns 0 when the remaining time runs out, which becomes ERROR_TIMEOUT.
        while ((ready = ::poll(&entry, 1, deadline.RemainingMs())) < 0 && errno == EINTR) { }
        if (ready <= 0)
            return ERROR_TIMEOUT;
        socklen_t length = sizeof err;
        if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &err, &length) != 0)
            err = errno;
    }
    if (err == ECONNREFUSED)
        return ERROR_CONNECTION_REFUSED;
    if (err != 0)
        return ERROR_TIMEOUT; // unreachable, or no route: nothing answers there
    // Small writes (a key, a paced character) go out at once instead of waiting to be bunched.
    const int on = 1;
    ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // fd is written only on success, so the caller's fd is left as it was after a failed try.
    fd = std::move(socket);
    return ERROR_SUCCESS;
}

} // namespace

uint32_t ConnectTcp(const NetworkAddress& address, const Deadline& deadline, UniqueFd& fd)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is a decimal port string, so no service name look-up is needed.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* raw = nullptr;
    const std::string service = std::to_string(address.port);
    if (::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &raw) != 0 || !raw)
        return ERROR_FILE_NOT_FOUND;
    const std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    // A refusal from one address outweighs silence from another: something is there.
    uint32_t error = ERROR_TIMEOUT;
    // The deadline is checked before each address; if it has passed before the first try the
    // result is ERROR_TIMEOUT.
    for (const addrinfo* entry = list.get(); entry && !deadline.HasPassed();
         entry = entry->ai_next) {
        const uint32_t result = ConnectOne(*entry, deadline, fd);
        if (result == ERROR_SUCCESS)
            return result;
        // Example: A times out, B refuses, C times out: error goes TIMEOUT, REFUSED, and stays
        // REFUSED. Any other code replaces only TIMEOUT.
        if (result == ERROR_CONNECTION_REFUSED || error == ERROR_TIMEOUT)
            error = result;
    }
    return error;
}
