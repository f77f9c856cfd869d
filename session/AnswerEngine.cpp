/*
 * Matches received chunks against the command set's answer rules and sends the replies later.
 * Received runs on each chunk from the tap, brings the per-rule states in line with FollowRules,
 * limits each rule through MayFire's one-second window and queues the rule. One posted SendQueued
 * per batch then drains the queue, sending either the rule's raw reply bytes or the named command.
 */
#include "session/AnswerEngine.h"

#include "commands/CommandFile.h"
#include "session/DisplaySink.h"
#include "session/TransmitEngine.h"

#include <memory>
#include <string>
#include <utility>

AnswerEngine::AnswerEngine(
    ReceiveTap& tap, const CommandSet& set, TransmitEngine& transmit, DisplaySink& display)
    : tap_(tap)
    , set_(set)
    , transmit_(transmit)
    , display_(display)
{
    // The tap calls Received from here on; the destructor removes the engine again, so the tap
    // never reaches a destroyed listener.
    tap_.Add(*this);
}

AnswerEngine::~AnswerEngine()
{
    tap_.Remove(*this);
}

void AnswerEngine::SetOn(bool on)
{
    on_ = on;
    // Switched on, a rule looks only at what comes from then on.
    for (RuleState& state : states_)
        state.matcher.Reset();
}

uint64_t AnswerEngine::FiredCount(size_t index)
{
    // Syncing first makes index refer to the current list of rules.
    FollowRules();
    return index < states_.size() ? states_[index].fired : 0;
}

void AnswerEngine::FollowRules()
{
    const std::vector<AnswerRule>& rules = set_.answers;
    bool same = rules.size() == states_.size();
    for (size_t i = 0; same && i < rules.size(); ++i)
        same = rules[i] == states_[i].rule;
    // Fast path: every rule is equal to the one its state was made for.
    if (same)
        return;
    std::vector<RuleState> states;
    for (size_t i = 0; i < rules.size(); ++i) {
        // Same pattern, command and reply at the same index keep the matcher's progress and the
        // fired count; other fields take the new rule's values. A rule inserted at index 0 shifts
        // the others, so each one meets a different old rule and usually restarts at zero.
        if (i < states_.size() && states_[i].rule.pattern == rules[i].pattern
            && states_[i].rule.commandName == rules[i].commandName
            && states_[i].rule.reply == rules[i].reply) {
            states.push_back(std::move(states_[i]));
            states.back().rule = rules[i];
        } else {
            states.push_back(RuleState {rules[i], PatternMatcher(rules[i].pattern.bytes)});
        }
    }
    states_ = std::move(states);
}

void AnswerEngine::Received(const char* data, std::size_t size, Clock::time_point)
{
    if (!on_)
        return;
    FollowRules();
    const Clock::time_point now = Clock::now();
    bool queued = false;
    for (RuleState& state : states_) {
        if (!state.rule.enabled || state.rule.pattern.bytes.empty())
            continue;
        // The whole chunk goes through the matcher, so it is right for the next one; however
        // often the pattern is in it, the rule fires once.
        if (!state.matcher.Feed(data, size) || !MayFire(state, now))
            continue;
        ++state.fired;
        queue_.push_back(state.rule);
        queued = true;
    }
    // posted_ keeps to one pending call for any number of firings; posts_ is the context, so a
    // call still queued when the engine dies is dropped.
    if (queued && !posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(
            &posts_, [this] { SendQueued(); }, Qt::QueuedConnection);
    }
}

bool AnswerEngine::MayFire(RuleState& state, Clock::time_point now)
{
    // The window opens at the first firing after a gap, not on a clock second: with
    // kFiringsPerSecond 10, firings 1 to 10 pass, the 11th in that window gets false and the only
    // status line, and a firing a second or more after the window opened starts a new window.
    if (now - state.second >= std::chrono::seconds(1)) {
        state.second = now;
        state.firings = 0;
        state.heldBack = false;
    }
    if (state.firings < kFiringsPerSecond) {
        ++state.firings;
        return true;
    }
    if (!state.heldBack) {
        state.heldBack = true;
        const std::string line = "Answer to \"" + FormatByteString(state.rule.pattern)
            + "\" held back: more than " + std::to_string(kFiringsPerSecond) + " a second\n";
        display_.AppendStatus(line.c_str());
    }
    return false;
}

void AnswerEngine::SendQueued()
{
    // Cleared first, so a rule queued from here on gets a new post rather than waiting.
    posted_ = false;
    while (!queue_.empty()) {
        const AnswerRule rule = std::move(queue_.front());
        queue_.pop_front();
        // No command name means the reply bytes go out as tokens, each widened through unsigned
        // char so bytes above 0x7F do not become negative.
        if (rule.commandName.empty()) {
            std::vector<CommandToken> tokens;
            for (const char c : rule.reply.bytes)
                tokens.push_back(static_cast<unsigned char>(c));
            transmit_.SendTokens(tokens.data(), static_cast<int>(tokens.size()));
            continue;
        }
        bool found = false;
        // The first command with the name wins.
        for (int i = 0; i < set_.commands.Count() && !found; ++i) {
            if (set_.commands.At(i).name == rule.commandName) {
                // A copy: the send may not outlive an edit of the list.
                const std::shared_ptr<const Command> command = set_.commands.Share(i);
                transmit_.SendCommandData(*command);
                found = true;
            }
        }
        if (!found) {
            const std::string line = "Answer to \"" + FormatByteString(rule.pattern)
                + "\": no command \"" + rule.commandName + "\"\n";
            display_.AppendStatus(line.c_str());
        }
    }
}
