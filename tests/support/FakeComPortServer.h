#pragma once

#include "serial/platform/Event.h"
#include "serial/platform/Thread.h"
#include "settings/UniqueFd.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A scripted RFC 2217 server on a loopback port for what a real one will not do on demand: it
// agrees to the client's options and confirms every setting (but the rate it refuses, answered
// with its current rate), sends modem-state notifications and raw stream bytes when the test
// says, or stays silent after accepting the connection. One client at a time.
class FakeComPortServer
{
public:
    enum class Behaviour { Answering, Silent };

    explicit FakeComPortServer(
        Behaviour behaviour = Behaviour::Answering, uint32_t refusedRate = 0);
    ~FakeComPortServer();
    FakeComPortServer(const FakeComPortServer&) = delete;
    FakeComPortServer& operator=(const FakeComPortServer&) = delete;

    std::string Path() const; // "rfc2217://127.0.0.1:PORT"
    // Sends a NOTIFY-MODEMSTATE with the value (RFC 2217 bits) to the client.
    void NotifyModemState(uint8_t state);
    // Sends a NOTIFY-LINESTATE with the value (RFC 2217 bits: 0x10 break, 0x08 framing, ...).
    void NotifyLineState(uint8_t state);
    // Sends bytes to the client as they are (Telnet framing included).
    void SendRaw(const std::vector<uint8_t>& bytes);
    // Whether a client is connected and has been answered.
    bool HasClient();
    // How many COM port requests with the command (SET-BAUDRATE, ...) came so far.
    size_t RequestCount(uint8_t command);

private:
    uint32_t Serve();

    const Behaviour behaviour_;
    const uint32_t refusedRate_;
    UniqueFd listener_;
    uint16_t port_ = 0;
    std::unique_ptr<Event> stop_;
    std::mutex mutex_;
    int client_ = -1; // under mutex_
    uint32_t rate_ = 9600;
    std::array<size_t, 256> requests_ {}; // under mutex_
    Thread thread_;
};
