#pragma once

#include "commands/Codec.h"
#include "session/ReceiveTap.h"
#include "session/TransferDelay.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class DisplaySink;
class ElapsedTime;
class CounterDisplay;
struct Command;
class MessageSink;
class ReplyWatch;
class SessionLog;
struct ByteCounters;
struct CommandSet;
struct TerminalOptions;

// The port as the transmit engine writes to it.
class TransmitPort
{
public:
    virtual ~TransmitPort() = default;
    // Writes one byte within timeoutMs; answers the port's last error afterwards (0: sent).
    virtual uint32_t WriteByte(uint8_t byte, uint32_t timeoutMs) = 0;
    // Holds the line in the break state for 1000 ms; a failure is not reported.
    virtual void SendBreak() = 0;
    // The port's own text for an error code.
    virtual const char* ErrorText(uint32_t code) const = 0;
};

// A serial port as the transmit engine's port.
class ComTransmitPort : public TransmitPort
{
public:
    // port belongs to the caller and must outlive this object.
    explicit ComTransmitPort(CComPort& port)
        : port_(port)
    { }
    uint32_t WriteByte(uint8_t byte, uint32_t timeoutMs) override;
    void SendBreak() override;
    const char* ErrorText(uint32_t code) const override;

private:
    CComPort& port_;
};

// The command list box as the transmit engine sees it: its number of lines, the selected line
// (-1 for none), and selecting one while Send All sends it.
class CommandSelection
{
public:
    virtual ~CommandSelection() = default;
    virtual int LineCount() const = 0;
    virtual int Selected() const = 0;
    virtual void Select(int index) = 0;
};

// What the transmit engine works with. Everything belongs to the caller, must outlive the
// engine and is used on the user-interface thread.
struct TransmitTarget
{
    TransmitPort& port;
    DisplaySink& display; // the echo of what is sent and the port's errors
    ElapsedTime& timing; // "From Tx" stamps measure from the sends
    ByteCounters& counters; // the transmitted-byte counter
    CounterDisplay& counterDisplay; // shown after each command
    const CommandSet& commands; // the commands, the terminator and the two delays
    CommandSelection& selection;
    MessageSink& messages; // the message boxes the engine shows
};

// Puts command data on the line: every way of sending ends in SendTokens, which appends the
// common terminator, echoes the sequence into the data view, writes it one byte at a time under
// the write time-out with the character delay, waits at block marks and pauses, and counts it.
// Apart from EndRuns, the engine keeps no state; it waits on the user-interface thread without
// processing events, and a termination signal ends any wait and any send at once. A port error
// ends only the sequence it happened in: each failing send reports it, and a run of repetitions
// or commands goes on with the next.
class TransmitEngine
{
public:
    // options and timer belong to the caller and must outlive the engine. The timer gives the
    // time of each send and waits out the delays and pauses.
    TransmitEngine(const TransmitTarget& target, const TerminalOptions& options,
        TransferTimer& timer = RealTransferTimer());

    // Sends count tokens and the terminator. Returns 0, or the port error that ended the send
    // (reported in the data view). A termination signal ends it early, uncounted, with 0.
    uint32_t SendTokens(const CommandToken* tokens, int count);
    // The selected command with its repeat count, events processed between repetitions; the
    // run ends early when the window is closed meanwhile. A command with a wait waits for its
    // reply after each send, and a time-out that stops ends the run.
    void SendCommand();
    // Every command once, in list order, each selected while it is sent, waiting for the replies
    // of those that wait; ends early when the window is closed meanwhile or a wait stops it.
    void SendAll();
    // The hot keys: command n (1 to 13, counted from 1) with its repeat count. True when a
    // command was found (also when a negative repeat sent nothing).
    bool SendCommandByNumber(int n);
    // The command line's text (single bytes), read in mode 1 as text (plus a carriage return),
    // in mode 0 in the hex form.
    void SendCommandLine(const std::string& text, int mode);
    // One character typed into the data view; the Shift and Control keys (16, 17) send nothing.
    void SendTypedChar(uint8_t c);
    // Bytes typed as text or pasted, each sent, echoed and counted as a typed character (0x10
    // and 0x11 included: here they are Ctrl+P and Ctrl+Q, not the Shift and Control keys).
    // Stops at the first byte the port refuses and returns its error, else 0.
    uint32_t SendTypedText(std::string_view bytes);
    void SendBreak();
    // The session log that what is sent goes to (Log to File); nullptr for none. It must
    // outlive the engine.
    void SetLog(SessionLog* log) { log_ = log; }
    // The window has closed (its port too): a run of repetitions or commands ends there rather
    // than going on unseen, and so does a wait for a reply.
    void EndRuns();
    // Where the waits for a reply see the received data; without it a wait sees nothing and
    // lasts its time-out. tap must outlive the engine.
    void SetReceiveTap(ReceiveTap& tap) { tap_ = &tap; }
    // Stop or Cancel: a wait for a reply under way ends at once, and so does its run.
    void EndWaits();
    // True while a send waits for a reply.
    bool IsWaiting() const { return !watches_.empty(); }
    // A command's data and checksum once, without its repeat count or wait (what an answer
    // sends). Returns as SendTokens.
    uint32_t SendCommandData(const Command& command);

private:
    // One send of a command: its data and checksum, then its wait for a reply when it has one,
    // events processed meanwhile. False when the run of commands or repetitions must end there
    // (a wait timed out that stops the run, or was ended).
    bool SendCommandOnce(const Command& command);
    bool WaitForReply(const Command& command, ReplyWatch& watch);
    // The window was closed or the program is asked to end: a run sends nothing more.
    bool IsRunOver() const;
    // Writes, echoes and counts one typed byte; returns the port's error, 0 when sent.
    uint32_t SendTypedByte(uint8_t c);

    TransmitTarget target_;
    const TerminalOptions& options_;
    TransferTimer& timer_;
    bool runsEnded_ = false;
    ReceiveTap ownTap_; // hears nothing: stands for a receive path not given
    ReceiveTap* tap_ = &ownTap_;
    // The waits under way, innermost last (an event processed in a wait may start another send).
    std::vector<ReplyWatch*> watches_;
    SessionLog* log_ = nullptr;
};
