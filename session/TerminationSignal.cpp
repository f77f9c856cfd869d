#include "session/TerminationSignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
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

// A wait's last stretch sleeps; what comes before it watches the pipe, in polls of at most
// kLongestPoll: the kernel lets a poll end up to a thousandth of its time-out late, which must stay
// within the last stretch.
constexpr auto kLastStretch = std::chrono::milliseconds(1);
constexpr auto kLongestPoll = std::chrono::milliseconds(500);
constexpr unsigned long kWaitTimerSlackNs = 1000;
// A thread of normal priority wakes from a sleep tens of microseconds late, now and then more
// than a hundred (measured here for 1 ms waits: 45 us at the median, 100 to 150 us at the 99th
// percentile), and that jitter is what a device sees of a character delay. So a short wait sleeps
// until kSpinAhead before its deadline and spins the rest on the clock, for at most a tenth of
// the wait; a wait longer than kLongestSpunWait does not spin, so long delays cost no CPU.
constexpr auto kSpinAhead = std::chrono::microseconds(100);
constexpr auto kLongestSpunWait = std::chrono::milliseconds(10);

timespec ToTimespec(Clock::duration d)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
    return {static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::nanoseconds(d - seconds).count())};
}

// Sets the calling thread's timer slack for its lifetime.
class TimerSlack
{
public:
    explicit TimerSlack(unsigned long nanoseconds)
        : previous_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        prctl(PR_SET_TIMERSLACK, nanoseconds, 0, 0, 0);
    }
    ~TimerSlack()
    {
        if (previous_ > 0)
            prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
    }
    TimerSlack(const TimerSlack&) = delete;
    TimerSlack& operator=(const TimerSlack&) = delete;

private:
    int previous_;
};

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
    return WaitUnlessTerminatedUntil(Clock::now() + duration);
}

bool WaitUnlessTerminatedUntil(Clock::time_point deadline)
{
    // The kernel may wake a sleeper up to its timer slack late, 50 us by default: a twentieth of
    // a 1 ms character delay.
    const TimerSlack slack(kWaitTimerSlackNs);
    const Clock::duration wait = deadline - Clock::now();
    const Clock::time_point wake = wait > kLongestSpunWait
        ? deadline
        : deadline - std::min<Clock::duration>(kSpinAhead, wait / 10);
    while (!IsTerminationRequested()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return true;
        if (now >= wake)
            continue; // spins on the clock and the flag
        const Clock::duration left = wake - now;
        if (left > kLastStretch) {
            // Most of a long wait in poll on the pipe, which a signal handled on any thread ends.
            // Without an object there is no pipe: poll then only sleeps. A signal that
            // interrupts it (EINTR) or a byte in the pipe sends the loop back to the flag.
            pollfd entry {pipeReadFd.load(), POLLIN, 0};
            const nfds_t count = entry.fd >= 0 ? 1 : 0;
            const timespec timeout
                = ToTimespec(std::min<Clock::duration>(left - kLastStretch, kLongestPoll));
            ppoll(count != 0 ? &entry : nullptr, count, &timeout, nullptr);
            continue;
        }
        // The last stretch to the wake-up time itself. A signal handled on this thread ends it
        // (EINTR); one handled on another thread is seen at its end, within kLastStretch.
        const timespec at = ToTimespec(wake.time_since_epoch());
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    return false;
}
