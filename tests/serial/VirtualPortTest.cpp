/*
 * Drives CComPort against a VirtualNullModem whose far end the test can both read and drive. The
 * test reads its DTR, RTS and break state and the bytes the port wrote, and sets the CTS, DSR,
 * carrier and ring lines and the bytes it sends back. Each fixture test creates a null modem named
 * after the running test and opens the port on its path before the body runs. The last test uses
 * the loopback device instead. Return codes, LastError and far-end state are checked together,
 * since some calls report failure only through LastError.
 */
#include "serial/ComPort.h"
#include "serial/platform/VirtualDevice.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

class NullModemPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Naming the device after the current test gives every test its own device; a failed
        // ASSERT here ends the test before its body runs.
        far = VirtualNullModem::Create(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(far);
        ASSERT_EQ(port.Open(far->Path(), 2048, 2048), ERROR_SUCCESS);
    }

    std::unique_ptr<VirtualNullModem> far;
    CComPort port;
};

TEST_F(NullModemPort, LineSettingsStickAndParityReadsZeroWhenOff)
{
    // The arguments are baud rate, data bits, parity and stop bits, in the order the getters read
    // them back; the last call shows parity reading 0 again after a nonzero setting.
    ASSERT_EQ(port.SetLineParameters(19200, 7, 2, 0), ERROR_SUCCESS);
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(port.GetDataBits(), 7);
    EXPECT_EQ(port.GetParity(), 2);
    ASSERT_EQ(port.SetLineParameters(19200, 5, 4, 1), ERROR_SUCCESS);
    EXPECT_EQ(port.GetParity(), 4);
    EXPECT_EQ(port.GetStopBits(), 1);
    ASSERT_EQ(port.SetLineParameters(19200, 8, 0, 0), ERROR_SUCCESS);
    EXPECT_EQ(port.GetParity(), 0);
}

