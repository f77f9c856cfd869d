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
    Format(when - reference_);
    if (mode == 1)
        reference_ = when;
    return text_;
}

void ElapsedTime::Format(Clock::duration elapsed)
{
    // " [%f]\n" of the seconds as a double. Every received chunk has a stamp, and printf took a
    // tenth of the window's time under a flood, so the usual case is written here from whole
    // nanoseconds: below a million seconds a double of them is nearer than a nanosecond, so
    // rounding the nanoseconds to microseconds rounds as printf does, except halfway, where the
    // double may lie on either side. Those and negative times go to printf.
    const long long ns = std::chrono::nanoseconds(elapsed).count();
    if (ns < 0 || ns >= 1'000'000'000'000'000 || ns % 1000 == 500) {
        std::array<char, 64> buffer {};
        std::snprintf(buffer.data(), buffer.size(), " [%f]\n",
            std::chrono::duration<double>(elapsed).count());
        text_ = buffer.data();
        return;
    }
    const long long us = (ns + 500) / 1000;
    std::array<char, 32> buffer {};
    char* at = buffer.data() + buffer.size();
    *--at = '\n';
    *--at = ']';
    long long rest = us;
    for (int digit = 0; digit < 6; ++digit, rest /= 10)
        *--at = static_cast<char>('0' + rest % 10);
    *--at = '.';
    do {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    *--at = '[';
    *--at = ' ';
    text_.assign(at, buffer.data() + buffer.size());
}
