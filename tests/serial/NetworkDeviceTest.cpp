/*
 * Exercises serial devices opened over the network through CommOpen. It runs them against a
 * ser2net server bridged to a pseudo-terminal and against FakeComPortServer. The helpers open
 * paths, read until a count of bytes has come, and wait for comm events through an OVERLAPPED
 * whose Event the device signals; SettleWait must follow each wait before that Event is destroyed.
 * The parameterised suite runs once per protocol, RFC 2217 and raw TCP. The single tests cover
 * line settings, open failures, modem-state notifications, refused rates, repeated settings,
 * oversized subnegotiations and probes of a held port.
 */
#include "serial/platform/ComPortOption.h"
#include "serial/platform/DeviceFactory.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/Event.h"
#include "serial/platform/PortHolder.h"
#include "serial/platform/TelnetCodec.h"
#include "tests/support/FakeComPortServer.h"
#include "tests/support/Pty.h"
#include "tests/support/Ser2Net.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <random>
#include <termios.h>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<CommDevice> Open(const std::string& path, uint32_t& error)
{
    // Default SystemRoots, so any local lookups use the machine's real folders.
    return CommOpen(path, SystemRoots {}, error);
}

std::unique_ptr<CommDevice> OpenOk(const std::string& path)
{
    // Preset to a failure code, so an Open that never writes the error still fails the
    // expectation.
    uint32_t error = ERROR_GEN_FAILURE;
    auto device = Open(path, error);
    EXPECT_EQ(error, ERROR_SUCCESS) << path;
    return device;
}

// Declared ahead because ReadBytes waits for input with it before its definition.
uint32_t WaitForEvents(CommDevice& device, uint32_t mask);

// Reads from the device until count bytes came, the device went or the wait limit passed.
Bytes ReadBytes(CommDevice& device, size_t count)
{
    Bytes out(count);
    size_t have = 0;
    device.SetCommTimeouts(COMMTIMEOUTS {}); // reads take what is there
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (have < count && std::chrono::steady_clock::now() < end && !device.IsGone()) {
        uint32_t got = 0;
        // With all-zero timeouts this returns at once with whatever is queued, possibly nothing.
        device.ReadFile(out.data() + have, uint32_t(count - have), got, 0);
        have += got;
        // When nothing came, wait for EV_RXCHAR rather than spin; the wait itself is bounded by
        // kWaitLimitMs.
        if (got == 0)
            WaitForEvents(device, EV_RXCHAR);
    }
    // Shrinks to what actually arrived, so a caller comparing against the expected bytes sees a
    // short read as a mismatch.
    out.resize(have);
    return out;
}

Bytes RandomBytes(size_t count)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(24);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// The device's driver sets a wait's event under the device's lock: taking that lock after the
// wait keeps the event from being closed before its Set has returned.
void SettleWait(CommDevice& device)
{
    uint32_t mask = 0;
    // The mask read is discarded; only the locking done by the call matters.
    device.GetCommMask(mask);
}

// Arms the mask and starts an overlapped wait. A wait that completes at once yields its result
// directly. A pending one is waited on for at most kWaitLimitMs; on timeout it is cancelled and 0
// is returned. Otherwise its code is read from overlapped.Internal, and the events are returned
// only when that code is ERROR_SUCCESS.
uint32_t WaitForEvents(CommDevice& device, uint32_t mask)
{
    uint32_t error = 0;
    const std::unique_ptr<Event> done = Event::Create(error);
    OVERLAPPED overlapped;
    // The device signals completion through this Event, which is owned by done and so lives only
    // until this function returns.
    overlapped.hEvent = done.get();
    std::atomic<uint32_t> events {0};
    device.SetCommMask(mask);
    uint32_t result = device.WaitCommEvent(events, overlapped);
    if (result == ERROR_IO_PENDING) {
        if (WaitForEvent(*done, kWaitLimitMs) != 0) {
            device.CancelIo(overlapped);
            return 0;
        }
        result = overlapped.Internal.load();
    }
    // Runs on both the immediate and the pending path, before done is destroyed.
    SettleWait(device);
    return result == ERROR_SUCCESS ? events.load() : 0;
}