TEST_F(NullModemPort, HandshakingModesSetAndReadBack)
{
    // After open: handshaking off, DTR and RTS low.
    EXPECT_FALSE(far->Dtr());
    EXPECT_FALSE(far->Rts());
    const struct
    {
        int32_t mode;
        bool dtr, rts;
    } cases[] = {{1, true, true}, {2, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(port.SetHandshaking(c.mode), ERROR_SUCCESS) << c.mode;
        EXPECT_EQ(port.GetHandshaking(), c.mode);
        EXPECT_EQ(far->Dtr(), c.dtr) << c.mode;
        EXPECT_EQ(far->Rts(), c.rts) << c.mode;
    }
    ASSERT_EQ(port.SetHandshaking(2), ERROR_SUCCESS);
    ASSERT_EQ(port.SetLineParameters(57600, 8, 0, 0), ERROR_SUCCESS);
    // Out-of-range modes return E_INVALIDARG, also kept in LastError, and change neither the
    // handshaking mode nor the baud rate set before.
    for (int32_t bad : {3, -1}) {
        EXPECT_EQ(port.SetHandshaking(bad), E_INVALIDARG);
        EXPECT_EQ(port.LastError(), E_INVALIDARG);
        EXPECT_EQ(port.GetHandshaking(), 2);
        EXPECT_EQ(port.GetBaudRate(), 57600);
    }
    // Read modes 2 and -1 are refused as well; mode 1 is accepted further on.
    for (int32_t bad : {2, -1})
        EXPECT_EQ(port.SetReadMode(bad), E_INVALIDARG);
}

TEST_F(NullModemPort, DtrAndRtsFollowTheirControlValues)
{
    EXPECT_EQ(port.SetDtrControl(1), ERROR_SUCCESS);
    EXPECT_TRUE(far->Dtr());
    EXPECT_EQ(port.SetRtsControl(1), ERROR_SUCCESS);
    EXPECT_TRUE(far->Rts());
    EXPECT_EQ(port.SetDtrControl(0), ERROR_SUCCESS);
    EXPECT_FALSE(far->Dtr());
    // Dropping DTR leaves RTS high, because each line follows only its own control value.
    EXPECT_TRUE(far->Rts());
}

TEST_F(NullModemPort, ModemStatusShowsTheFarEndsLines)
{
    EXPECT_FALSE(port.IsCtsOn() || port.IsDsrOn() || port.IsRlsdOn() || port.IsRingOn());
    far->SetCts(true);
    EXPECT_TRUE(port.IsCtsOn());
    far->SetDsr(true);
    far->SetCd(true);
    far->SetRing(true);
    EXPECT_TRUE(port.IsDsrOn() && port.IsRlsdOn() && port.IsRingOn());
    far->SetCts(false);
    EXPECT_FALSE(port.IsCtsOn());
    // Reading the status lines leaves LastError at success.
    EXPECT_EQ(port.LastError(), ERROR_SUCCESS);
}

TEST_F(NullModemPort, SendBreakHoldsTheLineForASecond)
{
    EXPECT_EQ(far->LastBreak(), 0ms);
    // SendBreak returns only after the break is over, at least a second after it started.
    EXPECT_EQ(port.SendBreak(), 0u);
    EXPECT_FALSE(far->InBreak());
    EXPECT_GE(far->LastBreak(), 1000ms);

    CComPort closed;
    // A closed port also returns 0, so the failure shows only in LastError.
    EXPECT_EQ(closed.SendBreak(), 0u);
    EXPECT_EQ(closed.LastError(), ERROR_INVALID_HANDLE);
}

TEST_F(NullModemPort, PurgeDiscardsWhatWaits)
{
    far->Send("waiting");
    EXPECT_EQ(port.Purge(), ERROR_SUCCESS);
    char buffer[16];
    // count starts at 1 so the check proves Read set it to 0; after the purge, Read returns at
    // once with nothing even with an INFINITE time-out.
    uint32_t count = 1;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(count, 0u);
}

TEST_F(NullModemPort, BlockingReadWaitsForTheWholeCountAndTakesNothingOnTimeout)
{
    ASSERT_EQ(port.SetReadMode(1), ERROR_SUCCESS);
    far->Send("abc");
    char buffer[8];
    // Read mode 1 waits for the full count. Three of five bytes after 50 ms give ERROR_TIMEOUT and
    // count 0, while the three stay queued for the next read.
    uint32_t count = 9;
    EXPECT_EQ(port.Read(buffer, 5, &count, nullptr, 50), ERROR_TIMEOUT);
    EXPECT_EQ(count, 0u);
    // Nothing was lost by the time-out: the late bytes complete the read. They come from another
    // thread while the read waits or just before it starts; either way the read takes them.
    auto late = std::async(std::launch::async, [&] { far->Send("de"); });
    EXPECT_EQ(port.Read(buffer, 5, &count, nullptr, kWaitLimitMs), ERROR_SUCCESS);
    late.get();
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
}

TEST_F(NullModemPort, WriteWaitsForCtsUnderHardwareHandshake)
{
    ASSERT_EQ(port.SetHandshaking(1), ERROR_SUCCESS);
    uint32_t count = 5;
    // Under mode 1 nothing is sent while the far end holds CTS low; the write times out with count
    // 0, and the far end receives no bytes.
    EXPECT_EQ(port.Write("ab", 2, &count, nullptr, 50), ERROR_TIMEOUT);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(far->TakeBytes().empty());
    far->SetCts(true);
    EXPECT_EQ(port.Write("ab", 2, &count, nullptr, 50), ERROR_SUCCESS);
    EXPECT_EQ(count, 2u);
    const std::vector<uint8_t> sent {'a', 'b'};
    EXPECT_EQ(far->TakeBytes(), sent);
}

TEST_F(NullModemPort, WaitForEventOnTheInternalRecord)
{
    ASSERT_EQ(port.SetEventMask(EV_RXCHAR | EV_CTS), ERROR_SUCCESS);
    EXPECT_EQ(port.WaitForEvent(nullptr, 30), ERROR_TIMEOUT);
    // After a timed-out wait, TakeEventMask gives all ones rather than 0.
    EXPECT_EQ(port.TakeEventMask(), 0xFFFFFFFFu);
    // From another thread, while the wait goes on or just before it starts.
    auto later = std::async(std::launch::async, [&] { far->SetCts(true); });
    EXPECT_EQ(port.WaitForEvent(nullptr, kWaitLimitMs), ERROR_SUCCESS);
    later.get();
    EXPECT_EQ(port.TakeEventMask(), EV_CTS);
    // An event that came before the wait ends it at once.
    far->Send("x");
    // A time-out of 0 still succeeds because the EV_RXCHAR from the Send is already recorded; the
    // mask holds only that event, as the EV_CTS was taken above.
    EXPECT_EQ(port.WaitForEvent(nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(port.TakeEventMask(), EV_RXCHAR);
}

TEST_F(NullModemPort, EventCharacterCanJoinTheMask)
{
    ASSERT_EQ(port.SetEventChar('\r', false), ERROR_SUCCESS);
    EXPECT_EQ(port.GetEventChar(), '\r');
    // With false the character is stored but the mask gets no EV_RXFLAG; with true EV_RXFLAG joins
    // it.
    EXPECT_EQ(port.GetEventMask(), 0x00C1u);
    ASSERT_EQ(port.SetEventChar('\n', true), ERROR_SUCCESS);
    EXPECT_EQ(port.GetEventMask(), 0x00C1u | EV_RXFLAG);
}

TEST_F(NullModemPort, HangUpFailsLaterOperationsAfterTheDataIsRead)
{
    far->Send("tail");
    far->HangUp();
    char buffer[8];
    uint32_t count = 0;
    // Bytes sent before the hang-up are still delivered. Only the read after them fails with
    // ERROR_DEVICE_NOT_CONNECTED, as does the write, and GetBaudRate then gives -1. Close still
    // succeeds, and the far end sees the port closed.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(
        port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(port.Write("a", 1, &count, nullptr, 100), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(port.GetBaudRate(), -1);
    EXPECT_EQ(port.Close(), ERROR_SUCCESS);
    EXPECT_FALSE(far->IsPortOpen());
}

TEST(LoopbackPlug, SendsBackDataLinesAndBreak)
{
    CComPort port;
    // The loopback device takes one opener: a second Open gets ERROR_ACCESS_DENIED, and Probe
    // reports InUse until Close.
    ASSERT_EQ(port.Open("loopback", 2048, 2048), ERROR_SUCCESS);
    CComPort second;
    EXPECT_EQ(second.Open("loopback", 2048, 2048), ERROR_ACCESS_DENIED);
    EXPECT_EQ(second.Probe("loopback"), ProbeResult::InUse);

    ASSERT_EQ(port.WriteText("ping", nullptr, nullptr, 100), ERROR_SUCCESS);
    char buffer[8];
    uint32_t count = 0;
    ASSERT_EQ(port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer, count), "ping");

    EXPECT_FALSE(port.IsCtsOn() || port.IsDsrOn() || port.IsRlsdOn());
    // RTS comes back as CTS, and DTR as both DSR and carrier detect.
    port.SetRtsControl(1);
    EXPECT_TRUE(port.IsCtsOn());
    EXPECT_FALSE(port.IsDsrOn());
    port.SetDtrControl(1);
    EXPECT_TRUE(port.IsDsrOn() && port.IsRlsdOn());

    ASSERT_EQ(port.SetEventMask(EV_BREAK), ERROR_SUCCESS);
    // SendBreak holds its caller for the whole break, so it runs on another thread while this one
    // waits for EV_BREAK.
    std::thread breaker([&] { port.SendBreak(); });
    EXPECT_EQ(port.WaitForEvent(nullptr, kWaitLimitMs), ERROR_SUCCESS);
    breaker.join();
    EXPECT_EQ(port.TakeEventMask(), EV_BREAK);

    port.Close();
    EXPECT_EQ(second.Probe("loopback"), ProbeResult::Free);
}

} // namespace
