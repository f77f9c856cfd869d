#pragma once

#include "serial/ComPort.h"
#include "serial/PostTarget.h"

#include <memory>

class Thread;

// A port with one listener thread: the thread waits for the port's communication events and
// posts one notification per completed wait to the target (events and line-error flags packed
// into wParam by PackNotification, the user value as lParam). It never reads data.
class CComListener : public CComPort
{
public:
    // Port names are looked up in directory, as CComPort does.
    explicit CComListener(PortDirectory& directory = ProcessPortDirectory());
    ~CComListener() override;

    // Stops the listener thread (a pending wait is cancelled), then closes the port.
    uint32_t Close() override;
    // Opens the port and starts the listener. messageId 0 stands for DefaultComMessage().
    virtual uint32_t OpenWithHandle(const std::string& portName, PostTarget* target,
        uint32_t messageId, int32_t userValue, uint32_t inQueue, uint32_t outQueue);
    // The listener thread's body; returns its exit code.
    virtual uint32_t ListenThreadProc();

private:
    // Drops the thread (which must have ended), both events and the target.
    void Release();

    std::unique_ptr<Thread> thread_;
    std::unique_ptr<Event> stopEvent_;
    std::unique_ptr<Event> waitEvent_;
    PostTarget* target_ = nullptr;
    uint32_t messageId_ = 0;
    int32_t userValue_ = 0;
};
