#include "session/TransmitEngine.h"

#include "commands/CommandFile.h"
#include "serial/ComPort.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/EventPump.h"
#include "session/ReplyWatch.h"
#include "session/SessionLog.h"
#include "session/TerminationSignal.h"
#include "session/TransferDelay.h"
#include "settings/TerminalOptions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = TransferTimer::Clock;

// The command line sent as text keeps at most this many characters.
constexpr size_t kCommandLineTextLength = 1023;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kShiftKey = 16;
constexpr uint8_t kControlKey = 17;
constexpr char kNoCommandsMessage[] = "Create a new command first!";

// Logs the bytes of the first count tokens of a sequence (pauses and block marks are no bytes).
void LogSent(SessionLog& log, const std::vector<CommandToken>& sequence, int count,
    Clock::time_point start, Clock::time_point end)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        if (const CommandToken token = sequence[static_cast<size_t>(i)]; token <= kLargestByteToken)
            bytes += static_cast<char>(token);
    }
    log.SentCommand(bytes.data(), bytes.size(), start, end);
}

} // namespace

uint32_t ComTransmitPort::WriteByte(uint8_t byte, uint32_t timeoutMs)
{
    port_.Write(&byte, 1, nullptr, nullptr, timeoutMs);
    return port_.LastError();
}

void ComTransmitPort::SendBreak()
{
    port_.SendBreak();
}

const char* ComTransmitPort::ErrorText(uint32_t code) const
{
    return port_.GetErrorText(code);
}

TransmitEngine::TransmitEngine(
    const TransmitTarget& target, const TerminalOptions& options, TransferTimer& timer)
    : target_(target)
    , options_(options)
    , timer_(timer)
{ }

uint32_t TransmitEngine::SendTokens(const CommandToken* tokens, int count)
{
    const CommandSet& set = target_.commands;
    // A copy: the delays and terminator may not change while the bytes go out, and the
    // caller's tokens may belong to a command the user is about to edit.
    const uint32_t charDelay = set.charDelay;
    const uint32_t blockDelay = set.blockDelay;
    std::vector<CommandToken> sequence(tokens, tokens + std::max(count, 0));
    sequence.insert(sequence.end(), set.terminator.tokens.begin(),
        set.terminator.tokens.begin() + std::max(set.terminator.count, 0));
    const int n = static_cast<int>(sequence.size());

    const TerminalOptions& options = options_;
    if (options.showRxTx)
        target_.display.Append("TX: ", kLabelColor);
    std::string echo;
    if (options.hexMode)
        FormatHexData(sequence.data(), n, echo);
    else
        FormatTextData(sequence.data(), n, echo);
    echo += '\n';
    target_.display.Append(echo.c_str(), kTransmittedColor);

    const Clock::time_point start = timer_.Now();
    TransferPacer pacer(timer_);
    uint32_t error = 0;
    int done = 0;
    for (; done < n && error == 0 && !IsTerminationRequested(); ++done) {
        const CommandToken token = sequence[static_cast<size_t>(done)];
        if (token <= kLargestByteToken) {
            error = target_.port.WriteByte(static_cast<uint8_t>(token), options.txTimeout);
            if (error == 0)
                pacer.Wait(charDelay);
        } else if (token == kBlockMark) {
            pacer.Wait(blockDelay);
        } else {
            pacer.Wait(token & kLongestPause);
        }
    }
    if (options.measureDelays == MeasureDelays::FromTx)
        target_.timing.Transmitted(start, timer_.Now());
    if (log_)
        LogSent(*log_, sequence, done - (error != 0 ? 1 : 0), start, timer_.Now());
    if (error != 0) {
        target_.display.ReportPortError(error, target_.port.ErrorText(error));
        return error;
    }
    // Cut short because the program ends: what went out is not counted.
    if (done < n)
        return 0;
    pacer.Wait(blockDelay);
    target_.counters.tx += static_cast<uint32_t>(n);
    target_.counterDisplay.ShowCounters();
    return 0;
}

void TransmitEngine::SendCommand()
{
    if (target_.selection.LineCount() == 0) {
        target_.messages.ShowMessage(kNoCommandsMessage);
        return;
    }
    // Held for the whole run: the user may edit, delete or reload commands while events are
    // processed between repetitions, and this command must outlive that.
    const std::shared_ptr<const Command> command
        = target_.commands.commands.Share(target_.selection.Selected());
    if (!command)
        return;
    if (command->repeat == 0) {
        SendCommandOnce(*command);
        return;
    }
    for (int32_t done = 0; done < static_cast<int32_t>(command->repeat) && !IsRunOver(); ++done) {
        // A failed repetition has reported its error; the run goes on with the next one.
        if (!SendCommandOnce(*command))
            return;
        PumpMessages();
        PumpMessages();
    }
}

void TransmitEngine::SendAll()
{
    // The list is looked at anew for each command, as it may change while events are processed.
    for (int i = 0; i < target_.commands.commands.Count() && !IsRunOver(); ++i) {
        const std::shared_ptr<const Command> command = target_.commands.commands.Share(i);
        target_.selection.Select(i);
        if (!SendCommandOnce(*command))
            return;
        PumpMessages();
        const uint32_t blockDelay = target_.commands.blockDelay;
        if (static_cast<int32_t>(blockDelay) > 0) {
            timer_.Wait(std::chrono::milliseconds(blockDelay));
            PumpMessages();
        }
    }
}

