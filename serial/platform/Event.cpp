/*
 * Wraps an eventfd as a manual-reset event: Set adds to its counter, Reset drains it, and poll on
 * the descriptor tells whether it is set. WaitForEvents polls several events together, and an
 * acquire load on the waking side pairs with the release store in Set.
 */
#include "serial/platform/Event.h"

#include "serial/platform/Deadline.h"
#include "serial/platform/ErrorCodes.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

std::unique_ptr<Event> Event::Create(uint32_t& error)
{
    // Non-blocking, so Reset on an unset event returns at once instead of waiting.
    UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.IsValid()) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::unique_ptr<Event>(new Event(std::move(fd)));
}

void Event::Set()
{
    // The counter only grows; a set event stays readable until Reset drains it.
    const uint64_t one = 1;
    set_.store(true, std::memory_order_release);
    while (::write(fd_.Get(), &one, sizeof one) < 0 && errno == EINTR) { }
}

void Event::Reset()
{
    uint64_t value = 0;
    set_.store(false, std::memory_order_relaxed);
    // One read takes the whole counter, so a single Reset clears any number of Sets.
    while (::read(fd_.Get(), &value, sizeof value) < 0 && errno == EINTR) { }
}

bool Event::IsSet() const
{
    pollfd entry {fd_.Get(), POLLIN, 0};
    int ready;
    while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) { }
    return ready > 0;
}

uint32_t WaitForEvents(Event* const* events, size_t count, uint32_t timeoutMs)
{
    std::vector<pollfd> entries(count);
    for (size_t i = 0; i < count; ++i)
        entries[i] = pollfd {events[i]->Fd(), POLLIN, 0};
    const Deadline deadline(timeoutMs);
    for (;;) {
        // The remaining time comes from the deadline on each pass, so a retry after EINTR does not
        // lengthen the wait.
        const int ready = ::poll(entries.data(), entries.size(), deadline.RemainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WAIT_FAILED;
        if (ready == 0)
            return WAIT_TIMEOUT;
        for (size_t i = 0; i < count; ++i) {
            if (entries[i].revents & POLLIN) {
                events[i]->set_.load(std::memory_order_acquire);
                return static_cast<uint32_t>(i);
            }
        }
        return WAIT_FAILED;
    }
}

uint32_t WaitForEvent(Event& event, uint32_t timeoutMs)
{
    Event* const list[] = {&event};
    return WaitForEvents(list, 1, timeoutMs);
}
