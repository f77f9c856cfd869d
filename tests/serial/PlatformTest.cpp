/*
 * Unit tests for the platform helpers, which need no device. They cover how errno values become
 * port error codes and how DCB line and flow settings map into TtyFlags and back again. They also
 * cover the raw-mode flags, order kept in the ByteQueue ring as it wraps and grows, and how
 * ArrivalMarks attributes arrival times to bytes as they are taken.
 */
#include "serial/platform/ArrivalMarks.h"
#include "serial/platform/ByteQueue.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/TtySettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <termios.h>

namespace {

TEST(ErrorFromErrno, MapsTheKernelsReasonsToPortCodes)
{
    const struct
    {
        int err;
        uint32_t code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENODEV, ERROR_FILE_NOT_FOUND},
        {ENXIO, ERROR_FILE_NOT_FOUND},
        {EBUSY, ERROR_ACCESS_DENIED},
        {EWOULDBLOCK, ERROR_ACCESS_DENIED},
        {EACCES, ERROR_PRIVILEGE_NOT_HELD},
        {EPERM, ERROR_PRIVILEGE_NOT_HELD},
        {EIO, ERROR_DEVICE_NOT_CONNECTED},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EISDIR, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFromErrno(c.err), c.code) << "errno " << c.err;
}

DCB LineSettings(uint8_t byteSize, uint8_t parity, uint8_t stopBits)
{
    DCB dcb;
    dcb.BaudRate = 19200;
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    // fParity follows the parity choice, so the round trip can compare it too.
    dcb.fParity = parity != NOPARITY;
    dcb.StopBits = stopBits;
    return dcb;
}

TEST(TtySettings, DataBitsParityAndStopBitsMapToControlFlags)
{
    const struct
    {
        const char* name;
        DCB dcb;
        uint32_t cflag; // expected among the bits below
        uint32_t iflag;
    } cases[] = {
        {"8N1", LineSettings(8, NOPARITY, ONESTOPBIT), CS8, 0},
        {"7E1", LineSettings(7, EVENPARITY, ONESTOPBIT), CS7 | PARENB, INPCK},
        {"7O2", LineSettings(7, ODDPARITY, TWOSTOPBITS), CS7 | PARENB | PARODD | CSTOPB, INPCK},
        {"6M1", LineSettings(6, MARKPARITY, ONESTOPBIT), CS6 | PARENB | PARODD | CMSPAR, INPCK},
        {"8S1", LineSettings(8, SPACEPARITY, ONESTOPBIT), CS8 | PARENB | CMSPAR, INPCK},
        {"5N1.5", LineSettings(5, NOPARITY, ONE5STOPBITS), CS5 | CSTOPB, 0},
    };
    const uint32_t cbits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const auto& c : cases) {
        // Flags that the settings do not own survive.
        TtyFlags flags;
        // PARENB and CS5 are stale values the conversion must overwrite, while CREAD and CLOCAL
        // must be left alone.
        flags.cflag = CREAD | CLOCAL | PARENB | CS5;
        flags.iflag = ICRNL;
        DcbToTty(c.dcb, flags);
        EXPECT_EQ(flags.cflag & cbits, c.cflag) << c.name;
        EXPECT_EQ(flags.cflag & (CREAD | CLOCAL), uint32_t(CREAD | CLOCAL)) << c.name;
        // INPCK appears only when parity is on, and the unrelated ICRNL survives.
        EXPECT_EQ(flags.iflag & (INPCK | IXON | IXOFF | ICRNL), c.iflag | ICRNL) << c.name;
        // The output speed is taken from BaudRate, 19200 in every case.
        EXPECT_EQ(flags.ospeed, 19200u) << c.name;

        DCB back;
        TtyToDcb(flags, back);
        EXPECT_EQ(back.ByteSize, c.dcb.ByteSize) << c.name;
        EXPECT_EQ(back.Parity, c.dcb.Parity) << c.name;
        EXPECT_EQ(back.fParity, c.dcb.fParity) << c.name;
        EXPECT_EQ(back.StopBits, c.dcb.StopBits) << c.name;
    }
}

