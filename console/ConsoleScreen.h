#pragma once

#include "console/ConsoleCell.h"
#include "console/ConsoleGrid.h"
#include "console/ConsoleInputFilter.h"
#include "console/ConsoleTextModes.h"

#include <vterm_keycodes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermState;

// The console view's terminal: received bytes go through the terminal library's parser and
// state machine, whose changes this class keeps in a screen of cells (a primary and an alternate
// screen); lines scrolled off the primary screen's top go into a bounded scrollback, and keys
// are encoded as the far end expects them. What the terminal answers (typed keys, pastes, replies
// to the far end's queries) leaves through the sink. Lines are numbered from -HistoryLines() (the
// oldest scrollback line) to Rows() - 1; 0 is the screen's top row. Runs on the user-interface
// thread.
class ConsoleScreen
{
public:
    static constexpr int kScrollbackLines = 10000;

    using Sink = std::function<void(const char* data, std::size_t size)>;

    // Rows and columns that the screen changed since the last TakeDamage: rows [firstRow,
    // endRow) of the screen (empty when firstRow == endRow), and how many lines went into the
    // scrollback meanwhile.
    struct Damage
    {
        int firstRow = 0;
        int endRow = 0;
        int linesScrolled = 0;
    };

    ConsoleScreen(int rows, int cols, int scrollbackLines = kScrollbackLines);
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    void SetSink(Sink sink) { sink_ = std::move(sink); }

    // Received bytes, UTF-8 and escape sequences; a sequence may be split between calls.
    void Feed(std::string_view bytes);
    // A line of the program's own (a status text, Latin-1) in color, on a line of its own, after
    // which the far end's colours and attributes apply again.
    void FeedStatusLine(std::string_view text, QRgb color);
    // Screen size in cells, at least 1 x 1. Rows that no longer fit go into the scrollback;
    // a taller screen takes them back.
    void Resize(int rows, int cols);
    // Runs of printable ASCII are stored by the screen itself (the default), or every character
    // goes to the library, which prints them alike, only slower: one is checked against the other.
    void SetStoreTextRuns(bool on) { storeTextRuns_ = on; }
    // Empties screen and scrollback and resets every mode, as a power-up.
    void Reset();

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    int HistoryLines() const { return static_cast<int>(history_.size()); }
    // Lines that ever went into the scrollback: line + LinesScrolled() numbers a line for good.
    std::int64_t LinesScrolled() const { return linesScrolled_; }

    // The Cols() cells of a line; blanks past the end of a scrollback line.
    void ReadLine(int line, std::vector<ConsoleCell>& cells) const;
    ConsoleCell CellAt(int line, int col) const;
    // The text of columns [firstCol, endCol) of a line as UTF-8, trailing blanks dropped.
    std::string LineText(int line, int firstCol = 0, int endCol = -1) const;
    // Every line's text, from the oldest scrollback line to the last screen row that holds
    // text or the cursor; empty when there is no text at all.
    std::vector<std::string> Text() const;

    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    bool CursorVisible() const { return cursorVisible_; }

    Damage TakeDamage();

    // Keys as the terminal sends them (xterm sequences), into the sink.
    void SendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void SendChar(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);
    // Text pasted, each line end as a CR: between the bracketed-paste marks when the far end
    // switched them on.
    void SendPaste(std::string_view utf8);
    // Bytes as they are, into the sink.
    void SendBytes(std::string_view bytes);

private:
    // The terminal library's callbacks (ConsoleScreen.cpp).
    friend struct ConsoleCallbacks;

    void MarkRows(int firstRow, int endRow)
    {
        if (firstRow < damage_.firstRow || endRow > damage_.endRow)
            WidenDamage(firstRow, endRow); // not already damaged, as most glyphs of a flood are
    }
    void WidenDamage(int firstRow, int endRow);
    // SGR parameters that give back the current pen, after a reset of it.
    std::string PenSequence() const;
    // The library moves a rectangle of cells (scrolls of a region, inserted and deleted
    // characters); a move to the top left corner across the whole width scrolls the rows above
    // its source off the primary screen.
    void MoveCells(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols);
    // The screen scrolls up by lines: the top rows go into the scrollback when this is the
    // primary screen.
    void ScrollUp(int lines);
    // Row of the primary screen into the scrollback, by move.
    void PushLine(ConsoleGrid::Row row);
    // Storage for a new row: the oldest scrollback line's when the scrollback is full.
    ConsoleGrid::Row SpareRow();
    // Both screens to a new size. Taking rows away first scrolls into the scrollback the rows
    // with text that would be lost; adding rows takes lines back from the scrollback. Returns
    // the rows by which the cursor moves.
    int ResizeGrids(int rows, int cols);
    // The cursor to a cell of the screen, the nearest to row and col.
    void MoveCursorOnScreen(int row, int col);
    // Filtered bytes to the library, runs of printable ASCII stored here where they may be.
    void Interpret(std::string_view bytes);
    // Stores the characters of text, printable ASCII, from the cursor on as the library would,
    // and moves the library's cursor past them; leaves the row's end to the library, which knows
    // whether the next character wraps. Returns how many it stored.
    std::size_t StoreText(std::string_view text);
    // Sequences of the screen's own, past the input filter.
    void Write(std::string_view sequence);
    bool IsPrimary() const { return grid_ == &primary_; }
    // A cell of a screen row (onScreen) or a scrollback line as it is drawn: its width and the
    // screen's reverse mode applied.
    ConsoleCell Shown(const ConsoleGrid::Row& row, int col, bool onScreen) const;

    // What the library is given of the received bytes, and its buffer.
    ConsoleInputFilter filter_;
    std::string filtered_;
    ConsoleTextModes textModes_;
    bool storeTextRuns_ = true;
    VTerm* vterm_ = nullptr;
    VTermState* state_ = nullptr;
    std::array<QRgb, 256> palette_ {}; // the indexed colours as RGB
    Sink sink_;
    int rows_;
    int cols_;
    int scrollbackLimit_;
    ConsoleGrid primary_;
    ConsoleGrid alternate_;
    ConsoleGrid* grid_ = &primary_; // the screen shown
    ConsoleCell pen_; // the blank that the current pen erases to; glyphs take its colours too
    bool reverseScreen_ = false; // the far end set the whole screen to reverse video
    // Scrollback lines, oldest first, trailing blanks trimmed.
    std::deque<ConsoleGrid::Row> history_;
    std::int64_t linesScrolled_ = 0;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    bool cursorVisible_ = true;
    Damage damage_;
};
