#include "session/TransmitEngine.h"

#include "commands/CommandFile.h"
#include "serial/ComPort.h"
#include "serial/platform/VirtualDevice.h"
#include "session/AnswerEngine.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/ReceiveTap.h"
#include "session/TerminationSignal.h"
#include "settings/TerminalOptions.h"
#include "tests/support/CommandFileFakes.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = TransferTimer::Clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

Command MakeCommand(const std::vector<CommandToken>& tokens, uint32_t repeat = 0)
{
    Command command;
    std::copy(tokens.begin(), tokens.end(), command.tokens.begin());
    command.count = static_cast<int32_t>(tokens.size());
    command.repeat = repeat;
    return command;
}

// A clock that moves only when the engine waits (or a test moves it), by exactly the wait and
// lateWakeUp, and records the waits.
class FakeTimer : public TransferTimer
{
public:
    Clock::time_point Now() override { return now; }
    void Wait(milliseconds delay) override
    {
        waits.push_back(delay);
        now += delay + lateWakeUp;
    }
    void WaitUntil(Clock::time_point deadline) override
    {
        if (deadline <= now)
            return;
        waits.push_back(std::chrono::ceil<milliseconds>(deadline - now));
        now = deadline + lateWakeUp;
    }

    Clock::time_point now {};
    Clock::duration lateWakeUp {};
    std::vector<milliseconds> waits;
};

// The port, the display, the counter display and the command list box as the engine sees them,
// recording what the engine does; with the counters, the timing reference, the commands and a
// message sink, the whole of what the engine works with. Bytes go to a real port when one is
// given, else into `written`, or fail with `writeError`.
class FakeHost : public TransmitPort,
                 public DisplaySink,
                 public CounterDisplay,
                 public CommandSelection
{
public:
    TransmitTarget Target()
    {
        return {*this, *this, timing, counters, *this, set, *this, messages};
    }

    uint32_t WriteByte(uint8_t byte, uint32_t timeoutMs) override
    {
        ++writes;
        if (onWrite)
            onWrite(writes);
        if (port) {
            port->Write(&byte, 1, nullptr, nullptr, timeoutMs);
            return port->LastError();
        }
        if (writeError == 0)
            written.push_back(byte);
        return writeError;
    }
    void SendBreak() override { ++breaks; }
    const char* ErrorText(uint32_t) const override { return ""; }

    void Append(const char* text, COLORREF color) override { appended.emplace_back(text, color); }
    void AppendLineFeed() override { appended.emplace_back("\n", kNoColor); }
    // The port's errors are kept as their codes, other status lines as they are.
    void AppendStatus(const char* text) override
    {
        unsigned code = 0;
        if (std::sscanf(text, "Serial port error %u", &code) == 1)
            errors.push_back(code);
        else
            statuses.emplace_back(text);
    }
    bool IsPaused() const override { return false; }
    void AppendReceived(const char*, COLORREF) override { }
    void FeedTerminal(const char*, std::size_t) override { }
    void ReceptionEnded() override { }

    void ShowCounters() override { shownTx.push_back(counters.tx); }

    int LineCount() const override { return set.commands.Count(); }
    int Selected() const override { return selected; }
    void Select(int index) override { selected = index; }

    // The colour of a line feed, which has none.
    static constexpr COLORREF kNoColor = 0xFFFFFFFF;

    CComPort* port = nullptr;
    uint32_t writeError = 0;
    std::function<void(int)> onWrite; // called before each write with its number, from 1
    int writes = 0;
    CommandSet set;
    int selected = -1;

    Bytes written;
    std::vector<std::pair<std::string, COLORREF>> appended;
    std::vector<uint32_t> errors; // the codes of the port error reports
    std::vector<std::string> statuses; // the other status lines
    std::vector<uint32_t> shownTx;
    ByteCounters counters;
    ElapsedTime timing;
    MessageSinkRecorder messages;
    int breaks = 0;
};

using Messages = std::vector<std::string>;

class TransmitEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.hexMode = 1;
        options.showRxTx = 1;
        options.showTxData = 1;
        options.measureDelays = MeasureDelays::Off;
    }

    void SetTerminator(const std::vector<CommandToken>& tokens)
    {
        host.set.terminator = MakeCommand(tokens);
    }
    void AddCommand(const std::vector<CommandToken>& tokens, uint32_t repeat = 0)
    {
        host.set.commands.Append(MakeCommand(tokens, repeat));
    }

    TerminalOptions options;
    FakeTimer timer;
    FakeHost host;
    TransmitEngine engine {host.Target(), options, timer};
};

