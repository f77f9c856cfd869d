#include "session/ElapsedTime.h"

#include <algorithm>
#include <array>
#include <cstdio>

ElapsedTime::ElapsedTime()
    : reference_(Clock::now())
{ }

void ElapsedTime::Reset(Clock::time_point to)
{
    reference_ = to;
    transmissions_.clear();
}

void ElapsedTime::Transmitted(Clock::time_point start, Clock::time_point end)
{
    if (transmissions_.empty())
        beforeTransmissions_ = reference_;
    transmissions_.push_back({start, end});
    if (transmissions_.size() > kTransmissionsKept) {
        beforeTransmissions_ = transmissions_.front().end;
        transmissions_.pop_front();
    }
    reference_ = end;
}

const std::string& ElapsedTime::Text(MeasureDelays mode, Clock::time_point when)
{
    static const std::string empty;
    if (mode > MeasureDelays::FromTx)
        return text_;
    if (mode == MeasureDelays::Off)
        return empty;
    if (mode == MeasureDelays::FromTx) {
        // Data that arrived during or before a send is read after it: measured from the
        // reference of then, never negative.
        Format(SinceTransmission(when));
        return text_;
    }
    Format(when - reference_);
    if (mode == MeasureDelays::Relative)
        reference_ = when;
    return text_;
}

ElapsedTime::Clock::time_point ElapsedTime::TransmissionBefore(Clock::time_point when) const
{
    if (transmissions_.empty())
        return reference_;
    // Received data is stamped soon after it came: the newest sends are looked at first.
    for (auto it = transmissions_.rbegin(); it != transmissions_.rend(); ++it) {
        if (it->start <= when)
            return when < it->end ? it->start : it->end;
    }
    return beforeTransmissions_;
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
