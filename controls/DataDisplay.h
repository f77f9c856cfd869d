#pragma once

#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "session/DisplaySink.h"

struct TerminalOptions;

// The window's display: the data view, or the console view while it takes the data view's
// place. Appends are coloured only in colour mode, and nothing is appended while the display is
// paused by the Stop button. While the console view is in use, received bytes go to it as they
// are, status lines too, and the data view's other appends (labels, stamps, the echo of what
// was sent) are left out: the far end's echo shows what was sent.
class DataDisplay : public DisplaySink
{
public:
    // options (the colour switch) belong to the caller and must outlive the display.
    DataDisplay(DataView& view, const TerminalOptions& options);

    void Append(const char* text, COLORREF color) override;
    void AppendLineFeed() override;
    void AppendStatus(const char* text) override;
    bool IsPaused() const override { return paused_; }
    bool IsTerminal() const override { return console_ != nullptr; }
    void FeedTerminal(const char* bytes, std::size_t size) override;
    void ReceptionEnded() override;

    // The console view that takes the place of the data view, or nullptr for the data view.
    void SetConsole(ConsoleView* console) { console_ = console; }
    ConsoleView* Console() const { return console_; }

    void SetPaused(bool paused) { paused_ = paused; }

private:
    DataView& view_;
    const TerminalOptions& options_;
    ConsoleView* console_ = nullptr;
    bool paused_ = false;
};