TEST_F(TransmitEngineTest, SendsTokensWithTerminatorEchoLabelAndCount)
{
    struct Case
    {
        uint8_t hexMode;
        const char* echo;
    };
    for (const Case c : {Case {1, "41 42 43 0D 0A\n"}, Case {0, "ABC..\n"}}) {
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options);
        fresh.set.terminator = MakeCommand({0x0D, 0x0A});
        options.hexMode = c.hexMode;
        const CommandToken data[] = {0x41, 0x42, 0x43};
        EXPECT_EQ(sender.SendTokens(data, 3), 0u);
        EXPECT_EQ(fresh.written, (Bytes {0x41, 0x42, 0x43, 0x0D, 0x0A}));
        using Appended = std::vector<std::pair<std::string, COLORREF>>;
        EXPECT_EQ(fresh.appended, (Appended {{"TX: ", kLabelColor}, {c.echo, kTransmittedColor}}));
        EXPECT_EQ(fresh.shownTx, std::vector<uint32_t> {5});
    }
}

TEST_F(TransmitEngineTest, WithoutLabelsOnlyTheEchoIsShown)
{
    options.showRxTx = 0;
    const CommandToken data[] = {0x41};
    engine.SendTokens(data, 1);
    ASSERT_EQ(host.appended.size(), 1u);
    EXPECT_EQ(host.appended[0].first, "41\n");
}

TEST_F(TransmitEngineTest, BlockMarksPausesAndCharacterDelaysWaitTheirTime)
{
    // 01 . P200 02 with a block delay of 50: 50 at the mark, 200 of pause, 50 after the end.
    // "From Tx" stamps see the send from its first byte to the end of its pause: what came while
    // it ran measures from its start, what came after it from its end.
    options.measureDelays = MeasureDelays::FromTx;
    host.set.blockDelay = 50;
    const CommandToken data[] = {0x01, kBlockMark, PauseToken(200), 0x02};
    const Clock::time_point start = timer.now;
    EXPECT_EQ(engine.SendTokens(data, 4), 0u);
    EXPECT_EQ(timer.waits, (std::vector<milliseconds> {50ms, 200ms, 50ms}));
    EXPECT_EQ(host.written, (Bytes {0x01, 0x02}));
    EXPECT_EQ(host.counters.tx, 4u);
    EXPECT_EQ(host.timing.Text(MeasureDelays::FromTx, start + 100ms), " [0.100000]\n");
    EXPECT_EQ(host.timing.Text(MeasureDelays::FromTx, start + 1250ms), " [1.000000]\n");

    // The character delay follows each byte; a block delay of 0 waits nothing.
    timer.waits.clear();
    host.set.blockDelay = 0;
    host.set.charDelay = 40;
    engine.SendTokens(data, 1);
    engine.SendTokens(data, 1);
    EXPECT_EQ(timer.waits, (std::vector<milliseconds> {40ms, 40ms}));
}

