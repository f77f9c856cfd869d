#pragma once

#include <QEvent>

#include <cstdint>
#include <string>

// Custom event types registered under a name, once per process: the same name always gives
// the same type, the way a registered window message does. User-interface thread only.
int RegisteredEventType(const std::string& name);

// One port notification, carried from the listener thread into the window's queue.
class PortNotification : public QEvent
{
public:
    PortNotification(uint32_t message, uint32_t wParam)
        : QEvent(static_cast<QEvent::Type>(message))
        , wParam_(wParam)
    { }
    uint32_t WParam() const { return wParam_; }

private:
    uint32_t wParam_;
};

// Registers the port notification "CSerialWnd_DefaultComMsg" and makes it the message of ports
// opened with message id 0. Safe to call again.
void RegisterComMessage();
