#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

// Telnet option negotiation of a serial server's client, without I/O: which options each side
// has on, the requests this side made, and the answer each command of the peer needs. This side
// wants BINARY both ways, SUPPRESS-GO-AHEAD both ways and the COM port option; it refuses every
// other option, and it answers only a change of state, so that two sides never loop.
class TelnetOptions
{
public:
    // Appends this side's opening requests to out: WILL and DO for BINARY and
    // SUPPRESS-GO-AHEAD, WILL for the COM port option.
    void Open(std::vector<uint8_t>& out);
    // Takes in a DO, DONT, WILL or WONT of the peer and appends the answer it needs to out.
    void Receive(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);
    // Whether this side performs the option (the peer said DO).
    bool IsLocalOn(uint8_t option) const { return local_[option]; }
    // Whether the peer performs the option (the peer said WILL).
    bool IsRemoteOn(uint8_t option) const { return remote_[option]; }
    // Whether the peer refused this side's request to perform the option.
    bool IsLocalRefused(uint8_t option) const { return localRefused_[option]; }

private:
    void Request(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);

    std::bitset<256> local_;
    std::bitset<256> remote_;
    std::bitset<256> localAsked_; // WILL sent, no answer yet
    std::bitset<256> remoteAsked_; // DO sent, no answer yet
    std::bitset<256> localRefused_;
};