// Each byte goes out its character delay after the previous byte was due, however long a write
// takes and however late a wait wakes up, so that these do not add up over a command; a write
// that takes longer than the delay gets the whole delay after it.
TEST_F(TransmitEngineTest, CharacterDelaysKeepToDeadlines)
{
    using std::chrono::microseconds;
    struct Case
    {
        const char* name;
        microseconds write; // how long each write takes
        microseconds late; // how late each wait wakes up
        std::vector<int64_t> writesAtUs; // when each write starts, from the first
    };
    const Case cases[] = {
        {"quick writes, on time", 0us, 0us, {0, 1000, 2000, 3000}},
        {"slow writes, late wake-ups", 200us, 100us, {0, 1100, 2100, 3100}},
        {"a write longer than the delay", 2500us, 0us, {0, 3500, 7000, 10500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimer clock;
        clock.lateWakeUp = c.late;
        FakeHost fresh;
        fresh.set.charDelay = 1;
        std::vector<int64_t> writesAtUs;
        const Clock::time_point start = clock.now;
        fresh.onWrite = [&](int) {
            writesAtUs.push_back(
                std::chrono::duration_cast<microseconds>(clock.now - start).count());
            clock.now += c.write;
        };
        TransmitEngine sender(fresh.Target(), options, clock);
        const CommandToken data[] = {0x01, 0x02, 0x03, 0x04};
        EXPECT_EQ(sender.SendTokens(data, 4), 0u);
        EXPECT_EQ(writesAtUs, c.writesAtUs);
    }
}

TEST_F(TransmitEngineTest, NegativeDelaysWaitNothing)
{
    host.set.blockDelay = static_cast<uint32_t>(-1000);
    host.set.charDelay = static_cast<uint32_t>(-1000);
    const CommandToken data[] = {0x01, kBlockMark, 0x02};
    EXPECT_EQ(engine.SendTokens(data, 3), 0u);
    EXPECT_EQ(host.written, (Bytes {0x01, 0x02}));
    EXPECT_TRUE(timer.waits.empty());
}

TEST_F(TransmitEngineTest, FailedWriteStopsTheSequenceReportsAndDoesNotCount)
{
    options.measureDelays = MeasureDelays::FromTx;
    host.timing.Reset(timer.now - 1s);
    host.writeError = 6;
    host.set.blockDelay = 10000; // no block delay follows a failure
    const CommandToken data[] = {0x41, 0x42};
    EXPECT_EQ(engine.SendTokens(data, 2), 6u);
    EXPECT_EQ(host.errors, std::vector<uint32_t> {6});
    EXPECT_EQ(host.counters.tx, 0u);
    EXPECT_TRUE(host.shownTx.empty());
    EXPECT_EQ(host.timing.Text(MeasureDelays::FromTx, timer.now + 1s), " [1.000000]\n")
        << "the failed send is the reference of later stamps";
    // The echo was made before the writes.
    EXPECT_EQ(host.appended.back().first, "41 42\n");
}

// Each failing repetition or command reports its own error, and the run goes on with the next.
TEST_F(TransmitEngineTest, ARunGoesOnAfterAPortError)
{
    const auto send = [](TransmitEngine& e) { e.SendCommand(); };
    const auto sendAll = [](TransmitEngine& e) { e.SendAll(); };
    const auto hotKey = [](TransmitEngine& e) { e.SendCommandByNumber(1); };
    struct Case
    {
        const char* name;
        std::function<void(TransmitEngine&)> run;
        bool portOpen; // on a null modem that holds CTS low during the second write of 41 42
        std::vector<uint32_t> errors;
        Bytes received;
        uint32_t tx;
    };
    const Bytes twice = {0x41, 0x42, 0x41, 0x42};
    const Case cases[] = {
        {"Send, port never open", send, false, {6, 6, 6}, {}, 0},
        {"Send All, port never open", sendAll, false, {6, 6, 6}, {}, 0},
        {"hot key, port never open", hotKey, false, {6, 6, 6}, {}, 0},
        {"Send, a time-out", send, true, {ERROR_TIMEOUT}, twice, 4},
        {"Send All, a time-out", sendAll, true, {ERROR_TIMEOUT}, twice, 4},
        {"hot key, a time-out", hotKey, true, {ERROR_TIMEOUT}, twice, 4},
    };
    options.txTimeout = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto modem = VirtualNullModem::Create("transmit-timeout");
        ASSERT_TRUE(modem);
        CComPort port;
        if (c.portOpen) {
            ASSERT_EQ(port.Open(modem->Path(), 2048, 2048), 0u);
            ASSERT_EQ(port.SetHandshaking(1), 0u);
            modem->SetCts(true);
        }
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options);
        fresh.port = &port;
        // Three sends of 41 42: one command repeated three times, or three commands.
        fresh.set.commands.Append(MakeCommand({0x41, 0x42}, 3));
        fresh.set.commands.Append(MakeCommand({0x41, 0x42}));
        fresh.set.commands.Append(MakeCommand({0x41, 0x42}));
        fresh.selected = 0;
        fresh.onWrite = [&modem](int write) {
            if (write == 3 || write == 4)
                modem->SetCts(write == 4);
        };

        c.run(sender);

        EXPECT_EQ(fresh.errors, c.errors);
        EXPECT_EQ(modem->TakeBytes(), c.received);
        EXPECT_EQ(fresh.counters.tx, c.tx);
    }
}