bool TransmitEngine::SendCommandByNumber(int n)
{
    if (n == 0)
        return false;
    if (target_.selection.LineCount() == 0) {
        target_.messages.ShowMessage(kNoCommandsMessage);
        return false;
    }
    const std::shared_ptr<const Command> command = target_.commands.commands.Share(n - 1);
    if (!command)
        return false;
    const int32_t repeat = static_cast<int32_t>(command->repeat);
    if (repeat == 0) {
        SendCommandOnce(*command);
        return true;
    }
    // No events are processed here, unless the command waits for a reply; the command is held
    // for the run all the same.
    for (int32_t done = 0; done < repeat && !IsRunOver(); ++done) {
        if (!SendCommandOnce(*command))
            break;
        timer_.Wait(std::chrono::milliseconds(1));
    }
    return true;
}

uint32_t TransmitEngine::SendCommandData(const Command& command)
{
    const std::vector<CommandToken> tokens = SentTokens(command);
    return SendTokens(tokens.data(), static_cast<int>(tokens.size()));
}

bool TransmitEngine::SendCommandOnce(const Command& command)
{
    if (!command.wait) {
        SendCommandData(command);
        return true;
    }
    // Watching from before the first byte leaves: a quick reply is read only once the events are
    // processed, in the wait, but it is not missed.
    ReplyWatch watch(*tap_, command.wait->pattern.bytes);
    // No reply comes to what did not go out: the port's error is shown, and the run stops or
    // goes on as after a time-out.
    if (SendCommandData(command) != 0)
        return command.wait->onTimeout == TimeoutAction::GoOn;
    return WaitForReply(command, watch);
}

bool TransmitEngine::WaitForReply(const Command& command, ReplyWatch& watch)
{
    const ReplyWait& wait = *command.wait;
    watches_.push_back(&watch);
    if (runsEnded_)
        watch.End();
    const WaitOutcome outcome = watch.Wait(std::chrono::milliseconds(wait.timeoutMs));
    watches_.erase(std::find(watches_.begin(), watches_.end(), &watch));
    if (outcome == WaitOutcome::Matched)
        return true;
    if (IsRunOver())
        return false; // the window is going: nobody reads a status line
    const std::string what
        = "\"" + FormatByteString(wait.pattern) + "\" after command \"" + command.name + "\"";
    if (outcome == WaitOutcome::Ended) {
        target_.display.AppendStatus(("Wait for " + what + " ended\n").c_str());
        return false;
    }
    const bool goOn = wait.onTimeout == TimeoutAction::GoOn;
    const std::string line = "No " + what + " within " + std::to_string(wait.timeoutMs) + " ms"
        + (goOn ? ": going on\n" : ": run stopped\n");
    target_.display.AppendStatus(line.c_str());
    return goOn;
}

void TransmitEngine::EndRuns()
{
    runsEnded_ = true;
    EndWaits();
}

void TransmitEngine::EndWaits()
{
    for (ReplyWatch* watch : watches_)
        watch->End();
}

void TransmitEngine::SendCommandLine(const std::string& text, int mode)
{
    std::vector<CommandToken> tokens(kMaxCommandTokens);
    int count = 0;
    if (mode == 1) {
        if (!text.empty()) {
            const std::string_view line = std::string_view(text).substr(0, kCommandLineTextLength);
            count = TextToTokens(line, tokens.data(), kMaxCommandTokens);
            tokens[static_cast<size_t>(count++)] = kCarriageReturn;
        }
    } else {
        count = ParseHexData(text, tokens.data(), kMaxCommandTokens);
    }
    if (count == 0)
        return;
    target_.display.AppendLineFeed();
    SendTokens(tokens.data(), count);
}

void TransmitEngine::SendTypedChar(uint8_t c)
{
    if (c != kShiftKey && c != kControlKey)
        SendTypedByte(c);
}

uint32_t TransmitEngine::SendTypedText(std::string_view bytes)
{
    // A port that refuses one byte refuses the rest too: stop instead of waiting out the write
    // time-out once for every byte of a long paste.
    for (const char c : bytes) {
        if (const uint32_t error = SendTypedByte(static_cast<uint8_t>(c)))
            return error;
    }
    return 0;
}

uint32_t TransmitEngine::SendTypedByte(uint8_t c)
{
    const TerminalOptions& options = options_;
    const Clock::time_point start = timer_.Now();
    const uint32_t error = target_.port.WriteByte(c, options.txTimeout);
    if (options.showTxData) {
        std::array<char, 4> text {};
        if (options.hexMode)
            std::snprintf(text.data(), text.size(), "%02X ", c);
        else
            text[0] = static_cast<char>(c);
        target_.display.Append(text.data(), kTransmittedColor);
        if (c == kCarriageReturn)
            target_.display.AppendLineFeed();
    }
    if (error != 0)
        target_.display.ReportPortError(error, target_.port.ErrorText(error));
    else
        ++target_.counters.tx;
    if (options.measureDelays == MeasureDelays::FromTx)
        target_.timing.Transmitted(start, timer_.Now());
    if (log_ && error == 0)
        log_->SentTyped(static_cast<char>(c), start, timer_.Now());
    return error;
}

void TransmitEngine::SendBreak()
{
    target_.port.SendBreak();
}

bool TransmitEngine::IsRunOver() const
{
    return runsEnded_ || IsTerminationRequested();
}
