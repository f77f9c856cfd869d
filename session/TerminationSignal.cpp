#include "session/TerminationSignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 3> kSignals {SIGTERM, SIGINT, SIGHUP};

// Shared with the handler: the pipe's ends (-1 while no object exists) and the request. Atomic,
// not volatile: the kernel runs the handler on whichever thread of the process it picks, and
// another thread reads what the handler wrote. Lock-free atomics are safe in a handler.
std::atomic<int> pipeWriteFd {-1};
std::atomic<int> pipeReadFd {-1};
std::atomic<int> requested {0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int)
{
    // Only async-signal-safe calls here. The flag comes first, so that whoever sees the byte
    // also sees the request.
    const int savedErrno = errno;
    requested = 1;
    const char byte = 1;
    if (const int fd = pipeWriteFd.load(); fd >= 0) [[maybe_unused]]
        const ssize_t written = write(fd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignal::TerminationSignal()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the default handling stays: the program can still be ended
    readEnd_.Reset(fds[0]);
    writeEnd_.Reset(fds[1]);
    requested = 0;
    pipeWriteFd = writeEnd_.Get();
    pipeReadFd = readEnd_.Get();

    struct sigaction action
    { };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (!IsInstalled())
        return;
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    pipeWriteFd = -1;
    pipeReadFd = -1;
    requested = 0;
}

void TerminationSignal::Drain()
{
    char bytes[64];
    while (read(readEnd_.Get(), bytes, sizeof bytes) > 0) { }
}

bool IsTerminationRequested()
{
    return requested.load() != 0;
}

int TerminationReadFd()
{
    return pipeReadFd.load();
}

bool WaitUnlessTerminated(std::chrono::milliseconds duration)
{
    const Clock::time_point end = Clock::now() + duration;
    while (!IsTerminationRequested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return true;
        // Without an object there is no pipe: poll then only sleeps. A signal that interrupts
        // the poll (EINTR) or a byte in the pipe sends the loop back to the flag.
        pollfd entry {pipeReadFd.load(), POLLIN, 0};
        const nfds_t count = entry.fd >= 0 ? 1 : 0;
        const auto timeoutMs
            = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
        poll(count != 0 ? &entry : nullptr, count, timeoutMs);
    }
    return false;
}