TEST_F(TransmitEngineTest, SendCommandRepeatsTheSelectedCommand)
{
    struct Case
    {
        uint32_t repeat;
        size_t sent;
    };
    for (const Case c : {Case {0, 1}, Case {1, 1}, Case {3, 3}, Case {0x80000000u, 0}}) {
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options);
        fresh.set.commands.Append(MakeCommand({0x11}));
        fresh.set.commands.Append(MakeCommand({0x22}, c.repeat));
        fresh.selected = 1;
        sender.SendCommand();
        EXPECT_EQ(fresh.written, Bytes(c.sent, 0x22)) << c.repeat;
    }
}

TEST_F(TransmitEngineTest, SendCommandNeedsCommandsAndASelection)
{
    engine.SendCommand();
    EXPECT_EQ(host.messages.messages, Messages {"Create a new command first!"});
    AddCommand({0x41});
    engine.SendCommand();
    EXPECT_EQ(host.messages.messages.size(), 1u);
    EXPECT_TRUE(host.written.empty());
    EXPECT_TRUE(host.appended.empty());
}

TEST_F(TransmitEngineTest, CommandEditedOrDeletedDuringARepeatedSendStaysValid)
{
    // Events posted before the send run inside the first PumpMessages: one edits the command
    // being sent, the next deletes it, the last empties the list. The edit reaches the later
    // repetitions; the deleted command lives on until the run ends.
    AddCommand({0x41, 0x42}, 3);
    host.selected = 0;
    QTimer::singleShot(0, [this] { host.set.commands.Replace(0, MakeCommand({0x5A}, 3)); });
    QTimer::singleShot(0, [this] { host.set.commands.Remove(0); });
    QTimer::singleShot(0, [this] {
        AddCommand({0x43});
        host.set.commands.Clear();
    });
    engine.SendCommand();
    EXPECT_EQ(host.written, (Bytes {0x41, 0x42, 0x5A, 0x5A}));
    EXPECT_TRUE(host.set.commands.IsEmpty());
}

TEST_F(TransmitEngineTest, SendAllSendsEachCommandOnceAndSelectsIt)
{
    engine.SendAll();
    EXPECT_TRUE(host.messages.messages.empty());
    EXPECT_TRUE(host.written.empty());

    AddCommand({0x01}, 5);
    AddCommand({0x02}, 5);
    AddCommand({0x03});
    SetTerminator({0x0D});
    engine.SendAll();
    EXPECT_EQ(host.written, (Bytes {0x01, 0x0D, 0x02, 0x0D, 0x03, 0x0D}));
    EXPECT_EQ(host.selected, 2);
}

TEST_F(TransmitEngineTest, SendAllSurvivesTheListShrinkingWhileItRuns)
{
    AddCommand({0x01});
    AddCommand({0x02});
    AddCommand({0x03});
    QTimer::singleShot(0, [this] { host.set.commands.Remove(2); });
    engine.SendAll();
    EXPECT_EQ(host.written, (Bytes {0x01, 0x02}));
}

TEST_F(TransmitEngineTest, ClosingTheWindowEndsARunOfRepetitionsOrCommands)
{
    // The window is closed while the first repetition's or command's events are processed.
    AddCommand({0x01}, 5);
    AddCommand({0x02});
    host.selected = 0;
    QTimer::singleShot(0, [this] { engine.EndRuns(); });
    engine.SendCommand();
    EXPECT_EQ(host.written, Bytes {0x01});

    FakeHost fresh;
    TransmitEngine sender(fresh.Target(), options);
    fresh.set.commands.Append(MakeCommand({0x01}));
    fresh.set.commands.Append(MakeCommand({0x02}));
    QTimer::singleShot(0, [&sender] { sender.EndRuns(); });
    sender.SendAll();
    EXPECT_EQ(fresh.written, Bytes {0x01});
}

TEST_F(TransmitEngineTest, HotKeyNumbersSendTheirCommand)
{
    EXPECT_FALSE(engine.SendCommandByNumber(3));
    EXPECT_EQ(host.messages.messages, Messages {"Create a new command first!"});

    AddCommand({0x01});
    AddCommand({0x02}, 2);
    AddCommand({0x03}, 0x80000000u);
    struct Case
    {
        int n;
        bool found;
        Bytes written;
    };
    const Case cases[] = {
        {0, false, {}},
        {1, true, {0x01}},
        {2, true, {0x02, 0x02}},
        {3, true, {}}, // a negative repeat sends nothing, yet the key counts as used
        {4, false, {}},
        {13, false, {}},
    };
    for (const Case& c : cases) {
        host.written.clear();
        EXPECT_EQ(engine.SendCommandByNumber(c.n), c.found) << c.n;
        EXPECT_EQ(host.written, c.written) << c.n;
    }
    EXPECT_EQ(host.messages.messages.size(), 1u);
}

