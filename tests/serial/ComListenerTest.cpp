#include "serial/SerialWnd.h"
#include "serial/platform/Event.h"
#include "serial/platform/VirtualDevice.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kMessage = 0xC123;
constexpr int32_t kUserValue = 77;

// A listener port that watches its listener's waits. Once the listener has started a wait and
// its event is not set, the listener sleeps until something new happens: everything that was
// raised before has been posted by then (or found nothing to post).
class CountingPort : public CSerialWnd
{
public:
    // Stops the listener before the members that it uses go.
    ~CountingPort() override { Close(); }

    uint32_t WaitForEvent(OVERLAPPED* overlapped, uint32_t timeoutMs) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waitingOn_ = nullptr;
        }
        const uint32_t result = CSerialWnd::WaitForEvent(overlapped, timeoutMs);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++waits_;
            waitingOn_ = overlapped ? overlapped->hEvent : nullptr;
        }
        changed_.notify_all();
        return result;
    }

    // Waits until the listener sleeps, as above; false on time-out.
    bool WaitUntilAsleep()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(
            lock, kWaitLimit, [&] { return waitingOn_ != nullptr && !waitingOn_->IsSet(); });
    }

    // How many waits the listener has started: each one is a wake-up of its thread.
    int Waits() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waits_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int waits_ = 0;
    Event* waitingOn_ = nullptr; // the event of the listener's last wait once the call returned
};

class NullModemListener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        far = VirtualNullModem::Create(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(far);
        ASSERT_EQ(port.OpenWithWindow(far->Path(), &recorder, kMessage, kUserValue, 2048, 2048),
            ERROR_SUCCESS);
    }

    // Waits for the next notification after those seen so far and returns it.
    PostRecorder::Message Next()
    {
        const size_t seen = taken++;
        EXPECT_TRUE(recorder.WaitForCount(seen + 1));
        const auto messages = recorder.Messages();
        return seen < messages.size() ? messages[seen] : PostRecorder::Message {0, 0, 0};
    }

    std::unique_ptr<VirtualNullModem> far;
    PostRecorder recorder;
    CountingPort port;
    size_t taken = 0;
};

TEST_F(NullModemListener, ReceivedByteGivesOneNotificationWithTheUserValue)
{
    far->Send("A");
    const PostRecorder::Message m = Next();
    EXPECT_EQ(m.message, kMessage);
    EXPECT_EQ(m.Events(), EV_RXCHAR);
    EXPECT_EQ(m.Errors(), 0u);
    EXPECT_EQ(m.lParam, kUserValue);
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST_F(NullModemListener, ModemLineChangesAreReported)
{
    ASSERT_EQ(port.SetEventMask(EV_CTS | EV_DSR | EV_RLSD | EV_RING), ERROR_SUCCESS);
    const struct
    {
        const char* name;
        void (VirtualNullModem::*set)(bool);
        uint32_t event;
    } cases[]
        = {{"CTS", &VirtualNullModem::SetCts, EV_CTS}, {"DSR", &VirtualNullModem::SetDsr, EV_DSR},
            {"CD", &VirtualNullModem::SetCd, EV_RLSD}, {"RI", &VirtualNullModem::SetRing, EV_RING}};
    for (const auto& c : cases) {
        ((*far).*c.set)(true);
        EXPECT_EQ(Next().Events(), c.event) << c.name << " on";
        ((*far).*c.set)(false);
        // A ring is reported when it starts; the other lines on every change.
        if (c.event != EV_RING) {
            EXPECT_EQ(Next().Events(), c.event) << c.name << " off";
        }
    }
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(recorder.Count(), taken);
}

TEST_F(NullModemListener, BreakAndLineErrorsCarryTheirFlags)
{
    far->SendBreak();
    const PostRecorder::Message brk = Next();
    EXPECT_EQ(brk.Events(), EV_BREAK);
    EXPECT_EQ(brk.Errors(), CE_BREAK);
    for (uint32_t error : {CE_RXPARITY, CE_FRAME, CE_OVERRUN}) {
        far->InjectErrors(error);
        const PostRecorder::Message m = Next();
        EXPECT_EQ(m.Events(), EV_ERR) << error;
        EXPECT_EQ(m.Errors(), error);
    }
}

TEST_F(NullModemListener, ErrorsOutsideTheMaskTravelWithTheNextEvent)
{
    ASSERT_EQ(port.SetEventMask(EV_RXCHAR), ERROR_SUCCESS);
    far->InjectErrors(CE_FRAME);
    far->Send("z");
    const PostRecorder::Message m = Next();
    EXPECT_EQ(m.Events(), EV_RXCHAR);
    EXPECT_EQ(m.Errors(), CE_FRAME);
}

TEST_F(NullModemListener, EventCharacterAndTransmitEmpty)
{
    ASSERT_EQ(port.SetEventChar('\r', true), ERROR_SUCCESS);
    ASSERT_EQ(port.SetEventMask(EV_RXFLAG | EV_TXEMPTY), ERROR_SUCCESS);
    far->Send("no flag");
    far->Send("line\r");
    EXPECT_EQ(Next().Events(), EV_RXFLAG);
    ASSERT_EQ(port.WriteText("out", nullptr, nullptr, 100), ERROR_SUCCESS);
    EXPECT_EQ(Next().Events(), EV_TXEMPTY);
}

TEST_F(NullModemListener, MaskChangeWhileWaitingPostsNothingForThatWait)
{
    ASSERT_TRUE(port.WaitUntilAsleep()); // the listener's wait is pending now
    const int waits = port.Waits();
    ASSERT_EQ(port.SetEventMask(EV_CTS), ERROR_SUCCESS);
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(port.Waits(), waits + 1) << "the mask change ends the wait once";
    EXPECT_EQ(recorder.Count(), 0u);
    far->Send("ignored: not in the mask");
    far->SetCts(true);
    EXPECT_EQ(Next().Events(), EV_CTS);
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(recorder.Count(), 1u);
}

// The driver reads from the moment the device is open, before any mask is set: bytes that came
// while the mask did not ask for them are told as soon as it does.
TEST_F(NullModemListener, BytesThatCameBeforeTheMaskAskedForThemAreNotified)
{
    ASSERT_EQ(port.SetEventMask(0), ERROR_SUCCESS);
    ASSERT_TRUE(port.WaitUntilAsleep());
    far->Send("early");
    ASSERT_EQ(port.SetEventMask(EV_RXCHAR), ERROR_SUCCESS);
    EXPECT_EQ(Next().Events(), EV_RXCHAR);
    char buffer[8];
    uint32_t count = 0;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer, count), "early");
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(recorder.Count(), 1u);
}

