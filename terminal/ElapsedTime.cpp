#include "terminal/ElapsedTime.h"

#include <array>
#include <cstdio>

ElapsedTime::ElapsedTime()
    : reference_(Clock::now())
{ }

void ElapsedTime::Reset(Clock::time_point to)
{
    reference_ = to;
}

const std::string& ElapsedTime::Text(unsigned mode, Clock::time_point when)
{
    static const std::string empty;
    if (mode > 3)
        return text_;
    if (mode == 0)
        return empty;
    const double seconds = std::chrono::duration<double>(when - reference_).count();
    std::array<char, 64> buffer {};
    std::snprintf(buffer.data(), buffer.size(), " [%f]\n", seconds);
    text_ = buffer.data();
    if (mode == 1)
        reference_ = when;
    return text_;
}
