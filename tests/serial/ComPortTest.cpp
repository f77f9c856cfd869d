/*
 * Exercises CComPort against a pseudo-terminal from the Pty helper: the port opens the slave path,
 * and the test plays the other end through Send and Receive. Most tests use the PtyPort fixture,
 * which opens the port before each test. The others build their own ports to check exclusive
 * opening across objects and processes, a port that was never opened, and open failures. Results
 * are checked as Windows-style error codes, and LastError is expected to follow the most recent
 * call.
 */
#include "serial/ComPort.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class PtyPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        // Every Open in this file passes the same 2048, 2048 pair; a failed ASSERT in SetUp skips
        // the test body.
        ASSERT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
    }

    Pty pty;
    CComPort port;
};

TEST_F(PtyPort, OpensWithDefaultsAndKeepsThemOnASecondOpen)
{
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetParity(), 0);
    EXPECT_EQ(port.GetStopBits(), 0);
    EXPECT_EQ(port.GetHandshaking(), 0);
    EXPECT_EQ(port.GetEventMask(), 0x00C1u);

    // Changing the rate first lets the refused second Open below show that it leaves the settings
    // alone: the rate stays 19200 instead of going back to the 9600 default.
    ASSERT_EQ(port.SetLineParameters(19200, 8, 0, 0), ERROR_SUCCESS);
    EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ALREADY_INITIALIZED);
    EXPECT_EQ(port.LastError(), ERROR_ALREADY_INITIALIZED);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.GetBaudRate(), 19200);
}

TEST_F(PtyPort, RateAndStopBitsRoundTripThroughTheTty)
{
    const struct
    {
        uint32_t rate;
        uint8_t stopBits;
    } cases[] = {{115200, 0}, {600, 2}, {123457, 0}, {3000000, 2}};
    // 123457 is not a standard rate and 3000000 is far above the usual ones; both must come back
    // exactly from GetBaudRate, so the port cannot round to a nearby standard value.
    for (const auto& c : cases) {
        ASSERT_EQ(port.SetLineParameters(c.rate, 8, 0, c.stopBits), ERROR_SUCCESS) << c.rate;
        EXPECT_EQ(port.GetBaudRate(), static_cast<int32_t>(c.rate));
        EXPECT_EQ(port.GetStopBits(), c.stopBits) << c.rate;
    }
}

TEST_F(PtyPort, RefusesLineSettingsTheLineCannotCarry)
{
    const struct
    {
        uint32_t rate;
        uint8_t dataBits, parity, stopBits;
    } cases[] = {{0, 8, 0, 0}, {9600, 9, 0, 0}, {9600, 4, 0, 0}, {9600, 8, 5, 0}, {9600, 8, 0, 3},
        {9600, 8, 0, 1}, {9600, 5, 0, 2}};
    // Each case breaks one rule: rate 0, 9 or 4 data bits, parity code 5, stop-bit code 3,
    // stop-bit code 1 with 8 data bits, or stop-bit code 2 with 5 data bits.
    for (const auto& c : cases) {
        EXPECT_EQ(port.SetLineParameters(c.rate, c.dataBits, c.parity, c.stopBits),
            ERROR_INVALID_PARAMETER)
            << c.rate << " " << int(c.dataBits) << " " << int(c.parity) << " " << int(c.stopBits);
    }
    // A refused call must leave the open-time rate of 9600 in place.
    EXPECT_EQ(port.GetBaudRate(), 9600);
}

