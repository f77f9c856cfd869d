#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The Telnet byte stream of a serial server (RFC 854 framing with the COM port option's
// subnegotiations), taken apart and put together without any I/O: the network device feeds the
// decoder what the socket gave, in any split, and sends what the encoder wrote.
namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;

// The longest subnegotiation payload kept (the option byte not counted); a longer one is
// dropped whole. The COM port option's longest message is a command byte and four value bytes.
constexpr size_t kSubnegotiationLimit = 32;

// What the decoder found besides data: an option command (verb is kDo, kDont, kWill or kWont)
// or a whole subnegotiation. dataOffset is how many data bytes of the same Feed came before it.
struct Event
{
    enum class Kind { Command, Subnegotiation };

    Kind kind = Kind::Command;
    uint8_t verb = 0;
    uint8_t option = 0;
    std::vector<uint8_t> payload; // of a subnegotiation, unescaped, without the option byte
    size_t dataOffset = 0;
};

// Takes a Telnet stream apart, chunk by chunk, keeping what a chunk left unfinished for the next.
// Its state never outgrows kSubnegotiationLimit bytes whatever it is fed.
class Decoder
{
public:
    // Appends the data bytes of the chunk to data (IAC IAC as one 0xFF) and its commands and
    // complete subnegotiations to events. Other Telnet commands (NOP, GA, ...) are dropped.
    void Feed(const uint8_t* chunk, size_t length, std::vector<uint8_t>& data,
        std::vector<Event>& events);
    // Bytes held for an unfinished subnegotiation; at most kSubnegotiationLimit.
    size_t HeldBytes() const { return held_; }

private:
    enum class State { Data, Iac, Verb, SbOption, SbData, SbIac };

    void Keep(uint8_t byte);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    uint8_t option_ = 0;
    bool overlong_ = false; // the subnegotiation outgrew the limit and is dropped
    std::array<uint8_t, kSubnegotiationLimit> payload_ {};
    size_t held_ = 0;
    size_t dataStart_ = 0; // size of data when the Feed began
};

// Appends the bytes with each 0xFF doubled.
void AppendEscaped(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out);
// Appends IAC verb option.
void AppendCommand(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);
// Appends IAC SB option payload IAC SE, the payload escaped.
void AppendSubnegotiation(
    uint8_t option, const uint8_t* payload, size_t length, std::vector<uint8_t>& out);

} // namespace telnet
