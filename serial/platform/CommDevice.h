#pragma once

#include "serial/platform/ArrivalMarks.h"
#include "serial/platform/ByteQueue.h"
#include "serial/platform/CommTypes.h"
#include "serial/platform/Deadline.h"
#include "serial/platform/DeviceCheck.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// An open serial device as the port classes see it: line settings, read time-outs, reads from
// the driver's own receive queue, writes under a time-out, the event mask with one pending event
// wait, line errors, modem lines and break. This base is the driver part that both backends
// share; a backend (a kernel tty, or an in-process virtual device) feeds it received bytes, line
// changes and errors, and carries out what touches the device; DeviceFactory.h chooses and opens
// the backend for a path. Every public operation returns 0 or an error code of
// serial/platform/ErrorCodes.h, and may be called from any thread.
class CommDevice
{
public:
    CommDevice(const CommDevice&) = delete;
    CommDevice& operator=(const CommDevice&) = delete;
    virtual ~CommDevice() = default;

    uint32_t GetCommState(DCB& dcb);
    // Refuses a combination the line cannot carry with ERROR_INVALID_PARAMETER.
    uint32_t SetCommState(const DCB& dcb);
    uint32_t GetCommTimeouts(COMMTIMEOUTS& timeouts);
    uint32_t SetCommTimeouts(const COMMTIMEOUTS& timeouts);
    // Prepares the receive queue for inQueue bytes; the queue still grows past it when needed.
    uint32_t SetupComm(uint32_t inQueue, uint32_t outQueue);
    // A wait that is pending when the mask changes completes with no events. With EV_RXCHAR in
    // the new mask, bytes waiting in the receive queue count as received: the next wait reports
    // them.
    uint32_t SetCommMask(uint32_t mask);
    uint32_t GetCommMask(uint32_t& mask);
    // Waits for events of the mask. Events that happened since the last wait end it at once: the
    // result is then 0 with the events stored. Otherwise the result is ERROR_IO_PENDING; when the
    // wait completes, the events are stored, overlapped.Internal gets the wait's result and
    // overlapped.hEvent is set. overlapped.hEvent is reset when the call starts. Only one wait
    // may be pending (ERROR_INVALID_PARAMETER otherwise).
    uint32_t WaitCommEvent(std::atomic<uint32_t>& events, OVERLAPPED& overlapped);
    // Ends the pending wait that uses overlapped with ERROR_OPERATION_ABORTED, storing no events.
    // False when no such wait was pending (it had completed already).
    bool CancelIo(OVERLAPPED& overlapped);
    // Takes bytes from the receive queue. With the non-blocking time-outs it takes what is there
    // at once; otherwise it waits until length bytes are there and takes them all, or, when
    // timeoutMs runs out first, takes nothing and returns ERROR_TIMEOUT. When bytes were taken and
    // arrival is given, it gets the time the driver took the first of them from the device.
    uint32_t ReadFile(void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs,
        ArrivalMarks::Clock::time_point* arrival = nullptr);
    // Hands the bytes to the device; ERROR_TIMEOUT with a count of 0 when not all of them could
    // go within timeoutMs.
    uint32_t WriteFile(const void* data, uint32_t length, uint32_t& count, uint32_t timeoutMs);
    // PURGE_RXCLEAR and PURGE_TXCLEAR discard the receive queue and the device's buffers.
    uint32_t PurgeComm(uint32_t flags);
    // Takes and clears the line-error flags (CE_*) gathered since the last call.
    uint32_t ClearCommError(uint32_t& errors);
    // The MS_* bits of the input lines; all off on a device without modem lines.
    uint32_t GetCommModemStatus(uint32_t& status);
    uint32_t SetCommBreak();
    uint32_t ClearCommBreak();
    // The settings, time-outs and event mask as last set; kept after the device has gone, so
    // that a port can be opened again as it was.
    void StoredState(DCB& dcb, COMMTIMEOUTS& timeouts, uint32_t& mask);
    // True once the device has gone away (unplugged, hung up). Asks the device as well: a hang-up
    // that the driver has not taken in yet is taken in first (the driver reads what the device
    // still holds), so that the answer never lags behind the device. Not for the driver's thread.
    bool IsGone();
    // What the device is, as checked when it was opened: its kind and device number. Nothing for
    // a device of the program's own (the loopback plug, a virtual null-modem).
    virtual std::optional<DeviceCheck> OpenedAs() const { return std::nullopt; }

protected:
    CommDevice() = default;

    // Backend: read the settings that the device holds into dcb, which comes filled with the
    // settings stored at the last SetCommState.
    virtual uint32_t ReadSettings(DCB& dcb) = 0;
    // Backend: put checked settings into effect, including the DTR and RTS levels they imply.
    virtual uint32_t ApplySettings(const DCB& dcb) = 0;
    // Backend: send bytes before the deadline; on success count is length.
    virtual uint32_t TransmitBytes(const uint8_t* data, uint32_t length, const Deadline& deadline)
        = 0;
    virtual uint32_t ReadModemStatus(uint32_t& status) = 0;
    virtual uint32_t SetBreakState(bool on) = 0;
    // Backend: discard the device's own buffers (the receive queue is cleared already).
    virtual uint32_t FlushDevice(uint32_t flags) = 0;
    // Backend: the event mask changed or the receive queue has room again.
    virtual void StateChanged() { }
    // Backend: whether the device reports a hang-up now; reads nothing.
    virtual bool HasHungUp() { return false; }

    // Driver side, for the backends.
    // Appends received bytes, stamped with the time of the call as their arrival; raises EV_RXCHAR
    // and, for the event character, EV_RXFLAG.
    void Deliver(const uint8_t* data, size_t length);
    // Records events and line-error flags and completes a pending wait they satisfy.
    void Raise(uint32_t events, uint32_t errors);
    // The device has gone (hung up, unplugged): carrier is lost, a pending wait ends, every later
    // operation fails with ERROR_DEVICE_NOT_CONNECTED once the receive queue is empty.
    void MarkGone();
    // Whether MarkGone was called; unlike IsGone it does not ask the device.
    bool IsMarkedGone();
    bool IsGoneLocked() const { return gone_; }
    // True while the receive queue holds so much that the backend should stop reading.
    bool IsQueueFull();
    uint32_t EventMask();
    DCB StoredSettings();

    std::mutex mutex_;
    // Notified whenever received bytes, line states or the device's presence change.
    std::condition_variable changed_;

private:
    void RaiseLocked(uint32_t events, uint32_t errors);
    void MarkGoneLocked();
    void CompleteWaitLocked(uint32_t events, uint32_t result);

    ByteQueue received_;
    ArrivalMarks arrivals_; // of the bytes in received_
    DCB dcb_;
    COMMTIMEOUTS timeouts_;
    uint32_t mask_ = 0;
    uint32_t history_ = 0; // events of the mask since the last wait took them
    uint32_t errors_ = 0;
    bool gone_ = false;
    std::atomic<uint32_t>* waitEvents_ = nullptr;
    OVERLAPPED* waitRecord_ = nullptr;
};

// The level DCB output-line control gives DTR and RTS while the line is idle.
bool DtrOn(const DCB& dcb);
bool RtsOn(const DCB& dcb);
