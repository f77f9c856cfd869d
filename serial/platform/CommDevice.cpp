#include "serial/platform/CommDevice.h"

#include "serial/platform/ErrorCodes.h"
#include "serial/platform/Event.h"
#include "serial/platform/LineSettingsCheck.h"

#include <chrono>
#include <cstring>

namespace {

// Above this many unread bytes a backend stops reading its device, so that memory stays bounded
// while the reader is busy; a tty then holds the rest in the kernel (or stops its sender through
// flow control) instead of losing it.
constexpr size_t kQueueLimitBytes = 16 * 1024 * 1024;
// How long IsGone gives the driver to take in a hang-up that the device reports; it does so at
// once unless the machine stalls, and the device is marked gone after it in any case.
constexpr std::chrono::seconds kHangUpTakeInTime {1};

bool IsNonBlocking(const COMMTIMEOUTS& t)
{
    return t.ReadIntervalTimeout == 0xFFFFFFFF && t.ReadTotalTimeoutMultiplier == 0
        && t.ReadTotalTimeoutConstant == 0;
}

bool IsValid(const DCB& dcb)
{
    return dcb.fDtrControl <= DTR_CONTROL_HANDSHAKE && dcb.fRtsControl <= RTS_CONTROL_TOGGLE
        && LineSettingsRefusal(dcb.BaudRate, dcb.ByteSize, dcb.Parity, dcb.StopBits).empty();
}

} // namespace

bool DtrOn(const DCB& dcb)
{
    return dcb.fDtrControl != DTR_CONTROL_DISABLE;
}

bool RtsOn(const DCB& dcb)
{
    // Toggle raises RTS only while sending, so the idle line is low.
    return dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
}

uint32_t CommDevice::GetCommState(DCB& dcb)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return ERROR_DEVICE_NOT_CONNECTED;
        dcb = dcb_;
    }
    return ReadSettings(dcb);
}

uint32_t CommDevice::SetCommState(const DCB& dcb)
{
    if (IsMarkedGone())
        return ERROR_DEVICE_NOT_CONNECTED;
    if (!IsValid(dcb))
        return ERROR_INVALID_PARAMETER;
    const uint32_t result = ApplySettings(dcb);
    if (result == ERROR_SUCCESS) {
        std::lock_guard<std::mutex> lock(mutex_);
        dcb_ = dcb;
    }
    changed_.notify_all();
    return result;
}

uint32_t CommDevice::GetCommTimeouts(COMMTIMEOUTS& timeouts)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timeouts = timeouts_;
    return gone_ ? ERROR_DEVICE_NOT_CONNECTED : ERROR_SUCCESS;
}

uint32_t CommDevice::SetCommTimeouts(const COMMTIMEOUTS& timeouts)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_)
        return ERROR_DEVICE_NOT_CONNECTED;
    timeouts_ = timeouts;
    return ERROR_SUCCESS;
}

uint32_t CommDevice::SetupComm(uint32_t inQueue, uint32_t /*outQueue: writes go straight out*/)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_)
        return ERROR_DEVICE_NOT_CONNECTED;
    received_.Reserve(inQueue);
    return ERROR_SUCCESS;
}

uint32_t CommDevice::SetCommMask(uint32_t mask)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return ERROR_DEVICE_NOT_CONNECTED;
        mask_ = mask;
        // Events that the new mask still wants stay, so that none is lost by the change. Bytes
        // that came while the mask did not ask for them (the driver reads from the open on, before
        // any mask is set) are unread characters all the same: a wait for EV_RXCHAR ends at once.
        history_ &= mask;
        if (received_.Size() != 0)
            history_ |= EV_RXCHAR & mask;
        if (waitRecord_)
            CompleteWaitLocked(0, ERROR_SUCCESS);
    }
    StateChanged();
    return ERROR_SUCCESS;
}

uint32_t CommDevice::GetCommMask(uint32_t& mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mask = mask_;
    return gone_ ? ERROR_DEVICE_NOT_CONNECTED : ERROR_SUCCESS;
}

uint32_t CommDevice::WaitCommEvent(std::atomic<uint32_t>& events, OVERLAPPED& overlapped)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (overlapped.hEvent)
        overlapped.hEvent->Reset();
    if (waitRecord_)
        return ERROR_INVALID_PARAMETER;
    // Events that came before the device went are still reported.
    const uint32_t ready = history_ & mask_;
    if (ready != 0) {
        history_ &= ~ready;
        events.store(ready);
        overlapped.Internal.store(ERROR_SUCCESS);
        return ERROR_SUCCESS;
    }
    if (gone_)
        return ERROR_DEVICE_NOT_CONNECTED;
    overlapped.Internal.store(ERROR_IO_PENDING);
    waitEvents_ = &events;
    waitRecord_ = &overlapped;
    return ERROR_IO_PENDING;
}

bool CommDevice::CancelIo(OVERLAPPED& overlapped)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (waitRecord_ != &overlapped)
        return false;
    waitEvents_ = nullptr;
    CompleteWaitLocked(0, ERROR_OPERATION_ABORTED);
    return true;
}

void CommDevice::CompleteWaitLocked(uint32_t events, uint32_t result)
{
    if (waitEvents_)
        waitEvents_->store(events);
    OVERLAPPED* record = waitRecord_;
    waitEvents_ = nullptr;
    waitRecord_ = nullptr;
    record->InternalHigh.store(0);
    record->Internal.store(result);
    // The record may belong to a thread that returns as soon as it sees the event: it is not
    // touched after this.
    if (record->hEvent)
        record->hEvent->Set();
}

