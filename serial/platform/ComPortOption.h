#pragma once

#include "serial/platform/CommTypes.h"

#include <cstdint>
#include <vector>

// The messages of the Telnet COM port option (RFC 2217) that the network device exchanges, as
// plain data: line settings -> the requests that put them into effect, and the server's
// notifications -> modem-status bits, events and line errors.
namespace comport {

// Client commands; the server answers a command with the command plus kServerOffset.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyLineState = 6;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kSetLineStateMask = 10;
constexpr uint8_t kSetModemStateMask = 11;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerOffset = 100;
constexpr uint8_t kCommandCount = 13;

// SET-CONTROL values.
constexpr uint8_t kFlowNone = 1;
constexpr uint8_t kFlowXonXoff = 2;
constexpr uint8_t kFlowHardware = 3;
constexpr uint8_t kBreakOn = 5;
constexpr uint8_t kBreakOff = 6;
constexpr uint8_t kDtrOn = 8;
constexpr uint8_t kDtrOff = 9;
constexpr uint8_t kRtsOn = 11;
constexpr uint8_t kRtsOff = 12;

// NOTIFY-LINESTATE bits asked for: break, framing, parity and overrun errors.
constexpr uint8_t kLineStateMask = 0x1E;
// NOTIFY-MODEMSTATE bits asked for: every line and every change.
constexpr uint8_t kModemStateMask = 0xFF;

// One client command with its value (big-endian). A request that awaits a reply is refused
// unless the server answers with the same value.
struct Request
{
    uint8_t command = 0;
    std::vector<uint8_t> value;
    bool awaitsReply = false;
};

// The requests that put the line settings into effect, in order: rate, data bits, parity, stop
// bits, flow control (each confirmed by the server), then the DTR and RTS levels (which servers
// on lines without modem control leave unanswered). RTS is left to the server under hardware
// flow control.
std::vector<Request> SettingsRequests(const DCB& dcb);

// Appends the subnegotiation of a request to out.
void AppendRequest(const Request& request, std::vector<uint8_t>& out);

// MS_* bits of a NOTIFY-MODEMSTATE value.
uint32_t ModemStatus(uint8_t state);
// EV_* events between two NOTIFY-MODEMSTATE values: changed lines, the server's delta bits, and
// a ring on its rising or trailing edge.
uint32_t ModemEvents(uint8_t before, uint8_t state);

// What a NOTIFY-LINESTATE value reports.
struct LineReport
{
    uint32_t events = 0; // EV_BREAK, EV_ERR
    uint32_t errors = 0; // CE_*
};
LineReport LineStateReport(uint8_t state);

} // namespace comport
