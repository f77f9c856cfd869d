#pragma once

// Qt passes a posted event from the listener thread to the window's thread under locks of its
// own, which ThreadSanitizer does not see in the distribution's Qt (it is not built for the
// checker, and tests/tsan.supp has the checker ignore what Qt's calls do). HandOver, before the
// post, and TakeOver, before the window looks at a posted event, tell the checker of that
// hand-over. In other builds they do nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
inline void HandOver(void* receiver)
{
    __tsan_release(receiver);
}
inline void TakeOver(void* receiver)
{
    __tsan_acquire(receiver);
}
#else
inline void HandOver(void*) { }
inline void TakeOver(void*) { }
#endif
