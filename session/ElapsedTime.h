#pragma once

#include "settings/TerminalOptions.h" // MeasureDelays

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

// The timing reference of the data view's elapsed-time stamps ("Measure delays"): received
// chunks are stamped with the seconds since the reference, which Clear, Stop/Run and the upload
// reset. "From Tx" stamps measure from the last transmission before the data arrived, so the
// sends of the transmit path are kept with their start and end. Used on the user-interface
// thread only.
class ElapsedTime
{
public:
    using Clock = std::chrono::steady_clock;

    // Clock ticks per second, the resolution the stamps are measured with.
    static constexpr long long kFrequency = 1'000'000'000;

    ElapsedTime();

    // Sets the reference to now, or to the time given, and forgets the transmissions.
    void Reset(Clock::time_point to = Clock::now());
    // A send that ran from start to end: the reference becomes end. A "From Tx" stamp of data
    // that arrived after it measures from end, of data that arrived while it ran from start.
    void Transmitted(Clock::time_point start, Clock::time_point end = Clock::now());

    // The stamp for the measure-delays mode: " [%f]\n" with the seconds since the reference;
    // Relative also moves the reference to now. Off gives the empty text; a value outside the
    // enumeration gives the last stamp unchanged.
    const std::string& Text(MeasureDelays mode) { return Text(mode, Clock::now()); }
    // The same for something that happened at when rather than now (received bytes are stamped
    // with their arrival). Relative and Absolute give a negative stamp for a time before the
    // reference; a "From Tx" stamp is never negative.
    const std::string& Text(MeasureDelays mode, Clock::time_point when);

    // The "From Tx" figure of something that happened at when: the time since the send before it
    // (since its start for data that came while it ran), never negative.
    Clock::duration SinceTransmission(Clock::time_point when) const
    {
        return std::max(when - TransmissionBefore(when), Clock::duration::zero());
    }

private:
    struct Transmission
    {
        Clock::time_point start;
        Clock::time_point end;
    };
    // The last sends kept for "From Tx" stamps; data that arrived before the oldest of them
    // measures from what the reference was before it.
    static constexpr std::size_t kTransmissionsKept = 64;

    // Where a "From Tx" stamp of something that happened at when measures from.
    Clock::time_point TransmissionBefore(Clock::time_point when) const;
    // Puts " [%f]\n" with elapsed in seconds into text_.
    void Format(Clock::duration elapsed);

    Clock::time_point reference_;
    std::deque<Transmission> transmissions_; // oldest first
    Clock::time_point beforeTransmissions_; // the reference before the oldest one kept
    std::string text_;
};
