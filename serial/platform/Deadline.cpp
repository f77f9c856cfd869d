#include "serial/platform/Deadline.h"

#include "serial/platform/CommTypes.h"

#include <climits>

Deadline::Deadline(uint32_t timeoutMs)
    : infinite_(timeoutMs == INFINITE)
    // Without an end the clock is not read: a read that never waits asks for none, and under a
    // flood of received bytes the receive path makes one for every 100-byte chunk.
    , end_(infinite_ ? std::chrono::steady_clock::time_point::max()
                     : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
{ }

int Deadline::RemainingMs() const
{
    if (infinite_)
        return -1;
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}
