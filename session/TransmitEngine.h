#pragma once

#include "commands/Codec.h"
#include "controls/DataView.h"
#include "session/TransferDelay.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct TerminalOptions;

struct CommandSet;

// What the transmit engine needs of the main window: the port, the data view, the counters and
// the timing reference, the working set with its list box, and the command line. Everything is
// called on the user-interface thread.
class TransmitHost
{
public:
    virtual ~TransmitHost() = default;

    // Writes one byte within timeoutMs; answers the port's last error afterwards (0: sent).
    virtual uint32_t WriteByte(uint8_t byte, uint32_t timeoutMs) = 0;
    // Holds the line in the break state for 1000 ms; a failure is not reported.
    virtual void SendBreak() = 0;

    // Appends text in color; nothing while the view is stopped.
    virtual void AppendText(const char* text, COLORREF color) = 0;
    // Appends a line feed, also while the view is stopped.
    virtual void AppendLineFeed() = 0;
    // The status line of a failed port operation.
    virtual void ReportPortError(uint32_t code) = 0;
    // A send ran from start until now: "From Tx" time stamps measure from it.
    virtual void Transmitted(std::chrono::steady_clock::time_point start) = 0;
    // Adds bytes to the transmitted-byte counter; ShowCounters refreshes the display.
    virtual void CountTransmitted(uint32_t bytes) = 0;
    virtual void ShowCounters() = 0;

    // The commands, the terminator and the two delays.
    virtual const CommandSet& Commands() = 0;
    // The command list box: its number of lines, the selected line (-1 for none), selecting one.
    virtual int CommandListLines() const = 0;
    virtual int SelectedCommand() const = 0;
    virtual void SelectCommand(int index) = 0;
    // The command line's text (single bytes) and mode: 0 the hex form, 1 text.
    virtual std::string CommandLineText() const = 0;
    virtual int CommandLineMode() const = 0;
    // The window has been closed (its port too); a run of repetitions or commands ends there
    // rather than going on unseen.
    virtual bool IsClosed() const = 0;
};

// Puts command data on the line: every way of sending ends in SendTokens, which appends the
// common terminator, echoes the sequence into the data view, writes it one byte at a time under
// the write time-out with the character delay, waits at block marks and pauses, and counts it.
// The engine keeps no state; it waits on the user-interface thread without processing events,
// and a termination signal ends any wait and any send at once. A port error ends only the
// sequence it happened in: each failing send reports it, and a run of repetitions or commands
// goes on with the next.
class TransmitEngine
{
public:
    // host, options and timer belong to the caller and must outlive the engine. The timer gives
    // the time of each send and waits out the delays and pauses.
    TransmitEngine(TransmitHost& host, const TerminalOptions& options,
        TransferTimer& timer = RealTransferTimer());

    // Sends count tokens and the terminator. Returns 0, or the port error that ended the send
    // (reported in the data view). A termination signal ends it early, uncounted, with 0.
    uint32_t SendTokens(const CommandToken* tokens, int count);
    // The selected command with its repeat count, events processed between repetitions; the
    // run ends early when the window is closed meanwhile.
    void SendCommand();
    // Every command once, in list order, each selected while it is sent; ends early when the
    // window is closed meanwhile.
    void SendAll();
    // The hot keys: command n (1 to 13, counted from 1) with its repeat count. True when a
    // command was found (also when a negative repeat sent nothing).
    bool SendCommandByNumber(int n);
    // The command line, read as text (plus a carriage return) or in the hex form.
    void SendCommandLine();
    // One character typed into the data view; the Shift and Control keys (16, 17) send nothing.
    void SendTypedChar(uint8_t c);
    // Bytes typed as text or pasted, each sent, echoed and counted as a typed character (0x10
    // and 0x11 included: here they are Ctrl+P and Ctrl+Q, not the Shift and Control keys).
    // Stops at the first byte the port refuses and returns its error, else 0.
    uint32_t SendTypedText(std::string_view bytes);
    void SendBreak();

private:
    // The window was closed or the program is asked to end: a run sends nothing more.
    bool IsRunOver() const;
    // Writes, echoes and counts one typed byte; returns the port's error, 0 when sent.
    uint32_t SendTypedByte(uint8_t c);

    TransmitHost& host_;
    const TerminalOptions& options_;
    TransferTimer& timer_;
};