class Ser2NetPort : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(server.IsRunning()) << "ser2net did not start (scripts/setup.sh installs it)";
    }
    std::string PathUnderTest() const
    {
        // The parameter true selects the RFC 2217 path and false the raw TCP path of the same
        // ser2net server.
        return GetParam() ? server.Rfc2217Path() : server.RawTcpPath();
    }

    // pty is declared before server, so it is constructed first and its slave path exists when the
    // server is started with it.
    Pty pty;
    Ser2Net server {pty.SlavePath()};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Protocols, Ser2NetPort, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Rfc2217" : "RawTcp"; });

TEST_P(Ser2NetPort, CarriesEveryByteValueBothWays)
{
    const auto device = OpenOk(PathUnderTest());
    ASSERT_TRUE(device);
    // 0xFF is the Telnet command prefix byte, so it checks that a data byte of that value passes
    // through unaltered.
    const Bytes text {'h', 'i', 0xFF, '\r', '\n'};
    uint32_t count = 0;
    ASSERT_EQ(device->WriteFile(text.data(), uint32_t(text.size()), count, kWaitLimitMs), 0u);
    EXPECT_EQ(pty.Receive(text.size(), kWaitLimit), text);

    // 1 << 20 is 1,048,576 bytes. The write runs on its own thread with no timeout while this
    // thread drains the pty, so both proceed together.
    const Bytes outbound = RandomBytes(1 << 20);
    std::thread writer([&] {
        uint32_t written = 0;
        EXPECT_EQ(
            device->WriteFile(outbound.data(), uint32_t(outbound.size()), written, INFINITE), 0u);
    });
    const Bytes arrived = pty.Receive(outbound.size(), kWaitLimit);
    writer.join();
    EXPECT_TRUE(arrived == outbound) << arrived.size() << " of " << outbound.size() << " bytes";

    // The reversed copy sends the same byte values back in a different order.
    const Bytes inbound(outbound.rbegin(), outbound.rend());
    std::thread sender([&] { EXPECT_TRUE(pty.Send(inbound.data(), inbound.size())); });
    const Bytes received = ReadBytes(*device, inbound.size());
    sender.join();
    EXPECT_TRUE(received == inbound) << received.size() << " of " << inbound.size() << " bytes";
}

TEST_P(Ser2NetPort, SecondClientFindsThePortInUse)
{
    const auto first = OpenOk(PathUnderTest());
    ASSERT_TRUE(first);
    // While the first client holds the port, both protocols' paths to the same server port are
    // refused, whichever one the first client used.
    for (const std::string& path : {server.Rfc2217Path(), server.RawTcpPath()}) {
        uint32_t error = 0;
        EXPECT_FALSE(Open(path, error));
        EXPECT_EQ(error, ERROR_ACCESS_DENIED) << path;
        HolderSearch holders {SystemRoots {}};
        // A probe with a holder search reports the same refusal as an open.
        EXPECT_EQ(CommProbe(path, holders), ERROR_ACCESS_DENIED);
    }
}

TEST_P(Ser2NetPort, ServerGoneMakesTheDeviceGoneAndItOpensAgain)
{
    const auto device = OpenOk(PathUnderTest());
    ASSERT_TRUE(device);
    server.Stop();
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    // Waiting for events lets the device notice the closed connection; the loop ends on IsGone or
    // at the wait limit.
    while (!device->IsGone() && std::chrono::steady_clock::now() < end)
        WaitForEvents(*device, EV_RXCHAR);
    EXPECT_TRUE(device->IsGone());
    uint32_t count = 0;
    // Once gone, a write fails with ERROR_DEVICE_NOT_CONNECTED instead of waiting out its 100 ms
    // timeout.
    EXPECT_EQ(device->WriteFile("x", 1, count, 100), ERROR_DEVICE_NOT_CONNECTED);
    ASSERT_TRUE(server.Start());
    // After the server restarts, a fresh open of the same path succeeds.
    EXPECT_TRUE(OpenOk(PathUnderTest()));
}

