/*
 * Supplies the real transmit timer, whose waits end on a termination signal, and the pacer, which
 * advances one running deadline per delay so that write time and late wake-ups do not add up.
 */
#include "session/TransferDelay.h"

#include "session/TerminationSignal.h"

namespace {

class SteadyTransferTimer : public TransferTimer
{
public:
    Clock::time_point Now() override { return Clock::now(); }
    void Wait(std::chrono::milliseconds delay) override { WaitUnlessTerminated(delay); }
    void WaitUntil(Clock::time_point deadline) override { WaitUnlessTerminatedUntil(deadline); }
};

} // namespace

TransferTimer& RealTransferTimer()
{
    static SteadyTransferTimer timer;
    return timer;
}

void TransferTimer::WaitUntil(Clock::time_point deadline)
{
    // Rounded up, so a deadline 2.3 ms away waits 3 ms, never less.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
    if (left.count() > 0)
        Wait(left);
}

void TransferPacer::Wait(uint32_t delayMs)
{
    const TransferTimer::Clock::time_point now = timer_.Now();
    // Read signed: 0xFFFFFFFF is -1, waits nothing and restarts the count from now.
    if (static_cast<int32_t>(delayMs) <= 0) {
        due_ = now;
        return;
    }
    const std::chrono::milliseconds delay(delayMs);
    // More than a whole delay behind, the delay counts from now.
    if (now - due_ > delay)
        due_ = now;
    due_ += delay;
    timer_.WaitUntil(due_);
}
