#pragma once

#include <chrono>
#include <cstdint>

// The end of a wait of timeoutMs milliseconds from now (0xFFFFFFFF: no end), and the time left
// as a poll() time-out.
class Deadline
{
public:
    explicit Deadline(uint32_t timeoutMs);

    bool IsInfinite() const { return infinite_; }
    // Milliseconds left, rounded up; -1 without an end, 0 once it has passed.
    int RemainingMs() const;
    bool HasPassed() const { return !infinite_ && RemainingMs() == 0; }
    // The end; time_point::max() without one.
    std::chrono::steady_clock::time_point When() const { return end_; }

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
};
