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
// lines, and the received bytes as they came for a terminal console that can take the data
// view's place. Received data goes to both views, as bytes and as the data view's text, and
// status lines too; the view that is not shown catches up when it is. The window's display
// implements it (controls/DataDisplay.h). Texts are the program's 8-bit bytes, zero-terminated;
// everything is called on the user-interface thread.
class DisplaySink
{
public:
    virtual ~DisplaySink() = default;

    // Appends text in color; nothing while the display is paused (the Stop button).
    virtual void Append(const char* text, COLORREF color) = 0;
    // Appends text that the receive path made of received bytes (a label, the data, a stamp) in
    // color, as Append does; unlike Append's texts, the data view gets it later when it is not
    // shown.
    virtual void AppendReceived(const char* text, COLORREF color) = 0;
    // Appends a line feed without colour, also while paused.
    virtual void AppendLineFeed() = 0;
    // A status line in the status colour.
    virtual void AppendStatus(const char* text) = 0;
    virtual bool IsPaused() const = 0;
    // Received bytes as they came, for the terminal console; nothing while paused.
    virtual void FeedTerminal(const char* bytes, std::size_t size) = 0;
    // A reception has ended: what the display held back while the data came fast shows soon.
    virtual void ReceptionEnded() = 0;

    // A status line: "Serial port error %u: %s" with the system's text for code, or, when there
    // is none, "Serial port error %u %s!\n" with portErrorText (the port's own text for code).
    void ReportPortError(uint32_t code, const char* portErrorText);
};
