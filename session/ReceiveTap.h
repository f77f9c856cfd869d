#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

// Where received data is looked at besides the view: the receive path hands every chunk it reads
// here, and the waits of a send and the answers listen. On the user-interface thread.
class ReceiveTap
{
public:
    using Clock = std::chrono::steady_clock;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // One chunk as read, arrival the time its first byte came.
        virtual void Received(const char* data, std::size_t size, Clock::time_point arrival) = 0;
    };

    // A listener must be removed before it goes; removing one that is not there does nothing.
    void Add(Listener& listener);
    void Remove(Listener& listener);
    // Hands the chunk to every listener; a listener may add or remove listeners meanwhile.
    void Deliver(const char* data, std::size_t size, Clock::time_point arrival);

private:
    std::vector<Listener*> listeners_;
};
