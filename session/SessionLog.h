#pragma once

#include "session/Capture.h"
#include "session/ElapsedTime.h"
#include "session/LogLine.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Data > Log to File: a text log of the session, one line per received line and per sent
// command, each with the wall-clock time of its first byte (a received line: the arrival of the
// port read that brought it, as the listener's driver stamped it, however late the window reads
// it), its direction and, when asked for, the time since the last send:
//   2026-12-13T12:05:01.123+01:00 RX +0.052 OK
//   2026-12-13T12:05:00.071+01:00 TX AT<0D>
// Received lines are written once per receive visit (WriteReceived); a line still open at the
// end of a visit waits for its line end, a send, or Close. Sends are written at once. Writes go
// through a CaptureFile: a failed one closes the log and calls the stopped handler, which finds
// why in File(). Used on the user-interface thread only.
class SessionLog
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts the log at path, emptying it or, with append, after what it holds. False when the
    // file cannot be opened; File() then tells why.
    bool Open(const std::string& path, bool append, bool responseTime);
    // Writes what is still open and ends the log.
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    const CaptureFile& File() const { return file_; }
    // Called after a failed write has closed the log.
    void SetStoppedHandler(std::function<void()> stopped) { stopped_ = std::move(stopped); }

    // Bytes read from the port, the first of them at arrival. CR, LF and CR LF end a line.
    void Received(const char* data, std::size_t size, Clock::time_point arrival);
    // Writes the received lines that have ended (one write); the receive path calls it at the
    // end of each visit.
    void WriteReceived();
    // A command sent from start to end: one line of its bytes (after the open received line).
    void SentCommand(const char* data, std::size_t size, Clock::time_point start,
        Clock::time_point end = Clock::now());
    // One byte typed into the data view or the console, sent from start to end: typed bytes
    // make one line up to a CR or LF, which is then written.
    void SentTyped(char byte, Clock::time_point start, Clock::time_point end = Clock::now());

private:
    struct OpenLine
    {
        LogLineBuilder text;
        std::optional<Clock::time_point> first; // arrival of its first byte
    };

    // Moves the open received line into the text to write.
    void EndReceivedLine();
    void AppendLine(const char* direction, Clock::time_point first, const std::string& text,
        bool withResponseTime);
    // Writes pending_; false (the log stopped) when the write failed.
    bool WritePending();

    CaptureFile file_;
    bool responseTime_ = false;
    std::function<void()> stopped_;
    OpenLine received_;
    OpenLine typed_ {LogLineBuilder(false), std::nullopt};
    bool afterCarriageReturn_ = false; // a LF next ends no line
    bool anySent_ = false;
    ElapsedTime sends_; // the sends the response times measure from
    std::string pending_; // lines not yet written
};

// The log's file name for a port, at a time: "ravelin-2026-12-13-120501-COM3.log"; a device
// path or a network address gives its last part ("ttyUSB0", "host_2217").
std::string LogFileName(const std::string& portName, std::chrono::system_clock::time_point time);
