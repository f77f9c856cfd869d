#include "session/TransferDelay.h"

#include "session/TerminationSignal.h"

namespace {

class SteadyTransferTimer : public TransferTimer
{
public:
    Clock::time_point Now() override { return Clock::now(); }
    void Wait(std::chrono::milliseconds delay) override { WaitUnlessTerminated(delay); }
};

} // namespace

TransferTimer& RealTransferTimer()
{
    static SteadyTransferTimer timer;
    return timer;
}

void WaitTransferDelay(uint32_t delayMs, TransferTimer& timer)
{
    if (static_cast<int32_t>(delayMs) > 0)
        timer.Wait(std::chrono::milliseconds(delayMs));
}
