// The kernel's termbits header defines its own struct termios (with termios2 beside it) and must
// not meet the C library's termios.h: this file is the only one that includes it.
#include <asm/termbits.h>

#include "serial/platform/TtySettings.h"

#include "serial/platform/ErrorCodes.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace {

// Repeats the ioctl while a signal interrupts it; any other failure returns with errno still set
// for the caller.
template <typename... Args> int IoctlRetry(int fd, unsigned long request, Args... args)
{
    int result;
    while ((result = ::ioctl(fd, request, args...)) < 0 && errno == EINTR) { }
    return result;
}

// Any size other than 5, 6 or 7 maps to CS8, so an out-of-range value such as 9 still yields a
// valid flag.
uint32_t SizeFlag(uint8_t byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Masks with CSIZE before matching, and CS8 falls through to the default.
uint8_t ByteSize(uint32_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

} // namespace

void DcbToTty(const DCB& dcb, TtyFlags& flags)
{
    // Clears every field this function owns, both speed fields included, so a previous rate or
    // parity never survives a new record.
    flags.cflag &= ~(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // BOTHER in the output speed field and, shifted by IBSHIFT, in the input one makes the kernel
    // take the numeric rates below, so a rate such as 250000 needs no predefined constant.
    flags.cflag |= BOTHER | (BOTHER << IBSHIFT) | SizeFlag(dcb.ByteSize);
    flags.ispeed = flags.ospeed = dcb.BaudRate;

    // Input parity checking and software flow control are rebuilt from dcb on every call.
    flags.iflag &= ~(INPCK | IXON | IXOFF);
    // Parity needs both fParity and a parity other than NOPARITY; fParity with NOPARITY sends no
    // parity bit.
    if (dcb.fParity && dcb.Parity != NOPARITY) {
        flags.cflag |= PARENB;
        flags.iflag |= INPCK;
        // Mark parity is a stuck 1, space parity a stuck 0: "odd" selects which with CMSPAR.
        if (dcb.Parity == ODDPARITY || dcb.Parity == MARKPARITY)
            flags.cflag |= PARODD;
        // For example, MARKPARITY sets PARENB, PARODD and CMSPAR, while SPACEPARITY sets PARENB
        // and CMSPAR only.
        if (dcb.Parity == MARKPARITY || dcb.Parity == SPACEPARITY)
            flags.cflag |= CMSPAR;
    }
    // Both ONE5STOPBITS and TWOSTOPBITS set CSTOPB.
    if (dcb.StopBits != ONESTOPBIT)
        flags.cflag |= CSTOPB;
    // CRTSCTS covers both directions at once, so either CTS output flow or RTS handshake turns it
    // on.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        flags.cflag |= CRTSCTS;
    if (dcb.fOutX)
        flags.iflag |= IXON;
    if (dcb.fInX)
        flags.iflag |= IXOFF;
    flags.vstart = static_cast<uint8_t>(dcb.XonChar);
    flags.vstop = static_cast<uint8_t>(dcb.XoffChar);
}

void TtyToDcb(const TtyFlags& flags, DCB& dcb)
{
    // Only the output rate is read back; DcbToTty writes the same rate to both directions.
    dcb.BaudRate = flags.ospeed;
    dcb.ByteSize = ByteSize(flags.cflag);
    dcb.fParity = (flags.cflag & PARENB) ? 1 : 0;
    if (!(flags.cflag & PARENB))
        dcb.Parity = NOPARITY;
    else if (flags.cflag & CMSPAR)
        dcb.Parity = (flags.cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (flags.cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // CSTOPB reads back as ONE5STOPBITS with 5 data bits and as TWOSTOPBITS otherwise, so
    // TWOSTOPBITS set with 5 data bits returns as ONE5STOPBITS.
    if (!(flags.cflag & CSTOPB))
        dcb.StopBits = ONESTOPBIT;
    else
        dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    const bool rtsCts = (flags.cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = rtsCts ? 1 : 0;
    // Without CRTSCTS, a stored handshake RTS mode becomes ENABLE, while the other RTS modes in
    // dcb stay as they were.
    if (rtsCts)
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = (flags.iflag & IXON) ? 1 : 0;
    dcb.fInX = (flags.iflag & IXOFF) ? 1 : 0;
    dcb.XonChar = static_cast<char>(flags.vstart);
    dcb.XoffChar = static_cast<char>(flags.vstop);
}

void MakeRaw(TtyFlags& flags)
{
    // Clears input translation, stripping and break handling, output processing and the local
    // modes; CLOCAL makes the line ignore carrier detect.
    flags.iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IGNPAR);
    flags.oflag &= ~OPOST;
    flags.lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    flags.cflag |= CREAD | CLOCAL;
    // VMIN 1 with VTIME 0 makes a read return as soon as one byte is there, with no inter-byte
    // timer.
    flags.vmin = 1;
    flags.vtime = 0;
}

uint32_t ReadTtyFlags(int fd, TtyFlags& flags)
{
    termios2 tio {};
    if (IoctlRetry(fd, TCGETS2, &tio) < 0)
        return ErrorFromErrno(errno);
    flags.iflag = tio.c_iflag;
    flags.oflag = tio.c_oflag;
    flags.cflag = tio.c_cflag;
    flags.lflag = tio.c_lflag;
    flags.ispeed = tio.c_ispeed;
    flags.ospeed = tio.c_ospeed;
    flags.vstart = tio.c_cc[VSTART];
    flags.vstop = tio.c_cc[VSTOP];
    flags.vmin = tio.c_cc[VMIN];
    flags.vtime = tio.c_cc[VTIME];
    return ERROR_SUCCESS;
}

uint32_t WriteTtyFlags(int fd, const TtyFlags& flags)
{
    // The current termios2 is fetched first, so the fields that flags does not carry are written
    // back unchanged.
    termios2 tio {};
    if (IoctlRetry(fd, TCGETS2, &tio) < 0)
        return ErrorFromErrno(errno);
    tio.c_iflag = flags.iflag;
    tio.c_oflag = flags.oflag;
    tio.c_cflag = flags.cflag;
    tio.c_lflag = flags.lflag;
    tio.c_ispeed = flags.ispeed;
    tio.c_ospeed = flags.ospeed;
    tio.c_cc[VSTART] = flags.vstart;
    tio.c_cc[VSTOP] = flags.vstop;
    tio.c_cc[VMIN] = flags.vmin;
    tio.c_cc[VTIME] = flags.vtime;
    if (IoctlRetry(fd, TCSETS2, &tio) < 0)
        return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

uint32_t FlushTty(int fd, bool receive, bool transmit)
{
    // When neither buffer is asked for, no ioctl is made.
    if (!receive && !transmit)
        return ERROR_SUCCESS;
    const int which = receive && transmit ? TCIOFLUSH : (receive ? TCIFLUSH : TCOFLUSH);
    if (IoctlRetry(fd, TCFLSH, which) < 0)
        return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}
