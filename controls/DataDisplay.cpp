#include "controls/DataDisplay.h"

#include "settings/TerminalOptions.h"

DataDisplay::DataDisplay(DataView& view, const TerminalOptions& options)
    : view_(view)
    , options_(options)
{ }

void DataDisplay::Append(const char* text, COLORREF color)
{
    if (paused_ || console_)
        return;
    if (!options_.colorMode) {
        view_.AppendText(text);
        return;
    }
    CHARFORMAT format;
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
        console_->AppendStatus(text,
            qRgb(kStatusColor & 0xFF, (kStatusColor >> 8) & 0xFF, (kStatusColor >> 16) & 0xFF));
        return;
    }
    Append(text, kStatusColor);
}

void DataDisplay::FeedTerminal(const char* bytes, std::size_t size)
{
    if (console_ && !paused_)
        console_->Feed(bytes, size);
}

void DataDisplay::ReceptionEnded()
{
    // The port is drained: whatever the view kept back while the data came fast shows now.
    view_.FlushSoon();
}
