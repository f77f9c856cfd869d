#pragma once

#include "serial/platform/CommTypes.h"

#include <cstdint>

// The part of a kernel tty's settings that the line settings map to, in the kernel's own flag
// values (termios2, which carries any bit rate). Kept apart from the kernel's structures, whose
// header clashes with the C library's termios.h.
struct TtyFlags
{
    uint32_t iflag = 0;
    uint32_t oflag = 0;
    uint32_t cflag = 0;
    uint32_t lflag = 0;
    uint32_t ispeed = 0;
    uint32_t ospeed = 0;
    uint8_t vstart = 0; // XON character
    uint8_t vstop = 0; // XOFF character
    uint8_t vmin = 0;
    uint8_t vtime = 0;
};

// Sets rate, data bits, parity, stop bits and flow control of flags from dcb; every other flag
// stays. One and a half stop bits become the two-stop-bit flag, which a UART sends as 1.5 with 5
// data bits. dcb must be a checked record (CommDevice::SetCommState checks it).
void DcbToTty(const DCB& dcb, TtyFlags& flags);

// Reads rate, data bits, parity, stop bits and flow control from flags into dcb; the fields that
// a tty does not keep (DTR control other than handshake, event character) stay.
void TtyToDcb(const TtyFlags& flags, DCB& dcb);

// Raw mode: no echo, no line editing, no signals, no character translation, receiver on, modem
// control lines ignored for opening, reads return as soon as a byte is there.
void MakeRaw(TtyFlags& flags);

// termios2 round trip on an open tty (system calls retried on EINTR). Writing keeps the control
// characters and line discipline that flags does not carry. Both return 0 or the mapped errno.
uint32_t ReadTtyFlags(int fd, TtyFlags& flags);
uint32_t WriteTtyFlags(int fd, const TtyFlags& flags);

// Discards what waits in the kernel's receive and/or transmit buffer.
uint32_t FlushTty(int fd, bool receive, bool transmit);
