#include "terminal/ElapsedTime.h"

#include <array>
#include <cstdio>

ElapsedTime::ElapsedTime()
    : reference_(Clock::now())
{ }

void ElapsedTime::Reset()
{
    reference_ = Clock::now();
}

const std::string& ElapsedTime::Text(unsigned mode)
{
    static const std::string empty;
    if (mode > 3)
        return text_;
    if (mode == 0)
        return empty;
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - reference_).count();
    std::array<char, 64> buffer {};
    std::snprintf(buffer.data(), buffer.size(), " [%f]\n", seconds);
    text_ = buffer.data();
    if (mode == 1)
        reference_ = now;
    return text_;
}
