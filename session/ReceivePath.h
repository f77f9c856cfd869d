#pragma once

#include "commands/Utf8Text.h"
#include "session/ByteCounters.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

class CComPort;
class CaptureFile;
class DisplaySink;
class ElapsedTime;
class ReceiveTap;
class SessionLog;
struct TerminalOptions;

// What the receive handler needs of the main window besides its counter display.
class ReceiveWindow : public CounterDisplay
{
public:
    virtual void RefreshModemLines() = 0;
    // A write to the capture file failed and the capture has stopped; the capture file tells
    // why.
    virtual void CaptureStopped() = 0;
};

// The main window's handler of the port notification: status lines for line events, then the
// reception loop that reads the port in 100-byte chunks and shows, captures, counts, stamps and
// echoes each. Runs on the user-interface thread.
//
// However much the port holds, one visit of the loop reads for at most a visit budget and then
// posts its continuation behind the events already queued, so keys, paints and timers run in
// between. The bytes a visit reads reach the capture file together when it ends. A notification
// that comes while a reception is under way waits for it to end, so status lines keep their place
// after the data read before them; one that only reports received bytes adds nothing to a
// reception that is still reading, and is dropped.
class ReceivePath
{
public:
    static constexpr std::chrono::microseconds kVisitBudget {5000};

    // Everything given belongs to the caller and must outlive the receive path.
    ReceivePath(CComPort& port, DisplaySink& display, ElapsedTime& timing, CaptureFile& capture,
        ByteCounters& counters, ReceiveWindow& window, const TerminalOptions& options);
    ~ReceivePath();

    // ASCII filter of the Data menu: control bytes shown as ".".
    void SetAsciiFilter(bool on) { asciiFilter_ = on; }
    bool AsciiFilter() const { return asciiFilter_; }
    // How long one visit reads at most; it looks at the clock after every tenth chunk, so it
    // reads at least ten unless the port runs dry first. kVisitBudget by default.
    void SetVisitBudget(std::chrono::microseconds budget) { budget_ = budget; }
    // Every chunk read also goes to tap (none: nowhere); it must outlive the receive path.
    void SetTap(ReceiveTap* tap) { tap_ = tap; }
    // The session log that the received bytes go to (Log to File), written at the end of each
    // visit; nullptr for none. It must outlive the receive path.
    void SetLog(SessionLog* log) { log_ = log; }
    // True while a reception has more to read in a posted continuation.
    bool IsReceiving() const { return receiving_; }

    // Handles one notification, its wParam packed as serial/PostTarget.h says.
    void HandleNotification(uint32_t wParam);
    // Before the port is closed: finishes the reception under way and the notifications behind
    // it, and reads whatever else the port holds, all in this call, so that every byte read
    // from the device is shown, captured and counted.
    void Drain();

private:
    // Handles waiting notifications in order until one starts a reception that must continue.
    void HandleWaiting(std::chrono::steady_clock::time_point deadline);
    void ShowStatusLines(uint32_t wParam);
    // Reads chunks until a short one ends the reception (counters shown) or the deadline passes
    // (continuation posted).
    void Read(std::chrono::steady_clock::time_point deadline);
    void Continue();
    void ShowChunk(const char* data, int size);
    // Writes the bytes gathered for the capture file (a failed write stops the capture) and the
    // log's lines.
    void WriteCaptured();

    CComPort& port_;
    DisplaySink& display_;
    ElapsedTime& timing_; // the reference of the received chunks' stamps
    CaptureFile& capture_;
    ByteCounters& counters_;
    ReceiveWindow& window_;
    const TerminalOptions& options_;
    bool asciiFilter_ = false;
    std::chrono::microseconds budget_ = kVisitBudget;
    bool receiving_ = false;
    std::deque<uint32_t> waiting_; // notifications behind the reception under way
    std::string text_; // formatting buffer, kept to avoid an allocation per chunk
    std::string decoded_; // UTF-8 text before the ASCII filter
    Utf8Text utf8Text_; // holds a character split between two chunks
    bool utf8TextWas_ = false;
    // Bytes read but not yet in the capture file: one write per visit instead of one per chunk,
    // which cost as much as everything else the visit did.
    std::string captured_;
    ReceiveTap* tap_ = nullptr;
    SessionLog* log_ = nullptr;
    QObject continuations_; // posted continuations die with it
};
