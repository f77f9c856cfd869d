#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair for tests of the tty path: the port opens SlavePath(), the test plays
// the device on the master side. The master is closed when the object goes (or by CloseMaster,
// which hangs the slave up).
class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool IsValid() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Writes all bytes to the master (blocking); false on failure.
    bool Send(const void* data, size_t length);
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }
    // Reads from the master until count bytes came or timeout passed; returns what came.
    std::vector<uint8_t> Receive(size_t count, std::chrono::milliseconds timeout);
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

// Number of open file descriptors and of threads of this process.
size_t OpenFdCount();
size_t ThreadCount();
