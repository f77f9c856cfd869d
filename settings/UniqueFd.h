#pragma once

// Owns a file descriptor and closes it when it goes. Every descriptor the program keeps, from
// its files to a port's device, is held by one of these.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    { }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(other.Release())
    { }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsValid() const { return fd_ >= 0; }
    int Release();
    // Closes the descriptor held so far and takes fd.
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};