TEST_F(TransmitEngineTest, CommandLineInTextAndHexForms)
{
    struct Case
    {
        int mode;
        std::string text;
        Bytes written;
    };
    const Case cases[] = {
        {1, "AT", {0x41, 0x54, 0x0D, 0x0A}},
        {0, "41 54", {0x41, 0x54, 0x0A}},
        {0, "41 . P0 54", {0x41, 0x54, 0x0A}},
        {1, std::string(1100, 'x'), Bytes(1023, 'x')},
        {1, "", {}},
        {0, "  ", {}},
    };
    for (const Case& c : cases) {
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options);
        fresh.set.terminator = MakeCommand({0x0A});
        sender.SendCommandLine(c.text, c.mode);
        Bytes expected = c.written;
        if (c.text.size() > 1023) {
            expected.push_back(0x0D);
            expected.push_back(0x0A);
        }
        EXPECT_EQ(fresh.written, expected) << c.text.substr(0, 10);
        // A line feed goes before the echo; nothing at all for an empty line.
        if (expected.empty())
            EXPECT_TRUE(fresh.appended.empty()) << c.text;
        else
            EXPECT_EQ(fresh.appended.front().first, "\n") << c.text.substr(0, 10);
    }
}

TEST_F(TransmitEngineTest, TypedCharactersAreWrittenEchoedAndCounted)
{
    struct Case
    {
        uint8_t c;
        uint8_t hexMode;
        uint8_t showTxData;
        std::vector<std::string> shown;
        uint32_t tx;
    };
    const Case cases[] = {
        {0xE9, 1, 1, {"E9 "}, 1},
        {'A', 0, 1, {"A"}, 1},
        {13, 0, 1, {"\r", "\n"}, 1},
        {13, 1, 0, {}, 1},
        {16, 1, 1, {}, 0},
        {17, 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options, timer);
        fresh.timing.Reset(timer.now - 1s);
        options.hexMode = c.hexMode;
        options.showTxData = c.showTxData;
        options.measureDelays = MeasureDelays::FromTx;
        sender.SendTypedChar(c.c);
        std::vector<std::string> shown;
        for (const auto& [text, color] : fresh.appended)
            shown.push_back(text);
        EXPECT_EQ(shown, c.shown) << int(c.c);
        EXPECT_EQ(fresh.counters.tx, c.tx) << int(c.c);
        EXPECT_EQ(fresh.written, Bytes(c.tx, c.c)) << int(c.c);
        // No terminator, no label, and the counter display is left alone.
        EXPECT_TRUE(fresh.shownTx.empty());
        // A typed character sent is the reference of later "From Tx" stamps.
        EXPECT_EQ(fresh.timing.Text(MeasureDelays::FromTx, timer.now + 1s),
            c.tx == 1 ? " [1.000000]\n" : " [2.000000]\n")
            << int(c.c);
    }
}

TEST_F(TransmitEngineTest, TypedCharacterOnAFailingPortIsReportedNotCounted)
{
    host.writeError = 1460;
    engine.SendTypedChar('x');
    EXPECT_EQ(host.errors, std::vector<uint32_t> {1460});
    EXPECT_EQ(host.counters.tx, 0u);
}

TEST_F(TransmitEngineTest, TypedTextSendsEveryByteAndStopsAtTheFirstRefusal)
{
    // 0x10 and 0x11 are Ctrl+P and Ctrl+Q here, not the Shift and Control keys.
    EXPECT_EQ(engine.SendTypedText("\x10\x11\xC3\xA9"), 0u);
    EXPECT_EQ(host.written, (Bytes {0x10, 0x11, 0xC3, 0xA9}));
    EXPECT_EQ(host.counters.tx, 4u);

    host.writeError = 1460;
    EXPECT_EQ(engine.SendTypedText("abc"), 1460u);
    EXPECT_EQ(host.errors, std::vector<uint32_t> {1460}); // one time-out, not one per byte
}

