#include "serial/SerialWnd.h"

CSerialWnd::~CSerialWnd()
{
    // The listener thread calls this object's virtual operations: it must end while the object
    // is still whole.
    if (IsOpen())
        CSerialWnd::Close();
}

uint32_t CSerialWnd::OpenWithWindow(const std::string& portName, PostTarget* window,
    uint32_t messageId, int32_t userValue, uint32_t inQueue, uint32_t outQueue)
{
    return OpenWithHandle(portName, window, messageId, userValue, inQueue, outQueue);
}
