#pragma once

#include <chrono>
#include <string>

// The timing reference of the data view's elapsed-time stamps ("Measure delays"): received
// chunks are stamped with the seconds since the reference, which Clear, Stop/Run and the
// transmit path reset. Used on the user-interface thread only.
class ElapsedTime
{
public:
    using Clock = std::chrono::steady_clock;

    // Clock ticks per second, the resolution the stamps are measured with.
    static constexpr long long kFrequency = 1'000'000'000;

    ElapsedTime();

    // Sets the reference to now, or to the time given.
    void Reset(Clock::time_point to = Clock::now());

    // The stamp for the measure-delays mode (0 off, 1 relative, 2 absolute, 3 from Tx):
    // " [%f]\n" with the seconds since the reference; mode 1 also moves the reference to now.
    // Mode 0 gives the empty text; any other mode gives the last stamp unchanged.
    const std::string& Text(unsigned mode) { return Text(mode, Clock::now()); }
    // The same for something that happened at when rather than now (received bytes are stamped
    // with their arrival); a time before the reference gives a negative stamp.
    const std::string& Text(unsigned mode, Clock::time_point when);

private:
    // Puts " [%f]\n" with elapsed in seconds into text_.
    void Format(Clock::duration elapsed);

    Clock::time_point reference_;
    std::string text_;
};
