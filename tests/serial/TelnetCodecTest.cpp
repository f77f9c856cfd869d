/*
 * Checks the Telnet layer. telnet::Decoder splits a received byte stream into plain data and
 * events for commands and subnegotiations. The encoders escape data and build commands and COM
 * port requests. TelnetOptions answers the peer's option negotiation. The comport functions turn
 * serial settings into requests and turn the server's modem and line reports into the platform's
 * status, event and error bits. Decoder state carries across Feed calls, so the decoding tests
 * feed each stream in several chunk sizes.
 */
#include "serial/platform/TelnetCodec.h"
#include "serial/platform/ComPortOption.h"
#include "serial/platform/TelnetOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gathers what every Feed call produced: the same data and event vectors go to each call, and the
// expected results for split streams count output from all chunks.
struct Decoded
{
    Bytes data;
    std::vector<telnet::Event> events;
};

// Feeds the stream in chunks of chunkSize bytes.
Decoded Decode(const Bytes& stream, size_t chunkSize, telnet::Decoder& decoder)
{
    Decoded out;
    for (size_t at = 0; at < stream.size(); at += chunkSize) {
        // The last chunk is shorter when the size does not divide the stream; five bytes in chunks
        // of two are fed as 2, 2 and 1.
        const size_t length = std::min(chunkSize, stream.size() - at);
        decoder.Feed(stream.data() + at, length, out.data, out.events);
    }
    return out;
}

} // namespace

