#pragma once

#include "session/ColorRef.h"

#include <cstddef>
#include <cstdint>

// Colours of the data view's texts, as 0x00BBGGRR.
constexpr COLORREF kLabelColor = 0x00000000; // "RX: " and "TX: "
constexpr COLORREF kReceivedColor = 0x00FF0000;
constexpr COLORREF kStatusColor = 0x001010FF;
constexpr COLORREF kTimeStampColor = 0x0030304F;
constexpr COLORREF kTransmittedColor = 0x00106010;

// Where the session shows what goes over the line: appends in the colour convention, status
// lines, and the received bytes as they came while a terminal console takes the data view's
// place. The window's display implements it (controls/DataDisplay.h). Texts are the program's
// 8-bit bytes, zero-terminated; everything is called on the user-interface thread.
class DisplaySink
{
public:
    virtual ~DisplaySink() = default;

    // Appends text in color; nothing while the display is paused (the Stop button).
    virtual void Append(const char* text, COLORREF color) = 0;
    // Appends a line feed without colour, also while paused.
    virtual void AppendLineFeed() = 0;
    // A status line in the status colour.
    virtual void AppendStatus(const char* text) = 0;
    virtual bool IsPaused() const = 0;
    // True while a terminal console takes the received bytes as they came (FeedTerminal), in
    // place of the text the receive path makes of them.
    virtual bool IsTerminal() const = 0;
    // Received bytes for the terminal console; nothing while paused.
    virtual void FeedTerminal(const char* bytes, std::size_t size) = 0;
    // A reception has ended: what the display held back while the data came fast shows soon.
    virtual void ReceptionEnded() = 0;

    // A status line: "Serial port error %u: %s" with the system's text for code, or, when there
    // is none, "Serial port error %u %s!\n" with portErrorText (the port's own text for code).
    void ReportPortError(uint32_t code, const char* portErrorText);
};