TEST(TtySettings, FlowControlMapsToCrtsctsAndXonXoff)
{
    const struct
    {
        const char* name;
        uint8_t ctsFlow, rtsControl, outX, inX;
        uint32_t cflag, iflag;
    } cases[] = {
        {"off", 0, RTS_CONTROL_DISABLE, 0, 0, 0, 0},
        {"rts/cts", 1, RTS_CONTROL_HANDSHAKE, 0, 0, CRTSCTS, 0},
        {"xon/xoff", 0, RTS_CONTROL_DISABLE, 1, 1, 0, IXON | IXOFF},
        {"xon out only", 0, RTS_CONTROL_ENABLE, 1, 0, 0, IXON},
    };
    for (const auto& c : cases) {
        DCB dcb;
        dcb.fOutxCtsFlow = c.ctsFlow;
        dcb.fRtsControl = c.rtsControl;
        dcb.fOutX = c.outX;
        dcb.fInX = c.inX;
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        TtyFlags flags;
        // Every flow flag starts on, so each case checks that the conversion clears what it does
        // not use.
        flags.iflag = IXON | IXOFF;
        flags.cflag = CRTSCTS;
        DcbToTty(dcb, flags);
        EXPECT_EQ(flags.cflag & CRTSCTS, c.cflag) << c.name;
        EXPECT_EQ(flags.iflag & (IXON | IXOFF), c.iflag) << c.name;
        EXPECT_EQ(flags.vstart, 0x11) << c.name;
        EXPECT_EQ(flags.vstop, 0x13) << c.name;

        DCB back;
        // The handshake case starts at RTS_CONTROL_ENABLE, so only CRTSCTS can turn it back into
        // handshake. The other cases start at their own expected control.
        back.fRtsControl
            = c.rtsControl == RTS_CONTROL_HANDSHAKE ? RTS_CONTROL_ENABLE : c.rtsControl;
        TtyToDcb(flags, back);
        EXPECT_EQ(back.fOutxCtsFlow, c.ctsFlow) << c.name;
        EXPECT_EQ(back.fRtsControl, c.rtsControl) << c.name;
        EXPECT_EQ(back.fOutX, c.outX) << c.name;
        EXPECT_EQ(back.fInX, c.inX) << c.name;
    }
}

TEST(TtySettings, RawModeTurnsOffEchoLineEditingAndTranslation)
{
    TtyFlags flags;
    flags.iflag = ICRNL | IXON | BRKINT | PARMRK;
    flags.oflag = OPOST | ONLCR;
    flags.lflag = ECHO | ICANON | ISIG | IEXTEN;
    MakeRaw(flags);
    EXPECT_EQ(flags.iflag & (ICRNL | IXON | BRKINT | PARMRK), 0u);
    EXPECT_EQ(flags.oflag & OPOST, 0u);
    EXPECT_EQ(flags.lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(flags.cflag & (CREAD | CLOCAL), uint32_t(CREAD | CLOCAL));
    // VMIN 1 with VTIME 0 makes a read wait for at least one byte, with no inter-byte timer.
    EXPECT_EQ(flags.vmin, 1);
    EXPECT_EQ(flags.vtime, 0);
}

TEST(ByteQueue, KeepsOrderAcrossWrapAndGrowth)
{
    ByteQueue queue;
    std::vector<uint8_t> in(10000);
    // iota into uint8_t wraps every 256 values, so the data repeats 0..255.
    std::iota(in.begin(), in.end(), 0);
    std::vector<uint8_t> out;
    size_t written = 0;
    uint8_t buffer[777];
    // Interleaved appends and takes of odd sizes wrap the ring and make it grow while it is
    // wrapped.
    while (out.size() < in.size()) {
        // Each pass adds 1500 bytes and takes 777, so the queue gains 723 per pass. After six full
        // passes and a final 1000, the rest drains.
        const size_t n = std::min<size_t>(1500, in.size() - written);
        queue.Append(in.data() + written, n);
        written += n;
        const size_t got = queue.Take(buffer, sizeof buffer);
        out.insert(out.end(), buffer, buffer + got);
        if (written == in.size()) {
            while (size_t rest = queue.Take(buffer, sizeof buffer))
                out.insert(out.end(), buffer, buffer + rest);
        }
    }
    EXPECT_EQ(out, in);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(ArrivalMarks, ATakeGetsTheArrivalOfItsFirstByte)
{
    using std::chrono::milliseconds;
    const ArrivalMarks::Clock::time_point t0 {};
    ArrivalMarks marks;
    // Three blocks arrive: 100 bytes at 0 ms, 50 at 10 ms and 1 at 20 ms.
    marks.Add(100, t0);
    marks.Add(50, t0 + milliseconds(10));
    marks.Add(1, t0 + milliseconds(20));
    const struct
    {
        size_t take;
        milliseconds first;
    } takes[] = {
        {99, milliseconds(0)}, // within the first block
        {1, milliseconds(0)}, // its last byte
        {30, milliseconds(10)}, // the next block starts the take
        {20, milliseconds(10)}, // and ends it exactly
        {1, milliseconds(20)},
    };
    // Bytes 0-98 then byte 99 both start at 0 ms. Bytes 100-129 and 130-149 start at 10 ms, and
    // byte 150 at 20 ms.
    for (const auto& t : takes)
        EXPECT_EQ(marks.Take(t.take), t0 + t.first) << t.take;

    // Cleared with the queue's bytes: what comes next carries its own time.
    marks.Add(10, t0 + milliseconds(30));
    // Clear drops the 10 bytes marked at 30 ms, so the take of 5 reports 40 ms.
    marks.Clear();
    marks.Add(10, t0 + milliseconds(40));
    EXPECT_EQ(marks.Take(5), t0 + milliseconds(40));
}

} // namespace
