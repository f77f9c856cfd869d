/*
 * Translates a DCB into the RFC 2217 client requests that set up a remote line. It also decodes
 * the server's modem-state and line-state notifications into MS_*, EV_* and CE_* bits.
 * SettingsRequests builds the ordered command list, and AppendRequest wraps each command in a
 * Telnet COM port subnegotiation. The three decoders are pure functions of the notified bytes;
 * ModemEvents compares the previous value with the new one.
 */
#include "serial/platform/ComPortOption.h"

#include "serial/platform/CommDevice.h"
#include "serial/platform/TelnetCodec.h"

namespace comport {

namespace {

// NOTIFY-MODEMSTATE bits.
constexpr uint8_t kDeltaCts = 0x01;
constexpr uint8_t kDeltaDsr = 0x02;
constexpr uint8_t kRingTrailingEdge = 0x04;
constexpr uint8_t kDeltaCd = 0x08;
constexpr uint8_t kCts = 0x10;
constexpr uint8_t kDsr = 0x20;
constexpr uint8_t kRing = 0x40;
constexpr uint8_t kCd = 0x80;

// NOTIFY-LINESTATE bits.
constexpr uint8_t kOverrun = 0x02;
constexpr uint8_t kParity = 0x04;
constexpr uint8_t kFraming = 0x08;
constexpr uint8_t kBreak = 0x10;

Request Byte(uint8_t command, uint8_t value, bool awaitsReply)
{
    return Request {command, {value}, awaitsReply};
}

bool IsHardwareFlow(const DCB& dcb)
{
    return dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
}

} // namespace

std::vector<Request> SettingsRequests(const DCB& dcb)
{
    const uint32_t rate = dcb.BaudRate;
    std::vector<Request> requests;
    // The 32-bit rate is sent big-endian: 115200 (0x0001C200) goes out as 00 01 C2 00.
    requests.push_back(Request {kSetBaudRate,
        {uint8_t(rate >> 24), uint8_t(rate >> 16), uint8_t(rate >> 8), uint8_t(rate)}, true});
    requests.push_back(Byte(kSetDataSize, dcb.ByteSize, true));
    // NOPARITY..SPACEPARITY are 1..5 on the wire.
    requests.push_back(Byte(kSetParity, uint8_t(dcb.Parity + 1), true));
    // ONESTOPBIT maps to 1, TWOSTOPBITS to 2, and any other value to 3.
    const uint8_t stop = dcb.StopBits == ONESTOPBIT ? 1 : dcb.StopBits == TWOSTOPBITS ? 2 : 3;
    requests.push_back(Byte(kSetStopSize, stop, true));
    // Hardware flow takes precedence: a DCB with both CTS flow and XON/XOFF asks for hardware
    // flow.
    const uint8_t flow = IsHardwareFlow(dcb) ? kFlowHardware
        : (dcb.fOutX || dcb.fInX)            ? kFlowXonXoff
                                             : kFlowNone;
    requests.push_back(Byte(kSetControl, flow, true));
    requests.push_back(Byte(kSetControl, DtrOn(dcb) ? kDtrOn : kDtrOff, false));
    // Under RTS handshake no RTS level is sent, so the server keeps control of the line for flow
    // control.
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
        requests.push_back(Byte(kSetControl, RtsOn(dcb) ? kRtsOn : kRtsOff, false));
    return requests;
}

void AppendRequest(const Request& request, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> payload {request.command};
    payload.insert(payload.end(), request.value.begin(), request.value.end());
    telnet::AppendSubnegotiation(telnet::kOptionComPort, payload.data(), payload.size(), out);
}

uint32_t ModemStatus(uint8_t state)
{
    return ((state & kCts) ? MS_CTS_ON : 0) | ((state & kDsr) ? MS_DSR_ON : 0)
        | ((state & kRing) ? MS_RING_ON : 0) | ((state & kCd) ? MS_RLSD_ON : 0);
}

uint32_t ModemEvents(uint8_t before, uint8_t state)
{
    const uint8_t changed = before ^ state;
    uint32_t events = 0;
    // An event fires when a line differs from the last value, or when the server sets that line's
    // delta bit, so a change the server reports between two equal snapshots still counts.
    if ((changed & kCts) || (state & kDeltaCts))
        events |= EV_CTS;
    if ((changed & kDsr) || (state & kDeltaDsr))
        events |= EV_DSR;
    if ((changed & kCd) || (state & kDeltaCd))
        events |= EV_RLSD;
    // changed & state keeps only rings that went from off to on: before 0x00 and now 0x40 gives
    // EV_RING, while 0x40 to 0x00 gives it only with the trailing-edge bit.
    if ((changed & state & kRing) || (state & kRingTrailingEdge))
        events |= EV_RING;
    return events;
}

LineReport LineStateReport(uint8_t state)
{
    LineReport report;
    if (state & kBreak) {
        report.events |= EV_BREAK;
        report.errors |= CE_BREAK;
    }
    report.errors |= (state & kFraming) ? CE_FRAME : 0;
    report.errors |= (state & kParity) ? CE_RXPARITY : 0;
    report.errors |= (state & kOverrun) ? CE_OVERRUN : 0;
    // EV_ERR marks framing, parity or overrun; a break alone gives EV_BREAK and CE_BREAK without
    // EV_ERR.
    if (report.errors & ~CE_BREAK)
        report.events |= EV_ERR;
    return report;
}

} // namespace comport
