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
    // Waits until deadline, not at all when it has passed; a termination signal ends the real
    // wait early. This one waits what is left, rounded up to a millisecond.
    virtual void WaitUntil(Clock::time_point deadline);
};

// The steady clock and the wait that a termination signal ends; one for the whole program.
TransferTimer& RealTransferTimer();

// Waits out the character and block delays and the pauses of one send or upload, each until a
// deadline that lies its delay after the previous one's, so that the time a write takes and how
// late a wait wakes up do not add up byte after byte. Behind by more than a whole delay (a slow
// write, a pause in between), a delay counts from now. The delays are in milliseconds, stored
// unsigned but meant signed: 0 and below wait nothing and count from now.
class TransferPacer
{
public:
    explicit TransferPacer(TransferTimer& timer = RealTransferTimer())
        : timer_(timer)
        , due_(timer.Now())
    { }
    void Wait(uint32_t delayMs);

private:
    TransferTimer& timer_;
    TransferTimer::Clock::time_point due_;
};
