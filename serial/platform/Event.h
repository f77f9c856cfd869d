#pragma once

#include "settings/UniqueFd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A manual-reset event on an eventfd: it stays set until Reset, and any number of threads can
// wait for it, alone or together with other events, with poll.
class Event
{
public:
    // A new event, not set; null with the error code in error when the system refuses one.
    static std::unique_ptr<Event> Create(uint32_t& error);

    void Set();
    void Reset();
    bool IsSet() const;
    int Fd() const { return fd_.Get(); }

private:
    explicit Event(UniqueFd fd)
        : fd_(std::move(fd))
    { }
    friend uint32_t WaitForEvents(Event* const* events, size_t count, uint32_t timeoutMs);

    UniqueFd fd_;
    // Mirrors the eventfd for the memory model: what a thread wrote before Set is visible to a
    // thread that saw the event set (poll alone does not order memory for every tool).
    std::atomic<bool> set_ {false};
};

constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

// Waits until one of the events is set and returns the index of the first set one in the list,
// WAIT_TIMEOUT when timeoutMs (INFINITE: no limit) ran out, or WAIT_FAILED.
uint32_t WaitForEvents(Event* const* events, size_t count, uint32_t timeoutMs);

// Waits for one event: 0 when it is set, WAIT_TIMEOUT or WAIT_FAILED.
uint32_t WaitForEvent(Event& event, uint32_t timeoutMs);
