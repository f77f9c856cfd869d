#pragma once

#include "serial/ComListener.h"

// The main window's serial port: a listener port that is opened with the window object itself as
// the target of its notifications.
class CSerialWnd : public CComListener
{
public:
    using CComListener::CComListener;

    // Stops the listener before this object's part of it goes.
    ~CSerialWnd() override;

    // As OpenWithHandle, with the window (or null) as the notification target.
    virtual uint32_t OpenWithWindow(const std::string& portName, PostTarget* window,
        uint32_t messageId, int32_t userValue, uint32_t inQueue, uint32_t outQueue);
};
