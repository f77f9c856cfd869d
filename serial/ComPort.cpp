/*
 * Wraps one device opened through a PortDirectory and keeps, per calling thread, the code of the
 * last operation. Most operations start with Begin, which clears the calling thread's error slot
 * and checks that a device is open, and end with Fail, which stores the result there. ErrorSlot
 * sends the codes of the thread marked by ListenOnThisThread to threadError_ and all others to
 * lastError_. Settings changes read the DCB, change fields and write it back whole. Transfers end
 * within the call, and Complete then fills a caller's record. Open must succeed before the other
 * operations do anything but fail.
 */
#include "serial/ComPort.h"

#include "serial/platform/DeviceFactory.h"
#include "serial/platform/Event.h"
#include "serial/platform/PortHolder.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kBreakTime {1000};
// Installed by Open; SetEventChar can later add EV_RXFLAG to whatever mask is current.
constexpr uint32_t kDefaultEventMask = EV_RXCHAR | EV_BREAK | EV_ERR;

// The port whose listener runs on this thread, if any.
thread_local const CComPort* t_listenedPort = nullptr;

} // namespace

CComPort::CComPort(PortDirectory& directory)
    : directory_(directory)
{ }

CComPort::~CComPort()
{
    // Qualified, so the base Close runs even though the derived part is already destroyed.
    CComPort::Close();
}

void CComPort::ListenOnThisThread() const
{
    // One mark per thread: marking another port on the same thread replaces this one, and calls on
    // other ports from this thread still use their lastError_.
    t_listenedPort = this;
}

std::atomic<uint32_t>& CComPort::ErrorSlot()
{
    return t_listenedPort == this ? threadError_ : lastError_;
}

uint32_t CComPort::Fail(uint32_t code)
{
    // Success is stored too, so a successful call hides an earlier failure in the same slot.
    ErrorSlot().store(code);
    return code;
}

bool CComPort::Begin()
{
    // Cleared first, so a closed port leaves ERROR_INVALID_HANDLE and nothing older.
    ErrorSlot().store(ERROR_SUCCESS);
    if (handle_)
        return true;
    Fail(ERROR_INVALID_HANDLE);
    return false;
}

uint32_t CComPort::ReadSettings(DCB& dcb)
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    return Fail(handle_->GetCommState(dcb));
}

uint32_t CComPort::Open(const std::string& portName, uint32_t inQueue, uint32_t outQueue)
{
    ErrorSlot().store(ERROR_SUCCESS);
    // A second Open fails and leaves the device already open untouched.
    if (handle_)
        return Fail(ERROR_ALREADY_INITIALIZED);
    uint32_t error = ERROR_SUCCESS;
    std::unique_ptr<CommDevice> device
        = CommOpen(GetDeviceName(portName), directory_.Roots(), error);
    if (!device)
        return Fail(error);
    std::unique_ptr<Event> ioEvent = Event::Create(error);
    if (!ioEvent)
        return Fail(error);
    // Both members are set only after device and event exist, so an earlier failure leaves the
    // port closed.
    handle_ = std::move(device);
    ioEvent_ = std::move(ioEvent);
    error = handle_->SetupComm(inQueue, outQueue);
    if (error != ERROR_SUCCESS) {
        // Close clears the slot, so the setup error is stored again afterwards.
        Close();
        return Fail(error);
    }
    // Each of these calls clears the slot on entry, so the code returned is that of
    // SetHandshaking, the last one.
    SetEventMask(kDefaultEventMask);
    SetLineParameters(9600, 8, NOPARITY, ONESTOPBIT);
    SetReadMode(0);
    SetHandshaking(0);
    return ErrorSlot().load();
}

uint32_t CComPort::Close()
{
    ErrorSlot().store(ERROR_SUCCESS);
    if (!handle_)
        return ERROR_SUCCESS;
    ioEvent_.reset();
    handle_.reset();
    return ERROR_SUCCESS;
}

uint32_t CComPort::SetLineParameters(
    uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits)
{
    DCB dcb;
    if (const uint32_t error = ReadSettings(dcb))
        return error;
    dcb.BaudRate = baudRate;
    dcb.ByteSize = dataBits;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    // Parity checking is on only for a parity other than NOPARITY; GetParity reports 0 while it is
    // off.
    dcb.fParity = parity != NOPARITY ? 1 : 0;
    return Fail(handle_->SetCommState(dcb));
}

uint32_t CComPort::SetEventChar(uint8_t eventChar, bool addToMask)
{
    DCB dcb;
    if (const uint32_t error = ReadSettings(dcb))
        return error;
    dcb.EvtChar = static_cast<char>(eventChar);
    // The mask is changed before the DCB is written, and a failure of the mask change is
    // overwritten by the SetCommState code.
    if (addToMask)
        SetEventMask(GetEventMask() | EV_RXFLAG);
    return Fail(handle_->SetCommState(dcb));
}

uint32_t CComPort::SetEventMask(uint32_t mask)
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    return Fail(handle_->SetCommMask(mask));
}

