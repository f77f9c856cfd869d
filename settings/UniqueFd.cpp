#include "settings/UniqueFd.h"

#include <unistd.h>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd)
{
    // close() is not retried on EINTR: Linux releases the descriptor even then.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}
