#pragma once

#include <cstdint>

// Bytes that went over the line since the last Clear, as the counter display shows them.
struct ByteCounters
{
    uint32_t tx = 0;
    uint32_t rx = 0;
};

// The window's display of the counters, which the session refreshes after a reception, a send
// or an upload.
class CounterDisplay
{
public:
    virtual ~CounterDisplay() = default;
    virtual void ShowCounters() = 0;
};