TEST_F(TransmitEngineTest, BytesReachTheFarEndOfAPseudoTerminal)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    CComPort port;
    ASSERT_EQ(port.Open(pty.SlavePath(), 2048, 2048), 0u);
    host.port = &port;
    SetTerminator({0x0D, 0x0A});
    AddCommand({0x41, kBlockMark, 0x42}, 2);
    host.selected = 0;

    engine.SendCommand();
    engine.SendCommandLine("AT", 1);
    engine.SendTypedChar(0xE9);
    const Bytes expected
        = {0x41, 0x42, 0x0D, 0x0A, 0x41, 0x42, 0x0D, 0x0A, 0x41, 0x54, 0x0D, 0x0D, 0x0A, 0xE9};
    EXPECT_EQ(pty.Receive(expected.size(), kWaitLimit), expected);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.counters.tx, 5u + 5u + 5u + 1u);
}

TEST_F(TransmitEngineTest, TerminationSignalEndsEveryWaitAndRunAtOnce)
{
    // Each wait would last ten minutes; SIGTERM comes from another thread once the first byte
    // is out. The send stops there: nothing more is written, nothing is counted.
    constexpr uint32_t kTenMinutes = 600000;
    struct Case
    {
        const char* name;
        std::vector<CommandToken> data;
        uint32_t repeat;
        uint32_t charDelay;
        uint32_t blockDelay;
        std::function<void(TransmitEngine&)> run;
    };
    const auto send = [](TransmitEngine& e) { e.SendCommand(); };
    const auto hotKey = [](TransmitEngine& e) { e.SendCommandByNumber(1); };
    const Case cases[] = {
        {"pause", {0x41, PauseToken(kTenMinutes), 0x42}, 0, 0, 0, send},
        {"character delay", {0x41, 0x42}, 0, kTenMinutes, 0, send},
        {"block mark", {0x41, kBlockMark, 0x42}, 0, 0, kTenMinutes, send},
        {"block delay after the command", {0x41}, 3, 0, kTenMinutes, send},
        {"Send, repeated", {0x41}, 1000000, 0, 0, send},
        {"hot key, repeated", {0x41}, 1000000, 0, 0, hotKey},
        {"Send All", {0x41}, 0, 0, kTenMinutes, [](TransmitEngine& e) { e.SendAll(); }},
        {"wait for a reply", {0x41}, 0, 0, 0, send},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminationSignal termination;
        ASSERT_TRUE(termination.IsInstalled());
        FakeHost fresh;
        TransmitEngine sender(fresh.Target(), options);
        fresh.set.charDelay = c.charDelay;
        fresh.set.blockDelay = c.blockDelay;
        Command command = MakeCommand(c.data, c.repeat);
        if (std::string(c.name) == "wait for a reply")
            command.wait = ReplyWait {{"OK", false}, kTenMinutes, TimeoutAction::GoOn};
        fresh.set.commands.Append(command);
        fresh.set.commands.Append(command);
        fresh.selected = 0;
        std::thread killer;
        fresh.onWrite = [&killer](int write) {
            if (write == 1)
                killer = std::thread([] { kill(getpid(), SIGTERM); });
        };

        c.run(sender);
        killer.join();

        EXPECT_TRUE(IsTerminationRequested());
        // Only the repeated runs get past their first command before the signal lands.
        if (c.repeat < 1000000) {
            EXPECT_EQ(fresh.written, Bytes {0x41});
        }
        EXPECT_LT(fresh.written.size(), 1000000u);
        EXPECT_TRUE(fresh.errors.empty());
    }
}

TEST_F(TransmitEngineTest, BreakGoesToThePort)
{
    engine.SendBreak();
    EXPECT_EQ(host.breaks, 1);
}

// A script run against a far end played through the receive tap: each reply comes in pieces
// while the engine waits, as reads deliver them.
class TransmitWaitTest : public TransmitEngineTest
{
protected:
    void SetUp() override
    {
        TransmitEngineTest::SetUp();
        engine.SetReceiveTap(tap);
        // Each command (of one byte) gets the next reply, in two pieces.
        host.onWrite = [this](int) {
            if (replies.empty())
                return;
            const std::string reply = replies.front();
            replies.erase(replies.begin());
            QTimer::singleShot(1, [this, reply] { Deliver(reply.substr(0, reply.size() / 2)); });
            QTimer::singleShot(5, [this, reply] { Deliver(reply.substr(reply.size() / 2)); });
        };
    }
    void Deliver(const std::string& chunk)
    {
        tap.Deliver(chunk.data(), chunk.size(), ReceiveTap::Clock::now());
    }
    void AddWaiting(uint8_t byte, const char* pattern, uint32_t timeoutMs,
        TimeoutAction onTimeout = TimeoutAction::Stop)
    {
        Command command = MakeCommand({byte});
        command.name = std::string(1, static_cast<char>(byte));
        command.wait = ReplyWait {{pattern, false}, timeoutMs, onTimeout};
        host.set.commands.Append(command);
    }