uint32_t CommDevice::ReadFile(void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs,
    ArrivalMarks::Clock::time_point* arrival)
{
    count = 0;
    const Deadline deadline(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    const bool wasFull = received_.Size() >= kQueueLimitBytes;
    if (IsNonBlocking(timeouts_)) {
        if (received_.Size() == 0 && gone_)
            return ERROR_DEVICE_NOT_CONNECTED;
    } else {
        const auto ready = [&] { return received_.Size() >= length || gone_; };
        if (deadline.IsInfinite())
            changed_.wait(lock, ready);
        else if (!changed_.wait_until(lock, deadline.When(), ready))
            return ERROR_TIMEOUT;
        if (received_.Size() < length)
            return ERROR_DEVICE_NOT_CONNECTED;
    }
    count = static_cast<uint32_t>(received_.Take(static_cast<uint8_t*>(buffer), length));
    if (count > 0) {
        const ArrivalMarks::Clock::time_point first = arrivals_.Take(count);
        if (arrival)
            *arrival = first;
    }
    const bool resume = wasFull && received_.Size() < kQueueLimitBytes;
    lock.unlock();
    if (resume)
        StateChanged();
    return ERROR_SUCCESS;
}

uint32_t CommDevice::WriteFile(
    const void* data, uint32_t length, uint32_t& count, uint32_t timeoutMs)
{
    count = 0;
    if (IsMarkedGone())
        return ERROR_DEVICE_NOT_CONNECTED;
    if (length == 0)
        return ERROR_SUCCESS;
    const uint32_t result
        = TransmitBytes(static_cast<const uint8_t*>(data), length, Deadline(timeoutMs));
    if (result == ERROR_SUCCESS)
        count = length;
    return result;
}

uint32_t CommDevice::PurgeComm(uint32_t flags)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return ERROR_DEVICE_NOT_CONNECTED;
        if (flags & PURGE_RXCLEAR) {
            received_.Clear();
            arrivals_.Clear();
        }
    }
    StateChanged();
    return FlushDevice(flags);
}

uint32_t CommDevice::ClearCommError(uint32_t& errors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    errors = errors_;
    errors_ = 0;
    return gone_ ? ERROR_DEVICE_NOT_CONNECTED : ERROR_SUCCESS;
}

uint32_t CommDevice::GetCommModemStatus(uint32_t& status)
{
    status = 0;
    if (IsMarkedGone())
        return ERROR_DEVICE_NOT_CONNECTED;
    return ReadModemStatus(status);
}

uint32_t CommDevice::SetCommBreak()
{
    return IsMarkedGone() ? ERROR_DEVICE_NOT_CONNECTED : SetBreakState(true);
}

uint32_t CommDevice::ClearCommBreak()
{
    return IsMarkedGone() ? ERROR_DEVICE_NOT_CONNECTED : SetBreakState(false);
}

void CommDevice::Deliver(const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    const auto arrived = ArrivalMarks::Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.Append(data, length);
        arrivals_.Add(length, arrived);
        const bool flag = std::memchr(data, static_cast<uint8_t>(dcb_.EvtChar), length) != nullptr;
        RaiseLocked(EV_RXCHAR | (flag ? EV_RXFLAG : 0), 0);
    }
    changed_.notify_all();
}

void CommDevice::Raise(uint32_t events, uint32_t errors)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        RaiseLocked(events, errors);
    }
    changed_.notify_all();
}

void CommDevice::RaiseLocked(uint32_t events, uint32_t errors)
{
    errors_ |= errors;
    history_ |= events & mask_;
    const uint32_t ready = history_ & mask_;
    if (waitRecord_ && ready != 0) {
        history_ &= ~ready;
        CompleteWaitLocked(ready, ERROR_SUCCESS);
    }
}

void CommDevice::MarkGone()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        MarkGoneLocked();
    }
    changed_.notify_all();
}

void CommDevice::MarkGoneLocked()
{
    if (gone_)
        return;
    gone_ = true;
    // A hang-up is the loss of the carrier: a wait for EV_RLSD reports it. Any other pending
    // wait ends with the error, so that nobody waits for a device that is not there.
    history_ |= EV_RLSD & mask_;
    if (waitRecord_) {
        const uint32_t ready = history_ & mask_;
        history_ &= ~ready;
        CompleteWaitLocked(ready, ready ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED);
    }
}

bool CommDevice::IsMarkedGone()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

bool CommDevice::IsGone()
{
    if (IsMarkedGone())
        return true;
    if (!HasHungUp())
        return false;
    // The device has hung up before the driver saw it (a pty's far end that closed is told by
    // its node going, which a watcher may see first): woken, the driver reads what is left and
    // marks the device gone.
    StateChanged();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, kHangUpTakeInTime, [&] { return gone_; }))
        MarkGoneLocked();
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool CommDevice::IsQueueFull()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.Size() >= kQueueLimitBytes;
}

uint32_t CommDevice::EventMask()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mask_;
}

void CommDevice::StoredState(DCB& dcb, COMMTIMEOUTS& timeouts, uint32_t& mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dcb = dcb_;
    timeouts = timeouts_;
    mask = mask_;
}

DCB CommDevice::StoredSettings()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dcb_;
}