TEST(Ser2NetRfc2217, LineSettingsReachTheDevice)
{
    Pty pty;
    Ser2Net server(pty.SlavePath());
    ASSERT_TRUE(server.IsRunning());
    const auto device = OpenOk(server.Rfc2217Path());
    ASSERT_TRUE(device);
    const struct
    {
        uint32_t rate;
        speed_t speed; // 0: a rate without a B constant
        uint8_t bits;
        uint8_t parity;
        uint8_t stopBits;
    } cases[] = {
        {115200, B115200, 7, EVENPARITY, TWOSTOPBITS},
        {1200, B1200, 8, ODDPARITY, ONESTOPBIT},
        {12345, 0, 6, NOPARITY, ONESTOPBIT},
        {57600, B57600, 8, MARKPARITY, ONESTOPBIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        DCB dcb;
        dcb.BaudRate = c.rate;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS);
        termios attributes {};
        ASSERT_EQ(::tcgetattr(pty.MasterFd(), &attributes), 0);
        // A speed of 0 marks a rate with no B constant, such as 12345, so the pty's speed is not
        // compared for it.
        if (c.speed != 0)
            EXPECT_EQ(cfgetospeed(&attributes), c.speed);
        // A pty keeps neither data bits nor parity: that the server confirmed them (the
        // setting succeeded) is what can be seen of them here.
        EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, c.stopBits == TWOSTOPBITS);
        DCB back;
        ASSERT_EQ(device->GetCommState(back), ERROR_SUCCESS);
        // The rate read back matches the one set, including the non-standard 12345.
        EXPECT_EQ(back.BaudRate, c.rate);
    }
    // What the server cannot do is refused like a local refusal.
    DCB odd;
    // One and a half stop bits with five data bits is a combination the server turns down.
    odd.StopBits = ONE5STOPBITS;
    odd.ByteSize = 5;
    EXPECT_EQ(device->SetCommState(odd), ERROR_INVALID_PARAMETER);
    // Over RFC 2217, break and purge requests succeed.
    EXPECT_EQ(device->SetCommBreak(), ERROR_SUCCESS);
    EXPECT_EQ(device->ClearCommBreak(), ERROR_SUCCESS);
    EXPECT_EQ(device->PurgeComm(PURGE_RXCLEAR | PURGE_TXCLEAR), ERROR_SUCCESS);
}

TEST(Ser2NetRawTcp, KeepsSettingsAndRefusesBreak)
{
    Pty pty;
    Ser2Net server(pty.SlavePath());
    ASSERT_TRUE(server.IsRunning());
    const auto device = OpenOk(server.RawTcpPath());
    ASSERT_TRUE(device);
    DCB dcb;
    dcb.BaudRate = 300;
    // Raw TCP has no control channel, yet the DCB is still accepted and read back unchanged.
    EXPECT_EQ(device->SetCommState(dcb), ERROR_SUCCESS);
    DCB back;
    ASSERT_EQ(device->GetCommState(back), ERROR_SUCCESS);
    EXPECT_EQ(back.BaudRate, 300u);
    // A break, in contrast, is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(device->SetCommBreak(), ERROR_INVALID_PARAMETER);
}

