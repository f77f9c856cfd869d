#pragma once

#include "settings/UniqueFd.h"

#include <chrono>

// SIGTERM, SIGINT and SIGHUP (a session logging out, kill, Ctrl+C in a terminal) as a request to
// end the program. The handler records the request and writes one byte into a self-pipe: the
// event loop watches its read end (app/TerminationRequest.h), and the waits below, which run on
// the user-interface thread without the event loop, wait on it. One object per process; the
// handlers stay installed, and a request stays recorded, until it goes.
class TerminationSignal
{
public:
    TerminationSignal();
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // False when the pipe could not be made; the signals then keep their default action.
    bool IsInstalled() const { return readEnd_.IsValid(); }
    // Readable once a request has come; -1 when not installed.
    int ReadFd() const { return readEnd_.Get(); }
    // Empties the pipe; the request itself stays recorded.
    void Drain();

private:
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
};

// True once a termination signal has come while a TerminationSignal exists.
bool IsTerminationRequested();

// The read end of the pipe of the TerminationSignal that exists, -1 when none: a wait that runs
// the event loop watches a copy of it.
int TerminationReadFd();

// Waits for duration on the calling thread without processing events, as the transmit engine
// and the upload do. Returns true when the whole time passed, false as soon as a termination
// signal comes (at once when one came before).
bool WaitUnlessTerminated(std::chrono::milliseconds duration);
// The same until deadline, to within microseconds: the thread's timer slack is low meanwhile, and
// a short wait spins its last tenth of a millisecond or so on the clock.
bool WaitUnlessTerminatedUntil(std::chrono::steady_clock::time_point deadline);
