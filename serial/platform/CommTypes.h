#pragma once

#include <atomic>
#include <cstdint>

// Records and flag values that the port classes exchange with the platform layer: the line
// settings, the read time-outs, the completion record of an event wait, and the numbers of the
// event, line-error and modem-status bits.

class Event;

// Time-out value that waits without limit.
constexpr uint32_t INFINITE = 0xFFFFFFFF;

// Communication events (the event mask bits).
constexpr uint32_t EV_RXCHAR = 0x0001; // a character was received
constexpr uint32_t EV_RXFLAG = 0x0002; // the event character was received
constexpr uint32_t EV_TXEMPTY = 0x0004; // the last character of the output was sent
constexpr uint32_t EV_CTS = 0x0008; // CTS changed state
constexpr uint32_t EV_DSR = 0x0010; // DSR changed state
constexpr uint32_t EV_RLSD = 0x0020; // carrier detect changed state
constexpr uint32_t EV_BREAK = 0x0040; // a break was detected on input
constexpr uint32_t EV_ERR = 0x0080; // a line-status error occurred
constexpr uint32_t EV_RING = 0x0100; // a ring indicator was detected

// Line-error flags.
constexpr uint32_t CE_RXOVER = 0x0001; // the receive queue overflowed
constexpr uint32_t CE_OVERRUN = 0x0002; // the receiver lost a character
constexpr uint32_t CE_RXPARITY = 0x0004; // parity error
constexpr uint32_t CE_FRAME = 0x0008; // framing error
constexpr uint32_t CE_BREAK = 0x0010; // break condition

// Modem-status bits.
constexpr uint32_t MS_CTS_ON = 0x0010;
constexpr uint32_t MS_DSR_ON = 0x0020;
constexpr uint32_t MS_RING_ON = 0x0040;
constexpr uint32_t MS_RLSD_ON = 0x0080;

// Purge flags.
constexpr uint32_t PURGE_TXCLEAR = 0x0004;
constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Parity, stop bits and output-line control values of the line settings.
constexpr uint8_t NOPARITY = 0;
constexpr uint8_t ODDPARITY = 1;
constexpr uint8_t EVENPARITY = 2;
constexpr uint8_t MARKPARITY = 3;
constexpr uint8_t SPACEPARITY = 4;
constexpr uint8_t ONESTOPBIT = 0;
constexpr uint8_t ONE5STOPBITS = 1;
constexpr uint8_t TWOSTOPBITS = 2;
constexpr uint8_t DTR_CONTROL_DISABLE = 0;
constexpr uint8_t DTR_CONTROL_ENABLE = 1;
constexpr uint8_t DTR_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_DISABLE = 0;
constexpr uint8_t RTS_CONTROL_ENABLE = 1;
constexpr uint8_t RTS_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_TOGGLE = 3;

// Line settings of an open port. Fields a device cannot keep (a pty keeps neither data bits nor
// parity) read back as the device has them.
struct DCB
{
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8; // 5 to 8
    uint8_t Parity = NOPARITY; // NOPARITY to SPACEPARITY
    uint8_t StopBits = ONESTOPBIT; // ONESTOPBIT to TWOSTOPBITS
    uint8_t fParity = 0; // parity checked and generated
    uint8_t fOutxCtsFlow = 0; // output waits for CTS
    uint8_t fOutxDsrFlow = 0; // output waits for DSR
    uint8_t fDtrControl = DTR_CONTROL_ENABLE;
    uint8_t fRtsControl = RTS_CONTROL_ENABLE;
    uint8_t fOutX = 0; // output obeys XON/XOFF
    uint8_t fInX = 0; // input sends XON/XOFF
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char EvtChar = 0; // receiving it raises EV_RXFLAG
};

// Read time-outs. ReadIntervalTimeout 0xFFFFFFFF with both totals 0 makes a read return at once
// with what is there; all 0 makes it wait until the requested count has arrived.
struct COMMTIMEOUTS
{
    uint32_t ReadIntervalTimeout = 0xFFFFFFFF;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

// Completion record of an operation that may finish after the call returned. The device writes
// the result and then sets hEvent; Internal is ERROR_IO_PENDING while the operation runs.
struct OVERLAPPED
{
    std::atomic<uint32_t> Internal {0}; // error code of the completed operation
    std::atomic<uint32_t> InternalHigh {0}; // bytes transferred
    Event* hEvent = nullptr;
};