// A far end that speaks first: its bytes wait in the device when the port opens, and the driver
// may take them before the open has set the mask. Each open must still be told of them.
TEST(ComListener, BytesWaitingWhenThePortOpensAreNotified)
{
    for (int open = 0; open < 50; ++open) {
        Pty pty;
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(pty.Send("early\n"));
        PostRecorder recorder;
        CSerialWnd port;
        ASSERT_EQ(port.OpenWithWindow(pty.SlavePath(), &recorder, kMessage, 0, 2048, 2048),
            ERROR_SUCCESS);
        ASSERT_TRUE(recorder.WaitForEvents(EV_RXCHAR)) << "open " << open;
    }
}

TEST(ComListener, ListenerNeverOverwritesTheLastErrorOfTheUserInterfaceThread)
{
    auto far = VirtualNullModem::Create("last-error");
    PostRecorder recorder;
    CountingPort port;
    ASSERT_EQ(port.OpenWithWindow(far->Path(), &recorder, kMessage, 0, 2048, 2048), ERROR_SUCCESS);
    EXPECT_EQ(port.SetHandshaking(7), E_INVALIDARG);
    far->Send("x");
    ASSERT_TRUE(recorder.WaitForCount(1));
    // Asleep again, the listener has read the line errors and started its next wait.
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(port.LastError(), E_INVALIDARG);
}

TEST_F(NullModemListener, DefaultMessageIdWhenZeroIsGiven)
{
    port.Close();
    SetDefaultComMessage(0xC0DE);
    ASSERT_EQ(port.OpenWithHandle(far->Path(), &recorder, 0, 0, 2048, 2048), ERROR_SUCCESS);
    far->Send("x");
    EXPECT_EQ(Next().message, 0xC0DEu);
}

