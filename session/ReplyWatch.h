#pragma once

#include "commands/BytePattern.h"
#include "session/ReceiveTap.h"
#include "settings/UniqueFd.h"

#include <chrono>
#include <string>

class QEventLoop;

// How a wait for a reply ended.
enum class WaitOutcome {
    Matched,
    TimedOut,
    Ended, // Stop, Cancel, the window closing or a termination signal
};

// One wait of a send for a reply: from its construction (just before the command's first byte
// goes out) it looks for a pattern in the chunks the receive path reads that arrived since
// then. Wait runs the event loop, so the receive path, the view and the rest of the window go
// on, and returns on the match, the deadline or End, whichever comes first; nothing polls.
// On the user-interface thread.
class ReplyWatch : public ReceiveTap::Listener
{
public:
    using Clock = ReceiveTap::Clock;

    // Registers with tap, which must outlive the watch. pattern must not be empty.
    ReplyWatch(ReceiveTap& tap, std::string pattern);
    ~ReplyWatch() override;
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // Returns at once when the pattern came already or the wait was ended.
    WaitOutcome Wait(std::chrono::milliseconds timeout);
    // Ends the wait at once (or the one about to begin) as Ended.
    void End();

    void Received(const char* data, std::size_t size, Clock::time_point arrival) override;

private:
    ReceiveTap& tap_;
    PatternMatcher matcher_;
    const Clock::time_point since_;
    bool matched_ = false;
    bool ended_ = false;
    QEventLoop* loop_ = nullptr; // while Wait runs
};
