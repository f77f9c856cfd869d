#pragma once

#include "serial/PostTarget.h"
#include "tests/support/WaitLimit.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// A notification target that records what a port's listener posts, for tests.
class PostRecorder : public PostTarget
{
public:
    struct Message
    {
        uint32_t message;
        uint32_t wParam;
        intptr_t lParam;
        uint32_t Events() const { return UnpackNotification(wParam).events; }
        uint32_t Errors() const { return UnpackNotification(wParam).errors; }
    };

    void PostComMessage(uint32_t message, uint32_t wParam, intptr_t lParam) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({message, wParam, lParam});
        }
        posted_.notify_all();
    }

    // Waits until at least count messages have come; false on time-out.
    bool WaitForCount(size_t count, std::chrono::milliseconds timeout = kWaitLimit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return posted_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    }

    // Waits until a message with all of these event bits has come; false on time-out.
    bool WaitForEvents(uint32_t events, std::chrono::milliseconds timeout = kWaitLimit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return posted_.wait_for(lock, timeout, [&] {
            for (const Message& m : messages_) {
                if ((m.Events() & events) == events)
                    return true;
            }
            return false;
        });
    }

    std::vector<Message> Messages() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Message> messages_;
};