TEST(NetworkOpen, FailuresHaveTheirCodes)
{
    // A Silent server gives no answer, which the open reports as ERROR_TIMEOUT.
    FakeComPortServer silent(FakeComPortServer::Behaviour::Silent);
    const struct
    {
        std::string path;
        uint32_t error;
    } cases[] = {
        {"rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort()), ERROR_CONNECTION_REFUSED},
        {"tcp://127.0.0.1:" + std::to_string(FreeTcpPort()), ERROR_CONNECTION_REFUSED},
        {"rfc2217://no-such-host.invalid:2001", ERROR_FILE_NOT_FOUND},
        {"rfc2217://[::1", ERROR_FILE_NOT_FOUND},
        {silent.Path(), ERROR_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        uint32_t error = 0;
        EXPECT_FALSE(Open(c.path, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(FakeServer, ModemStateNotificationsBecomeLinesAndEvents)
{
    FakeComPortServer server;
    const auto device = OpenOk(server.Path());
    ASSERT_TRUE(device);
    const struct
    {
        uint8_t state;
        uint32_t status;
        uint32_t events;
    } steps[] = {
        {0x10 | 0x01, MS_CTS_ON, EV_CTS},
        {0x30 | 0x02, MS_CTS_ON | MS_DSR_ON, EV_DSR},
        {0xB0 | 0x08, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, EV_RLSD},
        {0xF0, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON | MS_RING_ON, EV_RING},
    };
    // All four line events are armed on every step, so the one event reported shows which line the
    // notification changed.
    const uint32_t mask = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.state));
        device->SetCommMask(mask);
        uint32_t error = 0;
        const std::unique_ptr<Event> done = Event::Create(error);
        OVERLAPPED overlapped;
        overlapped.hEvent = done.get();
        std::atomic<uint32_t> events {0};
        // The wait is started before the notification is sent, so the event cannot arrive
        // unobserved; if it already completed, there is nothing to wait for.
        const uint32_t started = device->WaitCommEvent(events, overlapped);
        server.NotifyModemState(step.state);
        if (started == ERROR_IO_PENDING)
            ASSERT_EQ(WaitForEvent(*done, kWaitLimitMs), 0u) << "no event came";
        // Settles before done and overlapped go out of scope at the end of the iteration.
        SettleWait(*device);
        // Only the line that turned on raises an event, while the modem status accumulates every
        // line that is on.
        EXPECT_EQ(events.load(), step.events);
        uint32_t status = 0;
        device->GetCommModemStatus(status);
        EXPECT_EQ(status, step.status);
    }
}

TEST(FakeServer, RefusedRateIsAnInvalidParameterAndTheServersRateStays)
{
    // The constructor's 250000 is a rate this server refuses.
    FakeComPortServer server(FakeComPortServer::Behaviour::Answering, 250000);
    const auto device = OpenOk(server.Path());
    ASSERT_TRUE(device);
    DCB dcb;
    dcb.BaudRate = 19200;
    ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS);
    dcb.BaudRate = 250000;
    EXPECT_EQ(device->SetCommState(dcb), ERROR_INVALID_PARAMETER);
    DCB back;
    ASSERT_EQ(device->GetCommState(back), ERROR_SUCCESS);
    // After the refusal the device still reports 19200, the last rate the server accepted.
    EXPECT_EQ(back.BaudRate, 19200u);
}

TEST(FakeServer, OnlyChangedSettingsAreAskedAgain)
{
    FakeComPortServer server;
    const auto device = OpenOk(server.Path());
    ASSERT_TRUE(device);
    DCB dcb;
    dcb.BaudRate = 38400;
    ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS); // all: flow, DTR and RTS controls
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS); // DTR only
    ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS); // nothing
    dcb.BaudRate = 4800;
    ASSERT_EQ(device->SetCommState(dcb), ERROR_SUCCESS); // the rate only
    // The server answered the last rate request after it had taken every request before it.
    EXPECT_EQ(server.RequestCount(comport::kSetBaudRate), 3u); // the open's question, two rates
    // Data size is asked only once, by the first SetCommState. It is unchanged after that, and the
    // open does not ask for it.
    EXPECT_EQ(server.RequestCount(comport::kSetDataSize), 1u);
    // Four control requests: three from the first SetCommState (flow, DTR and RTS) and one from
    // the DTR change. The unchanged and rate-only calls add none.
    EXPECT_EQ(server.RequestCount(comport::kSetControl), 4u);
}

TEST(FakeServer, EndlessSubnegotiationIsDroppedAndDataFlowsAfterIt)
{
    FakeComPortServer server;
    const auto device = OpenOk(server.Path());
    ASSERT_TRUE(device);
    // IAC SB COM-PORT opens a subnegotiation, which 8 << 20, that is 8,388,608, bytes of 0x42 fill
    // without an end.
    Bytes flood {telnet::kIac, telnet::kSb, telnet::kOptionComPort};
    flood.insert(flood.end(), 8 << 20, 0x42);
    server.SendRaw(flood);
    // IAC SE closes the subnegotiation, so only 'o' and 'k' are data.
    server.SendRaw({telnet::kIac, telnet::kSe, 'o', 'k'});
    EXPECT_EQ(ReadBytes(*device, 2), (Bytes {'o', 'k'}));
}

TEST(FakeServer, ProbeOfAPortThisProcessHoldsLeavesTheServerAlone)
{
    FakeComPortServer server;
    auto device = OpenOk(server.Path());
    ASSERT_TRUE(device);
    HolderSearch holders {SystemRoots {}};
    // A port this process holds is refused from the local state without a new connection.
    EXPECT_EQ(CommProbe(server.Path(), holders), ERROR_ACCESS_DENIED);
    // The single baud-rate request is the one the open made, so the probe sent none.
    EXPECT_EQ(server.RequestCount(comport::kSetBaudRate), 1u) << "the probe reached the server";
    device.reset();
    // After the device is released, the probe connects and finds the port free.
    EXPECT_EQ(CommProbe(server.Path(), holders), ERROR_SUCCESS) << "once closed, it is probed";
}