TEST(TelnetCodec, DecodesDataCommandsAndSubnegotiationsInAnySplit)
{
    // Each case gives the wire bytes, the data left once 0xFF escapes and commands are removed,
    // and the event count. It also gives the unescaped payload for subnegotiation cases; the
    // option byte 44 is not part of that payload.
    const struct
    {
        const char* name;
        Bytes stream;
        Bytes data;
        size_t events;
        Bytes payload; // of the last event when it is a subnegotiation
    } cases[] = {
        {"plain", {'a', 'b'}, {'a', 'b'}, 0, {}},
        {"doubled 0xFF", {255, 255, 'x', 255, 255}, {255, 'x', 255}, 0, {}},
        {"command", {'a', 255, 253, 44, 'b'}, {'a', 'b'}, 1, {}},
        {"subnegotiation, escaped value", {255, 250, 44, 101, 0, 255, 255, 1, 2, 255, 240, 'z'},
            {'z'}, 1, {101, 0, 255, 1, 2}},
        {"NOP and GA dropped", {'a', 255, 241, 255, 249, 'b'}, {'a', 'b'}, 0, {}},
        {"other command aborts a subnegotiation", {255, 250, 44, 7, 255, 253, 0, 'k'}, {'k'}, 1,
            {}},
        {"overlong subnegotiation dropped",
            [] {
                Bytes b {255, 250, 44};
                // One byte past kSubnegotiationLimit makes the decoder drop the whole
                // subnegotiation, so no event comes out and only the 'd' after its end is data.
                b.insert(b.end(), telnet::kSubnegotiationLimit + 1, 'q');
                b.insert(b.end(), {255, 240, 'd'});
                return b;
            }(),
            {'d'}, 0, {}},
    };
    for (const auto& c : cases) {
        // Chunks of one, two and three bytes cut every command and subnegotiation at each possible
        // point, and the last size feeds the stream in one call; all must agree, so the decoder
        // has to hold partial sequences between calls.
        for (size_t chunk : {size_t(1), size_t(2), size_t(3), c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            telnet::Decoder decoder;
            const Decoded out = Decode(c.stream, chunk, decoder);
            EXPECT_EQ(out.data, c.data);
            ASSERT_EQ(out.events.size(), c.events);
            // An empty payload means the case ends in a plain command or has no event, so only the
            // count is checked; in the aborting case the one event is the DO command, and the byte
            // 7 collected before it never reaches the data.
            if (!c.payload.empty()) {
                EXPECT_EQ(out.events.back().kind, telnet::Event::Kind::Subnegotiation);
                EXPECT_EQ(out.events.back().option, telnet::kOptionComPort);
                EXPECT_EQ(out.events.back().payload, c.payload);
            }
        }
    }
}

TEST(TelnetCodec, EventsKeepTheirPlaceInTheData)
{
    telnet::Decoder decoder;
    const Decoded out = Decode({'a', 'b', 255, 251, 3, 'c'}, 100, decoder);
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(out.events[0].verb, telnet::kWill);
    EXPECT_EQ(out.events[0].option, telnet::kOptionSuppressGoAhead);
    // dataOffset counts the data bytes that came before the event, here 'a' and 'b', so the
    // command sits between 'b' and 'c'.
    EXPECT_EQ(out.events[0].dataOffset, 2u);
}

TEST(TelnetCodec, EndlessSubnegotiationHoldsNoMoreThanItsLimit)
{
    telnet::Decoder decoder;
    Bytes data;
    std::vector<telnet::Event> events;
    const uint8_t start[] = {255, 250, 44};
    decoder.Feed(start, sizeof start, data, events);
    // Sixty-four feeds of 64 KiB, four MiB in all, never close the subnegotiation; the held bytes
    // must stay within the limit after every feed, and nothing may reach data or events.
    const Bytes junk(64 * 1024, 0x42);
    for (int i = 0; i < 64; ++i) {
        decoder.Feed(junk.data(), junk.size(), data, events);
        ASSERT_LE(decoder.HeldBytes(), telnet::kSubnegotiationLimit);
    }
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(events.empty());
    // Its end lets data through again.
    const uint8_t end[] = {255, 240, 'x'};
    // The end marker closes the overlong subnegotiation without an event, and the 'x' after it is
    // data again.
    decoder.Feed(end, sizeof end, data, events);
    EXPECT_EQ(data, Bytes {'x'});
    EXPECT_TRUE(events.empty());
}

TEST(TelnetCodec, EncodesDataCommandsAndSubnegotiations)
{
    Bytes out;
    const Bytes data {1, 255, 2, 255};
    telnet::AppendEscaped(data.data(), data.size(), out);
    EXPECT_EQ(out, (Bytes {1, 255, 255, 2, 255, 255}));
    out.clear();
    telnet::AppendCommand(telnet::kDo, telnet::kOptionBinary, out);
    EXPECT_EQ(out, (Bytes {255, 253, 0}));
    out.clear();
    comport::AppendRequest({comport::kSetBaudRate, {0, 0, 0xFF, 0}, true}, out);
    // The request is framed as IAC SB, option 44, set-baud-rate code 1 and the four value bytes,
    // then IAC SE; the 0xFF value byte is doubled inside the frame, as in data.
    EXPECT_EQ(out, (Bytes {255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));
}

TEST(TelnetOptions, AgreesToWhatItWantsAndRefusesTheRestOnce)
{
    TelnetOptions options;
    Bytes out;
    options.Open(out);
    // Open sends WILL and DO for binary (0), then WILL and DO for suppress-go-ahead (3), then WILL
    // for the COM port option (44), in that order.
    EXPECT_EQ(out, (Bytes {255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3, 255, 251, 44}));
    const struct
    {
        uint8_t verb;
        uint8_t option;
        Bytes answer;
    } steps[] = {
        {telnet::kDo, 0, {}}, // the answer to this side's WILL BINARY
        {telnet::kWill, 0, {}}, {telnet::kDo, 44, {}},
        {telnet::kWill, 1, {255, 254, 1}}, // ECHO: DONT
        {telnet::kDo, 24, {255, 252, 24}}, // terminal type: WONT
        {telnet::kDont, 1, {}}, // never on: nothing to answer
        {telnet::kWont, 0, {255, 254, 0}}, // BINARY off: acknowledged
        {telnet::kWill, 0, {255, 253, 0}}, // and on again, now asked by the peer
        {telnet::kWill, 0, {}}, // repeated: no loop
    };
    // Each step clears the output first, so only the reply to that verb is checked; an empty
    // answer means the state already matched, which keeps the two sides from answering each other
    // in a loop.
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.verb) + " " + std::to_string(step.option));
        out.clear();
        options.Receive(step.verb, step.option, out);
        EXPECT_EQ(out, step.answer);
    }
    // The peer's DO 44 left the COM port option on at this side, and its last WILL 0 left binary
    // on at the peer.
    EXPECT_TRUE(options.IsLocalOn(telnet::kOptionComPort));
    EXPECT_TRUE(options.IsRemoteOn(telnet::kOptionBinary));
}

