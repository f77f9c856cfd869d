#pragma once

#include "console/ConsoleScreen.h"
#include "controls/ConsoleKeys.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The console view: a terminal in place of the data view, for a device's serial console. Bytes
// received from the port are fed to its screen (ConsoleScreen) and drawn in a monospace font
// with their colours and attributes; keys typed, Ctrl+Shift+V pastes and the terminal's answers
// leave through the sink towards the port. The screen follows the widget's size; the scroll bar,
// the wheel and Shift+PgUp/PgDn show the scrollback; the mouse selects, Ctrl+Shift+C copies, the
// middle button pastes the selection where the desktop has one.
//
// Feeding never paints on the spot: damaged rows are collected and repainted together at most
// every kRepaintDelay, so a flood of small reads costs a few paints a second of only the rows
// that changed.
class ConsoleView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRepaintDelay {15};

    explicit ConsoleView(QWidget* parent = nullptr);
    ~ConsoleView() override;

    void SetSink(ConsoleScreen::Sink sink) { screen_.SetSink(std::move(sink)); }
    void SetBackspace(BackspaceCode code) { backspace_ = code; }

    // Bytes received from the far end.
    void Feed(const char* bytes, std::size_t size);
    // A line of the program's own (Latin-1) in color, on a line of its own.
    void AppendStatus(const char* text, QRgb color);
    // Empties screen and scrollback.
    void Clear();
    // Takes the damage collected since the last repaint and schedules the repaint of what
    // changed; the repaint timer does this by itself.
    void Flush();

    const ConsoleScreen& Screen() const { return screen_; }
    // Lines of scrollback shown above the screen; 0 when the view follows the screen.
    int ScrollOffset() const { return scrollOffset_; }
    // The selected text, lines joined with line feeds; empty without a selection.
    std::string SelectedText() const;
    void CopySelection();
    // The clipboard's text, sent as a paste.
    void PasteClipboard();

    // Columns [firstCol, endCol) of a line numbered for good (line + LinesScrolled()).
    struct Span
    {
        std::int64_t line = 0;
        int firstCol = 0;
        int endCol = 0;
    };
    // Selects span, as the mouse would, and scrolls it into view when it is off screen.
    void SelectSpan(const Span& span);
    // Tints spans (in order of lines) wherever they show; an empty list removes the tint.
    void SetHighlights(std::vector<Span> spans);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A cell by its line for good (line + LinesScrolled()) and column.
    struct Place
    {
        std::int64_t line = 0;
        int col = 0;
        bool operator<(const Place& other) const
        {
            return line != other.line ? line < other.line : col < other.col;
        }
        bool operator==(const Place& other) const { return line == other.line && col == other.col; }
    };

    void ScheduleRepaint();
    void FitScreen();
    void UpdateScrollBar();
    void ScrollTo(int offset);
    Place PlaceAt(const QPoint& point) const;
    bool HasSelection() const { return !(selectionStart_ == selectionEnd_); }
    // Columns [first, end) of the view row that the selection covers.
    std::pair<int, int> SelectedColumns(std::int64_t line) const;
    void DrawRow(QPainter& painter, int viewRow);
    void DrawCursor(QPainter& painter);
    void DrawHighlights(QPainter& painter, int firstRow, int endRow);
    QColor Foreground(const ConsoleCell& cell) const;
    QColor Background(const ConsoleCell& cell) const;

    ConsoleScreen screen_;
    BackspaceCode backspace_ = BackspaceCode::Del;
    QTimer repaintTimer_;
    QFont font_;
    QFont boldFont_;
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    int ascent_ = 12;
    int scrollOffset_ = 0;
    // The selection runs from the anchor (where the mouse went down) to the place it is now.
    Place selectionStart_;
    Place selectionEnd_;
    bool selecting_ = false;
    std::vector<Span> highlights_;
    std::vector<ConsoleCell> rowCells_; // kept to avoid an allocation per drawn row
};
