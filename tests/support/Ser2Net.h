#pragma once

#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

// The real ser2net for the network-port tests, serving one device (a pty slave the test holds)
// on two loopback ports: Telnet with the COM port option, and raw TCP. Its configuration lives
// in a folder of its own; Start waits until both ports listen, and the server is stopped when
// the object goes. A missing or failing ser2net fails the test (IsRunning false): the setup
// script installs it.
class Ser2Net
{
public:
    explicit Ser2Net(const std::string& devicePath);
    ~Ser2Net();
    Ser2Net(const Ser2Net&) = delete;
    Ser2Net& operator=(const Ser2Net&) = delete;

    // Starts the server (again, on the same ports); false when it did not listen in time.
    bool Start();
    void Stop();
    bool IsRunning() const { return pid_ > 0; }

    std::string Rfc2217Path() const;
    std::string RawTcpPath() const;

private:
    TempDir dir_;
    uint16_t rfc2217Port_ = 0;
    uint16_t rawPort_ = 0;
    pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
uint16_t FreeTcpPort();
// Whether a socket of this machine listens on TCP port port (IPv4).
bool IsListening(uint16_t port);
