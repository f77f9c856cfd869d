#pragma once

#include <chrono>
#include <cstdint>

// Where the transmit path reads the time and waits out its delays and pauses. The real one
// (RealTransferTimer) reads the steady clock and waits on the calling thread; tests put in a
// clock that moves only when waited on.
class TransferTimer
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~TransferTimer() = default;
    virtual Clock::time_point Now() = 0;
    // Waits for delay; a termination signal ends the real wait early
    // (session/TerminationSignal.h).
    virtual void Wait(std::chrono::milliseconds delay) = 0;
};

// The steady clock and the wait that a termination signal ends; one for the whole program.
TransferTimer& RealTransferTimer();

// Waits out a character or block delay of a send or an upload, in milliseconds, on timer. The
// delays are stored unsigned but meant signed: 0 and below wait nothing.
void WaitTransferDelay(uint32_t delayMs, TransferTimer& timer = RealTransferTimer());
