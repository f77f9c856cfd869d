#pragma once

#include <cstdint>

// Waits out a character or block delay of a send or an upload, in milliseconds. The delays are
// stored unsigned but meant signed: 0 and below wait nothing. A termination signal ends the wait
// early (controls/TerminationSignal.h).
void WaitTransferDelay(uint32_t delayMs);
