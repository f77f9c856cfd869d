/*
 * The signed cast makes values past 0x7FFFFFFF negative, so they wait nothing.
 */
#include "terminal/TransferDelay.h"

#include "controls/TerminationSignal.h"

#include <chrono>

void WaitTransferDelay(uint32_t delayMs)
{
    if (static_cast<int32_t>(delayMs) > 0)
        WaitUnlessTerminated(std::chrono::milliseconds(delayMs));
}