TEST_F(NullModemListener, CloseEndsTheThreadAndClosingTwiceIsHarmless)
{
    const size_t threads = ThreadCount();
    EXPECT_EQ(port.Close(), ERROR_SUCCESS);
    EXPECT_EQ(ThreadCount(), threads - 1);
    EXPECT_FALSE(far->IsPortOpen());
    EXPECT_EQ(port.Close(), ERROR_SUCCESS);
    EXPECT_EQ(port.LastError(), ERROR_SUCCESS);
    far->Send("after close"); // no listener is left to post it
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(NullModemListener, SecondOpenKeepsTheListenerAndFailedOpenLeavesNothing)
{
    EXPECT_EQ(port.OpenWithWindow(far->Path(), &recorder, kMessage, 0, 2048, 2048),
        ERROR_ALREADY_INITIALIZED);
    far->Send("still listening");
    EXPECT_EQ(Next().lParam, kUserValue);

    const size_t threads = ThreadCount();
    const size_t fds = OpenFdCount();
    CSerialWnd other;
    EXPECT_EQ(
        other.OpenWithWindow(far->Path(), &recorder, kMessage, 0, 2048, 2048), ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        other.OpenWithWindow("/dev/ravelin-none", nullptr, 0, 0, 2048, 2048), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(OpenFdCount(), fds);
}

TEST_F(NullModemListener, HangUpIsReportedOnceAsLostCarrier)
{
    ASSERT_EQ(port.SetEventMask(0x00F9), ERROR_SUCCESS);
    far->HangUp();
    EXPECT_EQ(Next().Events(), EV_RLSD);
    // The wait after the notification fails: the listener then sleeps until it is stopped.
    ASSERT_TRUE(port.WaitUntilAsleep());
    EXPECT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(port.Close(), ERROR_SUCCESS);
}

class PtyListener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_EQ(port.OpenWithWindow(pty.SlavePath(), &recorder, kMessage, kUserValue, 2048, 2048),
            ERROR_SUCCESS);
    }

    Pty pty;
    PostRecorder recorder;
    CountingPort port;
};

TEST_F(PtyListener, ByteArrivingGivesOneNotification)
{
    ASSERT_TRUE(pty.Send("A"));
    ASSERT_TRUE(recorder.WaitForCount(1));
    ASSERT_TRUE(port.WaitUntilAsleep());
    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kMessage);
    EXPECT_EQ(messages[0].Events(), EV_RXCHAR);
    EXPECT_EQ(messages[0].lParam, kUserValue);
}

TEST_F(PtyListener, TransmitEmptyFollowsAWrite)
{
    ASSERT_EQ(port.SetEventMask(EV_TXEMPTY), ERROR_SUCCESS);
    ASSERT_EQ(port.WriteText("out", nullptr, nullptr, 1000), ERROR_SUCCESS);
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.Messages()[0].Events(), EV_TXEMPTY);
    EXPECT_EQ(pty.Receive(3, kWaitLimit).size(), 3u);
}

// The listener's wake-ups are counted over a stretch of time in which nothing happens: none may
// come, however fast or slow the machine. What the port costs in CPU time, the driver's thread
// included, is a figure of bench_serial.
TEST_F(PtyListener, IdlePortAndHungUpPortLeaveTheListenerAsleep)
{
    ASSERT_EQ(port.SetEventMask(0x00F9), ERROR_SUCCESS);
    ASSERT_TRUE(port.WaitUntilAsleep());
    const int idle = port.Waits();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(port.Waits(), idle);

    pty.CloseMaster();
    ASSERT_TRUE(recorder.WaitForEvents(EV_RLSD));
    ASSERT_TRUE(port.WaitUntilAsleep());
    const int gone = port.Waits();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(port.Waits(), gone);
    EXPECT_EQ(recorder.Count(), 1u);
    char buffer[8];
    uint32_t count = 0;
    EXPECT_EQ(
        port.Read(buffer, sizeof buffer, &count, nullptr, INFINITE), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(port.Close(), ERROR_SUCCESS);
}

TEST_F(PtyListener, BurstIsReadBackWholeByAReaderThatDrainsAfterEachNotification)
{
    std::vector<uint8_t> sent(1 << 20);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    std::thread writer([&] { pty.Send(sent.data(), sent.size()); });

    // As the window's handler does: after each notification read chunks of 100 until a short one.
    std::vector<uint8_t> received;
    size_t seen = 0;
    while (received.size() < sent.size() && recorder.WaitForCount(seen + 1)) {
        seen = recorder.Count();
        uint8_t chunk[100];
        uint32_t count = 0;
        do {
            port.Read(chunk, sizeof chunk, &count, nullptr, INFINITE);
            received.insert(received.end(), chunk, chunk + count);
        } while (count == sizeof chunk);
    }
    writer.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(ComListener, OpenAndClose1000TimesLeaksNothing)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    auto far = VirtualNullModem::Create("open-close");
    PostRecorder recorder;
    // The first open sets up the process-wide device map, which keeps a watcher fd for good.
    CSerialWnd().OpenWithWindow(far->Path(), &recorder, kMessage, 0, 2048, 2048);
    const size_t fds = OpenFdCount();
    const size_t threads = ThreadCount();
    for (int i = 0; i < 1000; ++i) {
        CSerialWnd port;
        const std::string& path = (i % 2) ? pty.SlavePath() : far->Path();
        ASSERT_EQ(port.OpenWithWindow(path, &recorder, kMessage, 0, 2048, 2048), ERROR_SUCCESS);
        if (i % 3 == 0)
            port.Close();
    }
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_EQ(ThreadCount(), threads);
}

} // namespace
