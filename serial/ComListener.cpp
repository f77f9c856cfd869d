#include "serial/ComListener.h"

#include "serial/platform/CommDevice.h"
#include "serial/platform/Event.h"
#include "serial/platform/Thread.h"

CComListener::CComListener(PortDirectory& directory)
    : CComPort(directory)
{ }

CComListener::~CComListener()
{
    if (thread_)
        CComListener::Close();
}

void CComListener::Release()
{
    thread_.reset();
    stopEvent_.reset();
    waitEvent_.reset();
    target_ = nullptr;
    messageId_ = 0;
    userValue_ = 0;
}

uint32_t CComListener::Close()
{
    if (thread_) {
        stopEvent_->Set();
        thread_->Join();
    }
    Release();
    return CComPort::Close();
}

uint32_t CComListener::OpenWithHandle(const std::string& portName, PostTarget* target,
    uint32_t messageId, int32_t userValue, uint32_t inQueue, uint32_t outQueue)
{
    const uint32_t opened = CComPort::Open(portName, inQueue, outQueue);
    if (opened != ERROR_SUCCESS)
        return opened;
    uint32_t error = ERROR_SUCCESS;
    stopEvent_ = Event::Create(error);
    if (stopEvent_)
        waitEvent_ = Event::Create(error);
    if (error == ERROR_SUCCESS) {
        // Set before the thread starts, so that it never sees them unset.
        target_ = target;
        messageId_ = messageId != 0 ? messageId : DefaultComMessage();
        userValue_ = userValue;
        thread_ = std::make_unique<Thread>();
        error = thread_->Start([this] { return ListenThreadProc(); });
    }
    if (error != ERROR_SUCCESS) {
        Release();
        CComPort::Close();
        return Fail(error);
    }
    return LastError();
}

uint32_t CComListener::ListenThreadProc()
{
    ListenOnThisThread();
    OVERLAPPED record;
    record.hEvent = waitEvent_.get();
    Event* const handles[] = {stopEvent_.get(), waitEvent_.get()};
    if (static_cast<int32_t>(WaitForEvent(&record, INFINITE)) < 0)
        return ErrorSlot().load();
    uint32_t exitCode = ERROR_SUCCESS;
    // The stop event comes first, so it wins when both are set; a failed wait ends the thread.
    while (WaitForEvents(handles, 2, INFINITE) == 1) {
        // A wait that the mask change ended reports no events and posts nothing. Its line-error
        // flags are left for the next notification: taking them here would lose them.
        const uint32_t events = TakeEventMask();
        if (events != 0) {
            uint32_t errors = 0;
            const uint32_t cleared = handle_->ClearCommError(errors);
            if (cleared != ERROR_SUCCESS) {
                lastError_.store(cleared);
                errors = 0;
            }
            if (target_)
                target_->PostComMessage(messageId_, PackNotification(events, errors), userValue_);
        }
        // A positive error (the device has gone) leaves the wait event unset: the loop then
        // waits for the stop event alone instead of spinning.
        if (static_cast<int32_t>(WaitForEvent(&record, INFINITE)) < 0) {
            exitCode = ErrorSlot().load();
            break;
        }
    }
    // The record lives on this stack: a wait still pending on it ends here.
    handle_->CancelIo(record);
    return exitCode;
}
