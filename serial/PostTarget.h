#pragma once

#include <cstdint>

// Where a port's listener thread delivers its notifications. The window implements it by posting
// an event into its own queue; PostComMessage is called on the listener thread, must not block and
// must not touch any window state itself.
class PostTarget
{
public:
    virtual ~PostTarget() = default;
    virtual void PostComMessage(uint32_t message, uint32_t wParam, intptr_t lParam) = 0;
};

// What a notification's wParam carries: the events of the completed wait (EV_* bits) in its low
// 16 bits and the line-error flags taken with them (CE_* bits) in its high 16.
struct ComNotification
{
    uint32_t events;
    uint32_t errors;
};

constexpr uint32_t PackNotification(uint32_t events, uint32_t errors)
{
    return (events & 0xFFFF) | ((errors & 0xFFFF) << 16);
}

constexpr ComNotification UnpackNotification(uint32_t wParam)
{
    return {wParam & 0xFFFF, wParam >> 16};
}

// The message id used when a port is opened with message id 0. The program registers its
// notification message under the name "CSerialWnd_DefaultComMsg" once at start and stores the id
// here before any port is opened.
void SetDefaultComMessage(uint32_t id);
uint32_t DefaultComMessage();
