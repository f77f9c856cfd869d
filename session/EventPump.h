#pragma once

// Processes every event waiting in the user-interface thread's queue and returns when it is
// empty; never waits for one. Any command of the window may run inside.
void PumpMessages();