TEST_F(PtyPort, NonBlockingReadReturnsWhatIsThere)
{
    ASSERT_TRUE(pty.Send("abc"));
    char buffer[100];
    // count starts at 99, so a Read that left it untouched could not pass as a 3-byte or 0-byte
    // read.
    uint32_t count = 99;
    // The driver reads the device on its own thread: EV_RXCHAR (in the default mask) tells
    // when bytes are in its queue.
    std::string received;
    // Bytes may arrive in more than one batch, so each wakeup appends what one Read returned until
    // all three are in.
    while (received.size() < 3) {
        ASSERT_EQ(port.WaitForEvent(nullptr, kWaitLimitMs), ERROR_SUCCESS);
        ASSERT_EQ(port.Read(buffer, 100, &count, nullptr, INFINITE), ERROR_SUCCESS);
        received.append(buffer, count);
    }
    EXPECT_EQ(received, "abc");
    // Once the queue is drained, a Read given INFINITE still returns at once with count 0, which
    // is what makes this read non-blocking.
    EXPECT_EQ(port.Read(buffer, 100, &count, nullptr, INFINITE), ERROR_SUCCESS);
    EXPECT_EQ(count, 0u);
}

TEST_F(PtyPort, WritesReachTheDeviceUnchanged)
{
    // Raw mode: a line feed goes out as it is, not as CR LF.
    uint32_t count = 0;
    // The bytes are h, i, LF, CR and 0xff; count must report all five and the far end must get
    // them in order, so the port neither translates line ends nor strips the high byte.
    ASSERT_EQ(port.WriteText("hi\n\r\xff", &count, nullptr, 1000), ERROR_SUCCESS);
    EXPECT_EQ(count, 5u);
    const std::vector<uint8_t> expected {'h', 'i', '\n', '\r', 0xff};
    EXPECT_EQ(pty.Receive(5, kWaitLimit), expected);
}

TEST_F(PtyPort, WriteToADeviceThatNeverReadsTimesOut)
{
    // One MiB is far more than the pseudo-terminal can buffer while nobody reads the other end, so
    // the write cannot finish within its 200 ms limit.
    const std::vector<uint8_t> block(1 << 20, 'x');
    // count starts at 1 so the test can see the timed-out Write reset it to 0.
    uint32_t count = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Write(block.data(), block.size(), &count, nullptr, 200), ERROR_TIMEOUT);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.LastError(), ERROR_TIMEOUT);
    EXPECT_STREQ(port.GetErrorText(port.LastError()), "Timeout");
    // The elapsed check shows that the call waited the full limit and did not fail early.
    EXPECT_GE(elapsed, 200ms);
}