uint32_t CComPort::WaitForEvent(OVERLAPPED* overlapped, uint32_t timeoutMs)
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    OVERLAPPED local;
    local.hEvent = ioEvent_.get();
    OVERLAPPED& record = overlapped ? *overlapped : local;
    const uint32_t result = handle_->WaitCommEvent(receivedEventMask_, record);
    // A wait that completed at once still sets the record's event, so a caller waiting on that
    // event wakes as it would for a pending wait.
    if (result == ERROR_SUCCESS) {
        if (record.hEvent)
            record.hEvent->Set();
        return ERROR_SUCCESS;
    }
    if (result != ERROR_IO_PENDING)
        return Fail(result);
    if (overlapped)
        return ERROR_SUCCESS;
    // The free function, not this method; 0 means the event was set within timeoutMs.
    const uint32_t waited = ::WaitForEvent(*ioEvent_, timeoutMs);
    if (waited == 0)
        return ERROR_SUCCESS;
    // The local record must not outlive this call: end the wait. When it completed just now
    // there is nothing left to cancel and its events are in the received event mask.
    if (!handle_->CancelIo(local))
        return ERROR_SUCCESS;
    // Example: with timeoutMs 500 and no event, the wait is cancelled and ERROR_TIMEOUT is
    // returned; any other wait result gives ERROR_GEN_FAILURE.
    return Fail(waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_GEN_FAILURE);
}

uint32_t CComPort::SetHandshaking(int32_t mode)
{
    DCB dcb;
    if (const uint32_t error = ReadSettings(dcb))
        return error;
    switch (mode) {
    // Modes 0 and 2 turn off all hardware flow and DTR/RTS and differ only in XON/XOFF;
    // GetHandshaking maps both XON/XOFF directions on back to 2.
    case 0:
    case 2:
        dcb.fOutxCtsFlow = 0;
        dcb.fOutxDsrFlow = 0;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fOutX = dcb.fInX = mode == 2 ? 1 : 0;
        break;
    case 1:
        dcb.fOutxCtsFlow = 1;
        dcb.fOutxDsrFlow = 0;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        dcb.fOutX = dcb.fInX = 0;
        break;
    default:
        // An unknown mode fails before anything is written, leaving the DCB unchanged.
        return Fail(E_INVALIDARG);
    }
    return Fail(handle_->SetCommState(dcb));
}

uint32_t CComPort::SetReadMode(int32_t mode)
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    COMMTIMEOUTS timeouts;
    uint32_t error = handle_->GetCommTimeouts(timeouts);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    // Checked after the read, so a failing device reports its own code rather than E_INVALIDARG.
    if (mode != 0 && mode != 1)
        return Fail(E_INVALIDARG);
    // Mode 0 sets the interval to its maximum with both totals 0; mode 1 sets all three to 0.
    timeouts.ReadIntervalTimeout = mode == 0 ? 0xFFFFFFFF : 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    return Fail(handle_->SetCommTimeouts(timeouts));
}

int32_t CComPort::GetBaudRate()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return -1;
    return static_cast<int32_t>(dcb.BaudRate);
}

int32_t CComPort::GetDataBits()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return -1;
    return dcb.ByteSize;
}

int32_t CComPort::GetParity()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return -1;
    return dcb.fParity ? dcb.Parity : 0;
}

int32_t CComPort::GetStopBits()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return -1;
    return dcb.StopBits;
}

int32_t CComPort::GetHandshaking()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return -1;
    // Handshake on either DTR or RTS counts as mode 1, even when set through SetDtrControl or
    // SetRtsControl.
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        return 1;
    if (dcb.fOutX && dcb.fInX)
        return 2;
    return 0;
}

uint32_t CComPort::GetEventMask()
{
    uint32_t mask = 0;
    // 0 is also a valid mask, so only LastError tells a failure apart.
    if (!Begin() || Fail(handle_->GetCommMask(mask)) != ERROR_SUCCESS)
        return 0;
    return mask;
}

uint8_t CComPort::GetEventChar()
{
    DCB dcb;
    if (ReadSettings(dcb) != ERROR_SUCCESS)
        return 0;
    return static_cast<uint8_t>(dcb.EvtChar);
}

uint32_t CComPort::WriteText(
    const char* text, uint32_t* written, OVERLAPPED* overlapped, uint32_t timeoutMs)
{
    return Write(text, static_cast<uint32_t>(std::strlen(text)), written, overlapped, timeoutMs);
}

uint32_t CComPort::Write(
    const void* data, uint32_t length, uint32_t* count, OVERLAPPED* overlapped, uint32_t timeoutMs)
{
    uint32_t local = 0;
    // Zeroed before Begin, so a caller's count reads 0 even when the port is closed.
    uint32_t& counter = count ? *count : local;
    counter = 0;
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    const uint32_t result = handle_->WriteFile(data, length, counter, timeoutMs);
    return Complete(overlapped, result, counter);
}