    ReceiveTap tap;
    std::vector<std::string> replies;
};

TEST_F(TransmitWaitTest, SendAllGoesOnAtEachReplyAndStopsAtATimeOut)
{
    const uint32_t kLong = kWaitLimitMs;
    AddWaiting('a', "OK\r\n", kLong);
    AddWaiting('b', "+CSQ:", kLong);
    AddWaiting('c', "OK", 20, TimeoutAction::GoOn); // gets ERROR
    AddWaiting('d', "OK", 20); // gets nothing: the run stops
    AddWaiting('e', "OK", kLong);
    replies = {"\r\nOK\r\n", "+CSQ: 20,99\r\n", "ERROR\r\n"};
    engine.SendAll();
    EXPECT_EQ(host.written, (Bytes {'a', 'b', 'c', 'd'}));
    EXPECT_EQ(host.statuses,
        (std::vector<std::string> {"No \"OK\" after command \"c\" within 20 ms: going on\n",
            "No \"OK\" after command \"d\" within 20 ms: run stopped\n"}));
    EXPECT_FALSE(engine.IsWaiting());
}

// Bytes that came before the command was sent answer nothing; a repeat waits anew each time.
TEST_F(TransmitWaitTest, OnlyDataSinceTheSendCountsAndRepeatsWaitEachTime)
{
    AddWaiting('r', "OK", kWaitLimitMs);
    Command command = host.set.commands.At(0);
    command.repeat = 3;
    host.set.commands.Replace(0, command);
    host.selected = 0;
    const auto before = ReceiveTap::Clock::now() - std::chrono::seconds(1);
    int sent = 0;
    host.onWrite = [&](int) {
        ++sent;
        // An old "OK" from before the send, then the reply itself.
        QTimer::singleShot(1, [this, before] { tap.Deliver("OK", 2, before); });
        QTimer::singleShot(5, [this] { Deliver("O"); });
        QTimer::singleShot(6, [this] { Deliver("K"); });
    };
    engine.SendCommand();
    EXPECT_EQ(sent, 3);
    EXPECT_TRUE(host.statuses.empty());
}

