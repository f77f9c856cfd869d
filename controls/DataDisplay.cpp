/*
 * Sends what the session displays to whichever view is shown, the data view or the console view,
 * and keeps in the journal missed_ what the hidden one misses. Each append first checks paused_.
 * Received text, terminal bytes and status lines go to the shown view or into the journal.
 * SetConsole replays the journal into the view that comes to be shown, then empties it. text_ is
 * reused scratch for the replay's zero-terminated runs.
 */
#include "controls/DataDisplay.h"

#include "settings/TerminalOptions.h"

#include <cstring>

namespace {

QRgb StatusRgb()
{
    // COLORREF holds red in the low byte and blue in bits 16-23, so 0x0000FF becomes qRgb(255, 0,
    // 0).
    return qRgb(kStatusColor & 0xFF, (kStatusColor >> 8) & 0xFF, (kStatusColor >> 16) & 0xFF);
}

} // namespace

DataDisplay::DataDisplay(DataView& view, const TerminalOptions& options, std::size_t journalBytes)
    : view_(view)
    , options_(options)
    , missed_(journalBytes)
{ }

void DataDisplay::Append(const char* text, COLORREF color)
{
    if (!paused_ && !console_)
        AppendToView(text, color, options_.colorMode);
}

void DataDisplay::AppendReceived(const char* text, COLORREF color)
{
    if (paused_)
        return;
    if (console_)
        KeepForDataView(text, color);
    else
        AppendToView(text, color, options_.colorMode);
}

void DataDisplay::KeepForDataView(const char* text, COLORREF color)
{
    // Coloured or not as it would have been now: colour mode may change before it is shown.
    missed_.Add(options_.colorMode ? ViewJournal::Kind::ColoredText : ViewJournal::Kind::Text,
        color, text, std::strlen(text));
}

void DataDisplay::AppendToView(const char* text, COLORREF color, bool colored)
{
    if (!colored) {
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
    if (paused_)
        return;
    // The shown view gets the line, the other one keeps it for later.
    if (console_) {
        console_->AppendStatus(text, StatusRgb());
        KeepForDataView(text, kStatusColor);
    } else {
        AppendToView(text, kStatusColor, options_.colorMode);
        // Kept as Kind::Status so the console's catch-up shows it as a status line instead of
        // feeding it as terminal bytes.
        missed_.Add(ViewJournal::Kind::Status, 0, text, std::strlen(text));
    }
}

void DataDisplay::FeedTerminal(const char* bytes, std::size_t size)
{
    if (paused_)
        return;
    if (console_)
        console_->Feed(bytes, size);
    else
        missed_.Add(ViewJournal::Kind::Bytes, 0, bytes, size);
}

void DataDisplay::ReceptionEnded()
{
    // The port is drained: whatever the view kept back while the data came fast shows now.
    view_.FlushSoon();
}

void DataDisplay::SetConsole(ConsoleView* console)
{
    // Setting the same view again returns early, so the journal is neither replayed twice nor
    // lost.
    if (console == console_)
        return;
    console_ = console;
    if (console_)
        CatchUpConsole();
    else
        CatchUpDataView();
    // The journal's entries were for the view now shown; from here on it gathers for the one now
    // hidden.
    missed_.Clear();
}

void DataDisplay::CatchUpDataView()
{
    if (missed_.Dropped())
        AppendToView(kDroppedText, kStatusColor, options_.colorMode);
    missed_.ForEach(
        [this](ViewJournal::Kind kind, COLORREF color, const char* data, std::size_t size) {
            text_.assign(data, size);
            // While the console is shown only KeepForDataView fills the journal, so the kind alone
            // says whether a run is coloured.
            AppendToView(text_.c_str(), color, kind == ViewJournal::Kind::ColoredText);
        });
}

void DataDisplay::CatchUpConsole()
{
    if (missed_.Dropped())
        console_->AppendStatus(kDroppedText, StatusRgb());
    // The colour is unused: console status lines always take the status colour, and other runs go
    // in as raw bytes.
    missed_.ForEach([this](ViewJournal::Kind kind, COLORREF, const char* data, std::size_t size) {
        if (kind == ViewJournal::Kind::Status) {
            text_.assign(data, size);
            console_->AppendStatus(text_.c_str(), StatusRgb());
        } else {
            console_->Feed(data, size);
        }
    });
}
