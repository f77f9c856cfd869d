#include "serial/platform/Thread.h"

#include "serial/platform/ErrorCodes.h"

uint32_t Thread::Start(std::function<uint32_t()> body)
{
    Join();
    body_ = std::move(body);
    const int err = ::pthread_create(&thread_, nullptr, &Thread::Entry, this);
    if (err != 0) {
        body_ = nullptr;
        return ErrorFromErrno(err);
    }
    started_ = true;
    return ERROR_SUCCESS;
}

void Thread::Join()
{
    if (!started_)
        return;
    ::pthread_join(thread_, nullptr);
    started_ = false;
    body_ = nullptr;
}

void* Thread::Entry(void* self)
{
    // The exit code is the body's result; nobody reads it, as with any detached worker.
    static_cast<Thread*>(self)->body_();
    return nullptr;
}
