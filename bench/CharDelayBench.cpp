// Character delays as the far end sees them: the transmit engine sends a command of N bytes with
// a character delay of D ms to a serial port on a pseudo-terminal, on this (the window's) thread,
// while a reader thread at real-time priority takes each byte from the master and stamps it. The
// gaps between consecutive bytes are the delays the device gets:
//
//   bench_char_delay [--bytes N] [--delay-ms D]
//
// Prints one line of name=value figures: the median, 99th percentile, largest and mean gap in
// milliseconds, and the whole send's time per byte. Without the right to real-time priority
// (root or CAP_SYS_NICE) the reader runs at normal priority and says so (rt=0).

#include "commands/CommandFile.h"
#include "serial/ComPort.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/TransmitEngine.h"
#include "settings/TerminalOptions.h"
#include "tests/support/CommandFileFakes.h"
#include "tests/support/Pty.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the engine shows and selects goes nowhere here.
class QuietHost : public DisplaySink, public CounterDisplay, public CommandSelection
{
public:
    void Append(const char*, COLORREF) override { }
    void AppendReceived(const char*, COLORREF) override { }
    void AppendLineFeed() override { }
    void AppendStatus(const char* text) override { std::fprintf(stderr, "%s", text); }
    bool IsPaused() const override { return false; }
    void FeedTerminal(const char*, std::size_t) override { }
    void ReceptionEnded() override { }
    void ShowCounters() override { }
    int LineCount() const override { return 0; }
    int Selected() const override { return -1; }
    void Select(int) override { }
};

double Percentile(const std::vector<double>& sorted, int percent)
{
    return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

} // namespace

int main(int argc, char** argv)
{
    int bytes = 2000;
    uint32_t delayMs = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--bytes")
            bytes = std::max(2, std::atoi(argv[i + 1]));
        else if (option == "--delay-ms")
            delayMs = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }

    Pty pty;
    CComPort port;
    if (!pty.IsValid() || port.Open(pty.SlavePath(), 2048, 2048) != 0) {
        std::fprintf(stderr, "cannot open a pseudo-terminal as a port\n");
        return 1;
    }
    std::vector<Clock::time_point> arrivals;
    arrivals.reserve(static_cast<size_t>(bytes));
    std::atomic<bool> ready {false};
    std::atomic<bool> realTime {false};
    std::thread reader([&] {
        const sched_param priority {sched_get_priority_max(SCHED_FIFO)};
        realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
        ready = true;
        char buffer[64];
        while (arrivals.size() < static_cast<size_t>(bytes)) {
            pollfd entry {pty.MasterFd(), POLLIN, 0};
            if (poll(&entry, 1, 5000) <= 0)
                break;
            const ssize_t n = read(pty.MasterFd(), buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            for (ssize_t i = 0; i < n; ++i)
                arrivals.push_back(now);
        }
    });
    while (!ready)
        std::this_thread::yield();

    QuietHost host;
    ComTransmitPort transmitPort(port);
    ElapsedTime timing;
    ByteCounters counters;
    CommandSet set;
    set.charDelay = delayMs;
    MessageSinkRecorder messages;
    TerminalOptions options;
    options.measureDelays = MeasureDelays::Off;
    TransmitEngine engine(
        {transmitPort, host, timing, counters, host, set, host, messages}, options);
    const std::vector<CommandToken> tokens(static_cast<size_t>(bytes), 'A');
    const Clock::time_point start = Clock::now();
    engine.SendTokens(tokens.data(), bytes);
    const Clock::time_point end = Clock::now();
    reader.join();
    if (arrivals.size() < static_cast<size_t>(bytes)) {
        std::fprintf(stderr, "%zu of %d bytes arrived\n", arrivals.size(), bytes);
        return 1;
    }

    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    double sum = 0;
    for (const double gap : gaps)
        sum += gap;
    std::sort(gaps.begin(), gaps.end());
    std::printf("bytes=%d delay_ms=%u rt=%d median_ms=%.3f p99_ms=%.3f max_ms=%.3f mean_ms=%.4f "
                "send_ms_per_byte=%.4f\n",
        bytes, delayMs, realTime ? 1 : 0, Percentile(gaps, 50), Percentile(gaps, 99), gaps.back(),
        sum / static_cast<double>(gaps.size()),
        std::chrono::duration<double, std::milli>(end - start).count() / bytes);
    return 0;
}