// A command that could not be sent waits for nothing: its run stops or goes on at once.
TEST_F(TransmitWaitTest, AFailedSendDoesNotWait)
{
    AddWaiting('f', "OK", kWaitLimitMs, TimeoutAction::GoOn);
    AddWaiting('g', "OK", kWaitLimitMs);
    AddWaiting('h', "OK", kWaitLimitMs);
    host.writeError = 6;
    engine.SendAll();
    EXPECT_EQ(host.writes, 2);
    EXPECT_EQ(host.errors, (std::vector<uint32_t> {6, 6}));
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(TransmitWaitTest, StopEndsTheWaitAndTheRunAtOnce)
{
    AddWaiting('s', "never", kWaitLimitMs);
    AddWaiting('t', "OK", kWaitLimitMs);
    QTimer::singleShot(10, [this] {
        EXPECT_TRUE(engine.IsWaiting());
        engine.EndWaits();
    });
    engine.SendAll();
    EXPECT_EQ(host.written, Bytes {'s'});
    EXPECT_EQ(
        host.statuses, std::vector<std::string> {"Wait for \"never\" after command \"s\" ended\n"});
}

// The echo shows the bytes that went out, the check among them, and the counter counts it.
TEST_F(TransmitEngineTest, ChecksumGoesOutBeforeTheTerminatorAndIsEchoed)
{
    SetTerminator({0x0D});
    AddCommand({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A});
    Command command = host.set.commands.At(0);
    command.checksum = ChecksumKind::Modbus;
    host.set.commands.Replace(0, command);
    host.selected = 0;
    engine.SendCommand();
    EXPECT_EQ(host.written, (Bytes {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD, 0x0D}));
    ASSERT_EQ(host.appended.size(), 2u);
    EXPECT_EQ(host.appended[1].first, "01 03 00 00 00 0A C5 CD 0D\n");
    EXPECT_EQ(host.counters.tx, 9u);
}

// Answers over the same fake far end: chunks come through the tap, answers go out through the
// engine once the events are processed.
class AnswerTest : public TransmitWaitTest
{
protected:
    void SetUp() override
    {
        TransmitWaitTest::SetUp();
        replies.clear();
        SetTerminator({0x0D});
        host.set.commands.Append(MakeNamed("Pick up", {'A', 'T', 'A'}));
        answers.SetOn(true);
    }
    static Command MakeNamed(const std::string& name, const std::vector<CommandToken>& tokens)
    {
        Command command = MakeCommand(tokens);
        command.name = name;
        return command;
    }
    void AddRule(const char* pattern, const std::string& commandName, const char* bytes = "")
    {
        host.set.answers.push_back(
            AnswerRule {true, {pattern, false}, commandName, {bytes, false}});
    }
    std::string Written() const { return {host.written.begin(), host.written.end()}; }
    // Delivers each chunk and lets the queued answers go out.
    void Arrive(const std::vector<std::string>& chunks)
    {
        for (const std::string& chunk : chunks)
            Deliver(chunk);
        QCoreApplication::processEvents();
    }

    AnswerEngine answers {tap, host.set, engine, host};
};

TEST_F(AnswerTest, RulesAnswerByNameOrBytesAcrossChunksOncePerChunk)
{
    AddRule("RING", "Pick up");
    AddRule("\x05", "", "ACK\r");
    AddRule("gone", "Nobody");
    Arrive({"RI", "NG"});
    EXPECT_EQ(Written(), "ATA\r");
    EXPECT_EQ(host.counters.tx, 4u);
    ASSERT_EQ(host.appended.size(), 2u); // the label and the echo, as for any send
    EXPECT_EQ(host.appended[1].first, "41 54 41 0D\n");

    host.written.clear();
    Arrive({"RINGRING\x05RING"}); // one chunk: each rule fires once
    EXPECT_EQ(Written(), "ATA\rACK\r\r");
    EXPECT_EQ(answers.FiredCount(0), 2u);
    EXPECT_EQ(answers.FiredCount(1), 1u);

    Arrive({"gone"});
    EXPECT_EQ(
        host.statuses, std::vector<std::string> {"Answer to \"gone\": no command \"Nobody\"\n"});

    // Off, or a rule switched off, answers nothing; a changed rule starts counting anew.
    host.written.clear();
    host.set.answers[0].enabled = false;
    Arrive({"RING"});
    EXPECT_EQ(answers.FiredCount(0), 2u);
    answers.SetOn(false);
    Arrive({"\x05"});
    EXPECT_TRUE(host.written.empty());
    host.set.answers[1].pattern.bytes = "\x06";
    EXPECT_EQ(answers.FiredCount(1), 0u);
}

// A rule that its own answer would feed (a loop over a far end that echoes) is held back after
// its limit for the rest of the second, with one status line.
TEST_F(AnswerTest, FiringsPerSecondAreLimited)
{
    AddRule("x", "", "x");
    std::vector<std::string> chunks(3 * AnswerEngine::kFiringsPerSecond, "x");
    Arrive(chunks);
    EXPECT_EQ(answers.FiredCount(0), static_cast<uint64_t>(AnswerEngine::kFiringsPerSecond));
    EXPECT_EQ(host.statuses,
        std::vector<std::string> {"Answer to \"x\" held back: more than 10 a second\n"});
}

// An answer fires while a send waits for its reply and goes out then, after the bytes of the
// send; the run goes on when its own reply comes.
TEST_F(AnswerTest, AnswersGoOutWhileASendWaits)
{
    host.set.commands.Clear();
    AddWaiting('a', "OK", kWaitLimitMs);
    AddWaiting('b', "OK", kWaitLimitMs);
    AddRule("RING", "", "ATA");
    // The far end rings and then says OK to a; it says OK to b when b is out.
    host.onWrite = [this](int write) {
        if (write == 1) {
            QTimer::singleShot(0, [this] { Deliver("RING"); });
            QTimer::singleShot(0, [this] { Deliver("OK"); });
        } else if (write == 7) {
            QTimer::singleShot(0, [this] { Deliver("OK"); });
        }
    };
    engine.SendAll();
    EXPECT_EQ(Written(), "a\rATA\rb\r");
}

} // namespace
