#include "serial/platform/Deadline.h"

#include "serial/platform/CommTypes.h"

#include <climits>

Deadline::Deadline(uint32_t timeoutMs)
    : infinite_(timeoutMs == INFINITE)
    , end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite_ ? 0 : timeoutMs))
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
