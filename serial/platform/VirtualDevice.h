#pragma once

#include "serial/platform/CommDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Opens "loopback" (the built-in loopback plug: what is sent comes back, RTS drives CTS, DTR
// drives DSR and CD, a break comes back as a break) or "virtual:<name>" (the port end of a
// null-modem registered under name). Each can be open once at a time (ERROR_ACCESS_DENIED);
// an unregistered name is ERROR_FILE_NOT_FOUND.
std::unique_ptr<CommDevice> OpenVirtualDevice(const std::string& path, uint32_t& error);
uint32_t ProbeVirtualDevice(const std::string& path);

struct VirtualLink;

// The far end of an in-process null-modem, for tests: it sets the port's input lines, sends
// data, breaks and line errors to the port, hangs up, and keeps what the port sent with the time
// it arrived. Create registers it as "virtual:<name>"; the port is then opened by that path (or
// by a COM name mapped to it). All operations may be called from any thread.
class VirtualNullModem
{
public:
    struct Chunk
    {
        std::chrono::steady_clock::time_point when;
        std::vector<uint8_t> bytes;
    };

    // Null when the name is registered already.
    static std::unique_ptr<VirtualNullModem> Create(const std::string& name);
    // Unregisters the name and hangs up a port that is open on it.
    ~VirtualNullModem();
    VirtualNullModem(const VirtualNullModem&) = delete;
    VirtualNullModem& operator=(const VirtualNullModem&) = delete;

    std::string Path() const; // "virtual:<name>"
    bool IsPortOpen() const;

    void Send(const void* data, size_t length);
    void Send(const std::string& text) { Send(text.data(), text.size()); }
    // The port's input lines as this end drives them.
    void SetCts(bool on);
    void SetDsr(bool on);
    void SetCd(bool on);
    void SetRing(bool on);
    void SendBreak();
    // Line errors as the port's receiver would detect them: CE_RXPARITY, CE_FRAME, CE_OVERRUN.
    void InjectErrors(uint32_t lineErrors);
    // The port sees its device go away, as when a cable is pulled or the other side closes.
    void HangUp();

    // The port's output lines.
    bool Dtr() const;
    bool Rts() const;
    bool InBreak() const;
    // How long the port's last finished break held the line; zero before the first.
    std::chrono::steady_clock::duration LastBreak() const;

    // What the port sent so far, in arrival order, and forgets it.
    std::vector<Chunk> TakeChunks();
    std::vector<uint8_t> TakeBytes();
    // Waits until at least count bytes sent by the port are waiting here.
    bool WaitForBytes(size_t count, std::chrono::milliseconds timeout) const;

private:
    VirtualNullModem(std::string name, std::shared_ptr<VirtualLink> link);
    void SetInput(uint32_t bit, bool on);

    std::string name_;
    std::shared_ptr<VirtualLink> link_;
};
