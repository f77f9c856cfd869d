#pragma once

#include "serial/PortDirectory.h"
#include "serial/ProbeResult.h"
#include "serial/platform/CommTypes.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/ErrorCodes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CommDevice;
class HolderSearch;

// Everything a port was set to: line settings, handshaking, DTR and RTS, event character (in
// the DCB), read mode (the time-outs) and event mask.
struct PortState
{
    DCB dcb;
    COMMTIMEOUTS timeouts;
    uint32_t eventMask = 0;
};

// The program's only access to a serial port: opens a port by name, configures the line, reads
// and writes under a time-out, waits for communication events, reads and drives the modem lines.
// Every operation returns an error code (serial/platform/ErrorCodes.h) and keeps it as the last
// error; getters answer -1 (mask and event character: 0) on failure. One thread uses an object,
// except that the listener layer's thread waits for events beside it.
class CComPort
{
public:
    // Port names are looked up in directory, which must outlive the port and is used only by
    // the thread that opens and probes it.
    explicit CComPort(PortDirectory& directory = ProcessPortDirectory());
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;
    virtual ~CComPort();

    // Opens the port with 9600 8N1, event mask 0x00C1, non-blocking reads and handshaking off.
    virtual uint32_t Open(const std::string& portName, uint32_t inQueue, uint32_t outQueue);
    virtual uint32_t Close();
    virtual uint32_t SetLineParameters(
        uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
    virtual uint32_t SetEventChar(uint8_t eventChar, bool addToMask);
    virtual uint32_t SetEventMask(uint32_t mask);
    // Waits for one of the mask's events; the events go into the received event mask. With a
    // caller's record the call returns 0 at once while the wait goes on; the record's event is set
    // when it completes.
    virtual uint32_t WaitForEvent(OVERLAPPED* overlapped, uint32_t timeoutMs);
    // 0 off, 1 hardware (RTS/CTS), 2 software (XON/XOFF).
    virtual uint32_t SetHandshaking(int32_t mode);
    // 0 non-blocking (a read returns what is there), 1 blocking (until the count has arrived).
    virtual uint32_t SetReadMode(int32_t mode);
    virtual int32_t GetBaudRate();
    virtual int32_t GetDataBits();
    virtual int32_t GetParity();
    virtual int32_t GetStopBits();
    virtual int32_t GetHandshaking();
    virtual uint32_t GetEventMask();
    virtual uint8_t GetEventChar();
    virtual uint32_t WriteText(
        const char* text, uint32_t* written, OVERLAPPED* overlapped, uint32_t timeoutMs);
    // Write and Read transfer up to length bytes within timeoutMs (INFINITE: no limit) and store
    // the count that went through count when it is given. A time-out returns ERROR_TIMEOUT with a
    // count of 0. A caller's record is completed (event set) before the call returns.
    virtual uint32_t Write(const void* data, uint32_t length, uint32_t* count,
        OVERLAPPED* overlapped, uint32_t timeoutMs);
    virtual uint32_t Read(
        void* buffer, uint32_t length, uint32_t* count, OVERLAPPED* overlapped, uint32_t timeoutMs);
    // Read without a record that also gives, when bytes were read, the time (steady clock) at
    // which the driver took the first of them from the device, however long ago that was.
    virtual uint32_t ReadStamped(void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs,
        std::chrono::steady_clock::time_point& arrival);

    // Whether portName could be opened now, and if not, why. Leaves the last error alone.
    ProbeResult Probe(const std::string& portName);
    // The same, asking who holds a tty through holders: a caller that probes many ports gives
    // them all the same search, so that /proc is read once.
    ProbeResult Probe(const std::string& portName, HolderSearch& holders);
    // Discards what waits in the transmit and receive buffers.
    uint32_t Purge();
    // The events of the last completed wait; resets them to 0xFFFFFFFF.
    uint32_t TakeEventMask();
    bool IsCtsOn();
    bool IsDsrOn();
    bool IsRingOn();
    bool IsRlsdOn();
    uint32_t SetDtrControl(int32_t value);
    uint32_t SetRtsControl(int32_t value);
    // Holds the line in the break state for 1000 ms, blocking the caller; always returns 0.
    uint32_t SendBreak();
    // "Timeout" for ERROR_TIMEOUT, otherwise "".
    const char* GetErrorText(uint32_t code) const;
    // The device path that a port name opens (see PortDirectory).
    std::string GetDeviceName(const std::string& portName);
    // The open port's settings as last set, also after its device has gone; nothing when the
    // port is closed. Leaves the last error alone.
    std::optional<PortState> SavedState() const;
    // Puts a saved state into effect on the open port; the code of the first step that fails.
    uint32_t RestoreState(const PortState& state);
    // True while the port is open but its device has gone away (unplugged, hung up); asks the
    // device itself, so a hang-up counts from the moment the device reports it.
    bool IsDeviceGone() const;
    // What the open port's device is, as checked when it was opened (its kind and number):
    // unlike a look at its path afterwards, never another device that took the path since.
    // Nothing when the port is closed or its device is the program's own.
    std::optional<DeviceCheck> OpenedDevice() const;
    uint32_t LastError() const { return lastError_.load(); }
    bool IsOpen() const { return handle_ != nullptr; }

protected:
    // Marks the calling thread as this port's listener: the codes of the operations it calls go
    // to the listener's own error value, so that they never overwrite the last error that the
    // user-interface thread is about to read.
    void ListenOnThisThread() const;
    std::atomic<uint32_t>& ErrorSlot();
    // Stores the code as the calling thread's last error and returns it.
    uint32_t Fail(uint32_t code);
    // Clears the last error and answers whether the port is open (ERROR_INVALID_HANDLE otherwise).
    bool Begin();
    // Begin, then the line settings into dcb; the code of the failing step, kept as the last
    // error, or ERROR_SUCCESS.
    uint32_t ReadSettings(DCB& dcb);
    uint32_t ModemStatusBit(uint32_t bit);
    // Completes a caller's record of a transfer that ended within the call; returns Fail(result).
    uint32_t Complete(OVERLAPPED* overlapped, uint32_t result, uint32_t count);

    PortDirectory& directory_;
    std::unique_ptr<CommDevice> handle_;
    std::string deviceName_;
    std::atomic<uint32_t> lastError_ {0};
    std::atomic<uint32_t> threadError_ {0}; // the listener thread's last error
    std::atomic<uint32_t> receivedEventMask_ {0xFFFFFFFF};
    std::unique_ptr<Event> ioEvent_;
};
