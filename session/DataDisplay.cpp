/*
 * Routes the session's texts to the data view or, once set, the console view, colouring them only
 * in colour mode.
 */
#include "session/DataDisplay.h"

#include "serial/SystemErrorText.h"
#include "settings/TerminalOptions.h"

#include <array>
#include <cstdio>

DataDisplay::DataDisplay(DataView& view, const TerminalOptions& options)
    : view_(view)
    , options_(options)
{ }

void DataDisplay::Append(const char* text, COLORREF color)
{
    // With a console set, appends are dropped, and so is a status line that arrives while paused.
    if (paused_ || console_)
        return;
    if (!options_.colorMode) {
        view_.AppendText(text);
        return;
    }
    CHARFORMAT format;
    // Only the colour is set, through the mask.
    format.dwMask = CFM_COLOR;
    format.crTextColor = color;
    view_.AppendFormattedText(text, format);
}

void DataDisplay::AppendLineFeed()
{
    if (!console_)
        view_.AppendText("\n");
}

void DataDisplay::AppendStatus(const char* text)
{
    if (console_ && !paused_) {
        // COLORREF keeps red in the low byte: kStatusColor 0x001010FF gives qRgb(0xFF, 0x10,
        // 0x10).
        console_->AppendStatus(text,
            qRgb(kStatusColor & 0xFF, (kStatusColor >> 8) & 0xFF, (kStatusColor >> 16) & 0xFF));
        return;
    }
    Append(text, kStatusColor);
}

void DataDisplay::ReportPortError(uint32_t code, const char* portErrorText)
{
    std::array<char, 1024> line {};
    const std::string systemText = SystemErrorText(code);
    if (!systemText.empty()) {
        std::snprintf(
            line.data(), line.size(), "Serial port error %u: %s", code, systemText.c_str());
    } else {
        std::snprintf(line.data(), line.size(), "Serial port error %u %s!\n", code, portErrorText);
    }
    AppendStatus(line.data());
}
