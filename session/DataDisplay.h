#pragma once

#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "session/ElapsedTime.h"

#include <cstdint>

struct TerminalOptions;

// Colours of the data view's texts, as 0x00BBGGRR.
constexpr COLORREF kLabelColor = 0x00000000; // "RX: " and "TX: "
constexpr COLORREF kReceivedColor = 0x00FF0000;
constexpr COLORREF kStatusColor = 0x001010FF;
constexpr COLORREF kTimeStampColor = 0x0030304F;
constexpr COLORREF kTransmittedColor = 0x00106010;

// The terminal's way into the data view: appends in the colour convention (coloured only in
// colour mode, nothing at all while the view is paused by the Stop button), status lines,
// the port error report and the timing reference of the elapsed-time stamps. Texts are the
// program's 8-bit bytes, zero-terminated. While the console view is in use, received bytes go
// to it as they are (ReceivePath), status lines too, and the data view's other appends (labels,
// stamps, the echo of what was sent) are left out: the far end's echo shows what was sent.
class DataDisplay
{
public:
    // options (the colour switch) belong to the caller and must outlive the display.
    DataDisplay(DataView& view, const TerminalOptions& options);

    // Appends text in color; nothing while paused.
    void Append(const char* text, COLORREF color);
    // Appends a line feed without colour, also while paused.
    void AppendLineFeed();
    // A status line in the status colour.
    void AppendStatus(const char* text);
    // "Serial port error %u: %s" with the system's text for code, or, when there is none,
    // "Serial port error %u %s!\n" with portErrorText (the port's own text for the code).
    void ReportPortError(uint32_t code, const char* portErrorText);

    // The console view that takes the place of the data view, or nullptr for the data view.
    void SetConsole(ConsoleView* console) { console_ = console; }
    ConsoleView* Console() const { return console_; }

    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }

    ElapsedTime& Timing() { return timing_; }
    DataView& View() { return view_; }

private:
    DataView& view_;
    const TerminalOptions& options_;
    ConsoleView* console_ = nullptr;
    bool paused_ = false;
    ElapsedTime timing_;
};