TEST(TelnetOptions, RemembersARefusedComPortOption)
{
    TelnetOptions options;
    Bytes out;
    options.Open(out);
    out.clear();
    // A DONT for the option this side offered needs no reply, but it is remembered as refused and
    // the option stays off.
    options.Receive(telnet::kDont, telnet::kOptionComPort, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(options.IsLocalRefused(telnet::kOptionComPort));
    EXPECT_FALSE(options.IsLocalOn(telnet::kOptionComPort));
}

TEST(ComPortOption, SettingsBecomeRequests)
{
    DCB dcb;
    dcb.BaudRate = 115200;
    dcb.ByteSize = 7;
    dcb.Parity = MARKPARITY;
    dcb.StopBits = ONE5STOPBITS;
    dcb.fOutX = 1;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    std::vector<comport::Request> requests = comport::SettingsRequests(dcb);
    // Requests come in this order: baud rate, data size, parity, stop bits, flow control, DTR and
    // RTS. The baud rate goes out in four big-endian bytes, so 115200, which is 0x0001C200,
    // becomes {0, 1, 0xC2, 0}. Mark parity is sent as 4 and 1.5 stop bits as 3.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0].value, (Bytes {0, 1, 0xC2, 0}));
    EXPECT_EQ(requests[1].value, Bytes {7});
    EXPECT_EQ(requests[2].value, Bytes {4});
    EXPECT_EQ(requests[3].value, Bytes {3});
    EXPECT_EQ(requests[4].value, Bytes {comport::kFlowXonXoff});
    EXPECT_EQ(requests[5].value, Bytes {comport::kDtrOff});
    EXPECT_EQ(requests[6].value, Bytes {comport::kRtsOn});
    // The DTR request does not wait for an answer from the server.
    EXPECT_FALSE(requests[5].awaitsReply);

    // Under hardware flow control RTS is the server's.
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.Parity = SPACEPARITY;
    dcb.StopBits = TWOSTOPBITS;
    requests = comport::SettingsRequests(dcb);
    // With RTS under handshake its request is left out, giving six; space parity is sent as 5, two
    // stop bits as 2, and flow control as hardware.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[2].value, Bytes {5});
    EXPECT_EQ(requests[3].value, Bytes {2});
    EXPECT_EQ(requests[4].value, Bytes {comport::kFlowHardware});
}

TEST(ComPortOption, NotificationsBecomeStatusEventsAndErrors)
{
    // ModemStatus maps the four high bits of the server's modem state to the CTS, DSR, ring and
    // carrier status bits. ModemEvents compares the previous and new state: an event comes from a
    // state bit that changed or from a delta bit in the new state. In the second check CTS stays
    // set, so only delta bit 0x02 yields EV_DSR.
    EXPECT_EQ(comport::ModemStatus(0xF0), MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    EXPECT_EQ(comport::ModemEvents(0x00, 0x10), uint32_t(EV_CTS));
    EXPECT_EQ(comport::ModemEvents(0x10, 0x10 | 0x02), uint32_t(EV_DSR)); // delta bit only
    EXPECT_EQ(comport::ModemEvents(0x00, 0xC0), uint32_t(EV_RING | EV_RLSD));
    EXPECT_EQ(comport::ModemEvents(0x40, 0x04), uint32_t(EV_RING)); // trailing edge
    EXPECT_EQ(comport::LineStateReport(0x10).events, uint32_t(EV_BREAK));
    EXPECT_EQ(comport::LineStateReport(0x10).errors, uint32_t(CE_BREAK));
    // LineStateReport splits a line-state byte into events and errors. Break yields EV_BREAK with
    // CE_BREAK. The framing, parity and overrun bits together yield one EV_ERR with three error
    // bits. 0x61 has none of these, so it yields no event.
    const comport::LineReport errors = comport::LineStateReport(0x0E);
    EXPECT_EQ(errors.events, uint32_t(EV_ERR));
    EXPECT_EQ(errors.errors, uint32_t(CE_FRAME | CE_RXPARITY | CE_OVERRUN));
    EXPECT_EQ(comport::LineStateReport(0x61).events, 0u); // data ready, shift register empty
}
