#pragma once

#include <cstdint>
#include <functional>
#include <pthread.h>

// A joinable thread that is always joined before it goes. Start reports failure as an error code
// instead of throwing.
class Thread
{
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { Join(); }

    // Runs body on a new thread; 0, or the error code when no thread could be made.
    uint32_t Start(std::function<uint32_t()> body);
    // Waits until the thread has ended; returns at once when none runs.
    void Join();
    bool IsStarted() const { return started_; }

private:
    static void* Entry(void* self);

    pthread_t thread_ {};
    bool started_ = false;
    std::function<uint32_t()> body_;
};
