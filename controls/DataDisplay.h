#pragma once

#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "session/DisplaySink.h"
#include "session/ViewJournal.h"

struct TerminalOptions;

// The window's display: the data view, or the console view while it takes the data view's
// place. Appends are coloured only in colour mode, and nothing is appended while the display is
// paused by the Stop button. Received data and status lines reach both views: the one shown at
// once, the other through a journal (ViewJournal) that brings it up to date when it is shown
// again, with a status line first when the journal had to drop the oldest. While the console
// view is in use, the data view's other appends (the echo of what was sent) are left out: the
// far end's echo shows what was sent.
class DataDisplay : public DisplaySink
{
public:
    // options (the colour switch) belong to the caller and must outlive the display. The view
    // that is not shown is kept up to about journalBytes behind.
    DataDisplay(DataView& view, const TerminalOptions& options,
        std::size_t journalBytes = ViewJournal::kMaxBytes);

    void Append(const char* text, COLORREF color) override;
    void AppendReceived(const char* text, COLORREF color) override;
    void AppendLineFeed() override;
    void AppendStatus(const char* text) override;
    bool IsPaused() const override { return paused_; }
    void FeedTerminal(const char* bytes, std::size_t size) override;
    void ReceptionEnded() override;

    // The console view that takes the place of the data view, or nullptr for the data view. The
    // view that comes to be shown gets what it missed while hidden.
    void SetConsole(ConsoleView* console);
    ConsoleView* Console() const { return console_; }

    void SetPaused(bool paused) { paused_ = paused; }

    // The status line that stands for what a view missed beyond the journal's bound.
    static constexpr const char* kDroppedText
        = "Older data received while this view was hidden is not shown\n";

private:
    void AppendToView(const char* text, COLORREF color, bool colored);
    // Keeps a text for the data view while the console is shown.
    void KeepForDataView(const char* text, COLORREF color);
    void CatchUpDataView();
    void CatchUpConsole();

    DataView& view_;
    const TerminalOptions& options_;
    ConsoleView* console_ = nullptr;
    bool paused_ = false;
    ViewJournal missed_; // what the view that is not shown has missed
    std::string text_; // a run of the journal, zero-terminated for the views
};
