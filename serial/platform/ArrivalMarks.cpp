/*
 * Keeps the arrival times of received blocks against stream offsets. Add advances the count of
 * bytes added and records where each block ends. Take advances the count of bytes taken and drops
 * every block that has been wholly consumed.
 */
#include "serial/platform/ArrivalMarks.h"

void ArrivalMarks::Add(size_t length, Clock::time_point when)
{
    // An empty block adds no mark, so it can never become the time a later Take returns.
    if (length == 0)
        return;
    added_ += length;
    marks_.push_back({added_, when});
}

ArrivalMarks::Clock::time_point ArrivalMarks::Take(size_t length)
{
    // Blocks of 4 and 6 bytes give marks ending at 4 and 10. Taking 5 returns the first block's
    // time and drops that mark, so the next Take returns the second block's time. With no marks,
    // Take returns the current time.
    const Clock::time_point first = marks_.empty() ? Clock::now() : marks_.front().when;
    taken_ += length;
    while (!marks_.empty() && marks_.front().end <= taken_)
        marks_.pop_front();
    return first;
}

void ArrivalMarks::Clear()
{
    marks_.clear();
    // Moving taken_ up to added_ keeps later offsets consistent with the counter Add goes on
    // advancing.
    taken_ = added_;
}
