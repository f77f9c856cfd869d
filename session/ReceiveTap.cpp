/*
 * Keeps pointers to listeners and hands each received chunk to them in the order they were added;
 * Add allows a listener twice, and Remove drops every entry for it.
 */
#include "session/ReceiveTap.h"

#include <algorithm>

void ReceiveTap::Add(Listener& listener)
{
    listeners_.push_back(&listener);
}

void ReceiveTap::Remove(Listener& listener)
{
    listeners_.erase(
        std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void ReceiveTap::Deliver(const char* data, std::size_t size, Clock::time_point arrival)
{
    // A copy: a listener may change the list while it is called.
    const std::vector<Listener*> listeners = listeners_;
    for (Listener* listener : listeners) {
        // A listener removed by an earlier one during this delivery is skipped; one added
        // meanwhile first gets the next chunk.
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->Received(data, size, arrival);
    }
}