TEST_F(PtyPort, SecondOpenByAnotherObjectIsInUse)
{
    CComPort other;
    // The fixture's port still holds the device, so a second CComPort is refused and Probe reports
    // InUse without opening it; after Close the same object probes Free and opens.
    EXPECT_EQ(other.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Probe(pty.SlavePath()), ProbeResult::InUse);
    port.Close();
    EXPECT_EQ(other.Probe(pty.SlavePath()), ProbeResult::Free);
    EXPECT_EQ(other.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
}

TEST(ComPort, PortHeldByAnotherProcessIsInUse)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    // The two pipes form a handshake: the child reports whether its Open worked, then holds the
    // port until the parent writes a byte.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it skips the atexit handlers and the test framework's
    // teardown inherited from the parent.
    if (child == 0) {
        CComPort held;
        const char result = held.Open(pty.SlavePath(), 2048, 2048) == ERROR_SUCCESS ? 'y' : 'n';
        (void)!::write(toParent[1], &result, 1);
        char done;
        (void)!::read(toChild[0], &done, 1);
        held.Close();
        ::_exit(0);
    }
    char opened = 0;
    ASSERT_EQ(::read(toParent[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    CComPort port;
    // The port is held by another process here, so exclusion must work across processes, not only
    // between objects.
    EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED);
    EXPECT_EQ(port.Probe(pty.SlavePath()), ProbeResult::InUse);
    (void)!::write(toChild[1], "x", 1);
    // Waiting for the child to exit ensures that its Close has run before the parent's final Open.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

TEST(ComPort, ClosedPortFailsEveryOperationWithInvalidHandle)
{
    CComPort port;
    char buffer[4];
    uint32_t count = 7;
    // Each case runs one call on a port that was never opened and gives the expected return:
    // getters give -1 or 0, setters and I/O give 6, and SendBreak and Close give 0.
    const struct
    {
        const char* name;
        std::function<int64_t()> call;
        int64_t result;
    } cases[] = {
        {"GetBaudRate", [&] { return port.GetBaudRate(); }, -1},
        {"GetDataBits", [&] { return port.GetDataBits(); }, -1},
        {"GetParity", [&] { return port.GetParity(); }, -1},
        {"GetStopBits", [&] { return port.GetStopBits(); }, -1},
        {"GetHandshaking", [&] { return port.GetHandshaking(); }, -1},
        {"GetEventMask", [&] { return port.GetEventMask(); }, 0},
        {"GetEventChar", [&] { return port.GetEventChar(); }, 0},
        {"IsCtsOn", [&] { return port.IsCtsOn(); }, 0},
        {"IsRlsdOn", [&] { return port.IsRlsdOn(); }, 0},
        {"SetLineParameters", [&] { return port.SetLineParameters(9600, 8, 0, 0); }, 6},
        {"SetHandshaking", [&] { return port.SetHandshaking(5); }, 6},
        {"SetReadMode", [&] { return port.SetReadMode(0); }, 6},
        {"SetEventMask", [&] { return port.SetEventMask(1); }, 6},
        {"SetEventChar", [&] { return port.SetEventChar('x', true); }, 6},
        {"SetDtrControl", [&] { return port.SetDtrControl(1); }, 6},
        {"Purge", [&] { return port.Purge(); }, 6},
        {"WaitForEvent", [&] { return port.WaitForEvent(nullptr, 10); }, 6},
        {"Read", [&] { return port.Read(buffer, 4, &count, nullptr, 10); }, 6},
        {"Write", [&] { return port.Write("ab", 2, &count, nullptr, 10); }, 6},
        {"SendBreak", [&] { return port.SendBreak(); }, 0},
        {"Close", [&] { return port.Close(); }, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
        // Every call except Close must leave LastError at 6, the invalid-handle code; Close clears
        // it to 0.
        EXPECT_EQ(port.LastError(), c.name == std::string("Close") ? 0u : 6u) << c.name;
    }
    // count began at 7, so the failing Read and Write must have set it to 0.
    EXPECT_EQ(count, 0u);
}

TEST(ComPort, OpenReportsWhyADeviceCannotBeOpened)
{
    // A missing node, a virtual: name with no such pair, and a directory all give
    // ERROR_FILE_NOT_FOUND from Open and Missing from Probe.
    const struct
    {
        const char* path;
        uint32_t open;
        ProbeResult probe;
    } cases[] = {
        {"/dev/ravelin-no-such-tty", ERROR_FILE_NOT_FOUND, ProbeResult::Missing},
        {"virtual:ravelin-no-such-pair", ERROR_FILE_NOT_FOUND, ProbeResult::Missing},
        {"/tmp", ERROR_FILE_NOT_FOUND, ProbeResult::Missing}, // a directory is no terminal device
    };
    for (const auto& c : cases) {
        // A fresh port for each case keeps one case's LastError from carrying into the next.
        CComPort port;
        EXPECT_EQ(port.Open(c.path, 2048, 2048), c.open) << c.path;
        EXPECT_FALSE(port.IsOpen()) << c.path;
        EXPECT_EQ(port.LastError(), c.open) << c.path;
        // Probing never touches the last error.
        EXPECT_EQ(port.Probe(c.path), c.probe) << c.path;
        EXPECT_EQ(port.LastError(), c.open) << c.path;
    }
}

TEST(ComPort, GetErrorTextNamesOnlyTheTimeout)
{
    CComPort port;
    // 1460 is the ERROR_TIMEOUT code that the write test turns into "Timeout"; it is the only code
    // here with text, and success and the other listed codes give an empty string.
    EXPECT_STREQ(port.GetErrorText(1460), "Timeout");
    for (uint32_t code : {0u, 2u, 5u, 6u, 1247u, 0x80070057u})
        EXPECT_STREQ(port.GetErrorText(code), "") << code;
}

} // namespace
