#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

// When the bytes of a receive queue arrived: one mark per block that the driver took from the
// device, kept beside the queue's bytes and taken with them, so that a reader who comes late
// still learns when its bytes came. Not synchronised: its owner locks around it.
class ArrivalMarks
{
public:
    using Clock = std::chrono::steady_clock;

    // A block of length bytes arrived at when, behind everything added before.
    void Add(size_t length, Clock::time_point when);
    // Takes length bytes from the front (no more than were added); returns the arrival time of
    // the first of them.
    Clock::time_point Take(size_t length);
    void Clear();

private:
    struct Mark
    {
        uint64_t end; // stream offset just past the block
        Clock::time_point when;
    };

    std::deque<Mark> marks_;
    uint64_t added_ = 0;
    uint64_t taken_ = 0;
};
