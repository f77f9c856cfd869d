#pragma once

// Qt passes a posted event from the listener thread to the window's thread under locks of its
// own, which ThreadSanitizer does not see in the distribution's Qt (it is not built for the
// checker, and tests/tsan.supp has the checker ignore what Qt's calls do). HandOver, on the event
// before it is posted, and TakeOver, on any event before a window looks at it, tell the checker
// of that hand-over. They go by the event, not the window: each window's application-wide event
// filter sees the events posted to the others too. In other builds they do nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
inline void HandOver(void* event)
{
    __tsan_release(event);
}
inline void TakeOver(void* event)
{
    __tsan_acquire(event);
}
#else
inline void HandOver(void*) { }
inline void TakeOver(void*) { }
#endif
