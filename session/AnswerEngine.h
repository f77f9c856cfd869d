#pragma once

#include "commands/BytePattern.h"
#include "commands/CommandScript.h"
#include "session/ReceiveTap.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

class DisplaySink;
class TransmitEngine;
struct CommandSet;

// The answers the terminal gives by itself, so that it can play the far end of another program:
// each rule of the command set's answers looks for its pattern in the received chunks, across
// their borders, and fires at most once per chunk; a firing queues its command (by name, data
// and checksum once) or its bytes to be sent through the transmit engine once the events are
// processed, that is after the send under way, echoed, counted and stamped like any send. A rule
// that fires more than kFiringsPerSecond times in a second is held back for the rest of that
// second, with one status line. On the user-interface thread.
class AnswerEngine : public ReceiveTap::Listener
{
public:
    using Clock = ReceiveTap::Clock;
    static constexpr int kFiringsPerSecond = 10;

    // Everything belongs to the caller and must outlive the engine; it listens on tap from here
    // on, answering once switched on.
    AnswerEngine(
        ReceiveTap& tap, const CommandSet& set, TransmitEngine& transmit, DisplaySink& display);
    ~AnswerEngine() override;
    AnswerEngine(const AnswerEngine&) = delete;
    AnswerEngine& operator=(const AnswerEngine&) = delete;

    // The global switch (Commands > Answers); off, nothing is matched or sent.
    void SetOn(bool on);
    bool IsOn() const { return on_; }
    // How often rule index (of the command set's answers) has fired since it was made or
    // changed; 0 for no such rule.
    uint64_t FiredCount(size_t index);

    void Received(const char* data, std::size_t size, Clock::time_point arrival) override;

private:
    struct RuleState
    {
        AnswerRule rule;
        PatternMatcher matcher;
        uint64_t fired = 0;
        Clock::time_point second {}; // the start of the second counted in firings
        int firings = 0;
        bool heldBack = false; // said for this second
    };

    // Follows the command set's rules when they changed (a load, the Answers dialog): a rule
    // that is the same at its place keeps its count and its place in the stream.
    void FollowRules();
    bool MayFire(RuleState& state, Clock::time_point now);
    void SendQueued();

    ReceiveTap& tap_;
    const CommandSet& set_;
    TransmitEngine& transmit_;
    DisplaySink& display_;
    bool on_ = false;
    std::vector<RuleState> states_;
    std::deque<AnswerRule> queue_;
    bool posted_ = false; // a send of the queue is posted
    QObject posts_; // queued sends die with it
};