uint32_t CComPort::Read(
    void* buffer, uint32_t length, uint32_t* count, OVERLAPPED* overlapped, uint32_t timeoutMs)
{
    uint32_t local = 0;
    uint32_t& counter = count ? *count : local;
    counter = 0;
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    const uint32_t result = handle_->ReadFile(buffer, length, counter, timeoutMs);
    return Complete(overlapped, result, counter);
}

uint32_t CComPort::ReadStamped(void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs,
    std::chrono::steady_clock::time_point& arrival)
{
    count = 0;
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    return Fail(handle_->ReadFile(buffer, length, count, timeoutMs, &arrival));
}

uint32_t CComPort::Complete(OVERLAPPED* overlapped, uint32_t result, uint32_t count)
{
    // Transfers finish within the call; a caller's record is completed before it returns.
    if (overlapped) {
        // Count and result go in before the event is set, so a thread woken by the event finds
        // both.
        overlapped->InternalHigh.store(count);
        overlapped->Internal.store(result);
        if (overlapped->hEvent)
            overlapped->hEvent->Set();
    }
    return Fail(result);
}

ProbeResult CComPort::Probe(const std::string& portName)
{
    // A fresh search for a single probe; the two-argument form lets a caller share one across many
    // ports.
    HolderSearch holders(directory_.Roots());
    return Probe(portName, holders);
}

ProbeResult CComPort::Probe(const std::string& portName, HolderSearch& holders)
{
    // Neither Begin nor Fail runs, so the last error stays, but GetDeviceName still overwrites
    // deviceName_.
    return ProbeResultOf(CommProbe(GetDeviceName(portName), holders));
}

std::optional<PortState> CComPort::SavedState() const
{
    if (!handle_)
        return std::nullopt;
    PortState state;
    // Taken from the device's stored copy, without asking the device, so it works after the device
    // has gone.
    handle_->StoredState(state.dcb, state.timeouts, state.eventMask);
    return state;
}

uint32_t CComPort::RestoreState(const PortState& state)
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    // Steps run in order and stop at the first failure, leaving the earlier steps in effect.
    uint32_t error = handle_->SetCommState(state.dcb);
    if (error == ERROR_SUCCESS)
        error = handle_->SetCommTimeouts(state.timeouts);
    if (error == ERROR_SUCCESS)
        error = handle_->SetCommMask(state.eventMask);
    return Fail(error);
}

bool CComPort::IsDeviceGone() const
{
    return handle_ && handle_->IsGone();
}

std::optional<DeviceCheck> CComPort::OpenedDevice() const
{
    return handle_ ? handle_->OpenedAs() : std::nullopt;
}

uint32_t CComPort::Purge()
{
    if (!Begin())
        return ERROR_INVALID_HANDLE;
    return Fail(handle_->PurgeComm(PURGE_TXCLEAR | PURGE_RXCLEAR));
}

uint32_t CComPort::TakeEventMask()
{
    // An atomic exchange, so events stored by a wait between the read and the reset are never
    // lost.
    return receivedEventMask_.exchange(0xFFFFFFFF);
}

uint32_t CComPort::ModemStatusBit(uint32_t bit)
{
    uint32_t status = 0;
    // A failure reads as 0, the same as a line that is off.
    if (!Begin() || Fail(handle_->GetCommModemStatus(status)) != ERROR_SUCCESS)
        return 0;
    return status & bit;
}

bool CComPort::IsCtsOn()
{
    return ModemStatusBit(MS_CTS_ON) != 0;
}

bool CComPort::IsDsrOn()
{
    return ModemStatusBit(MS_DSR_ON) != 0;
}

bool CComPort::IsRingOn()
{
    return ModemStatusBit(MS_RING_ON) != 0;
}

bool CComPort::IsRlsdOn()
{
    return ModemStatusBit(MS_RLSD_ON) != 0;
}

uint32_t CComPort::SetDtrControl(int32_t value)
{
    DCB dcb;
    if (const uint32_t error = ReadSettings(dcb))
        return error;
    // Only the two low bits are kept: 5 becomes 1.
    dcb.fDtrControl = static_cast<uint8_t>(value & 3);
    return Fail(handle_->SetCommState(dcb));
}

uint32_t CComPort::SetRtsControl(int32_t value)
{
    DCB dcb;
    if (const uint32_t error = ReadSettings(dcb))
        return error;
    dcb.fRtsControl = static_cast<uint8_t>(value & 3);
    return Fail(handle_->SetCommState(dcb));
}

uint32_t CComPort::SendBreak()
{
    // Without Begin, success leaves the slot as it was; the return value is 0 whether the port is
    // open or not.
    if (!handle_) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    handle_->SetCommBreak();
    std::this_thread::sleep_for(kBreakTime);
    handle_->ClearCommBreak();
    return 0;
}

const char* CComPort::GetErrorText(uint32_t code) const
{
    return code == ERROR_TIMEOUT ? "Timeout" : "";
}

std::string CComPort::GetDeviceName(const std::string& portName)
{
    // Also kept in deviceName_, so the last name looked up by Open or Probe remains there.
    deviceName_ = directory_.DevicePath(portName);
    return deviceName_;
}
