#include "console/ConsoleScreen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The 256 indexed colours as RGB, looked up once rather than for each coloured pen.
using Palette = std::array<QRgb, 256>;

Palette ReadPalette(const VTermState* state)
{
    Palette palette {};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        VTermColor color;
        vterm_color_indexed(&color, static_cast<uint8_t>(index));
        vterm_state_convert_color_to_rgb(state, &color);
        palette[index] = qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
    }
    return palette;
}

QRgb ToRgb(const Palette& palette, const VTermColor& color)
{
    if (VTERM_COLOR_IS_INDEXED(&color))
        return palette[color.indexed.idx];
    return qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

void SetFlag(ConsoleCell& cell, ConsoleCell::Flag flag, bool on)
{
    cell.flags = static_cast<std::uint8_t>(on ? cell.flags | flag : cell.flags & ~flag);
}

// A cell that shows nothing: no character, the default background, no line drawn through it.
bool IsBlankCell(const ConsoleCell& cell)
{
    constexpr auto kVisible
        = ConsoleCell::kReverse | ConsoleCell::kUnderline | ConsoleCell::kStrike;
    return cell.ch == 0 && cell.Has(ConsoleCell::kDefaultBackground)
        && (cell.flags & kVisible) == 0;
}

void ToggleReverse(ConsoleGrid::Row& row)
{
    for (ConsoleCell& cell : row)
        cell.flags ^= ConsoleCell::kReverse;
}

void AppendUtf8(char32_t ch, std::string& out)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// SGR parameters that select color as foreground (base 30) or background (base 40).
std::string ColorParameters(const VTermColor& color, int base)
{
    const int defaultFlag = base == 30 ? VTERM_COLOR_DEFAULT_FG : VTERM_COLOR_DEFAULT_BG;
    if (color.type & defaultFlag)
        return {};
    if (VTERM_COLOR_IS_RGB(&color)) {
        return ";" + std::to_string(base + 8) + ";2;" + std::to_string(color.rgb.red) + ";"
            + std::to_string(color.rgb.green) + ";" + std::to_string(color.rgb.blue);
    }
    const int index = color.indexed.idx;
    if (index < 8)
        return ";" + std::to_string(base + index);
    if (index < 16)
        return ";" + std::to_string(base + 60 + index - 8);
    return ";" + std::to_string(base + 8) + ";5;" + std::to_string(index);
}

} // namespace

struct ConsoleCallbacks
{
    static ConsoleScreen& Self(void* user) { return *static_cast<ConsoleScreen*>(user); }

    static int PutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user)
    {
        ConsoleScreen& self = Self(user);
        ConsoleGrid& grid = *self.grid_;
        if (pos.row < 0 || pos.row >= grid.Rows() || pos.col < 0 || pos.col >= grid.Cols())
            return 0;
        ConsoleGrid::Row& row = grid[pos.row];
        ConsoleCell& cell = row[static_cast<std::size_t>(pos.col)];
        cell = self.pen_;
        cell.ch = info->chars[0]; // combining characters are not drawn
        if (info->protected_cell)
            cell.flags |= ConsoleCell::kProtected;
        for (int col = pos.col + 1; col < pos.col + info->width && col < grid.Cols(); ++col)
            row[static_cast<std::size_t>(col)].ch = ConsoleCell::kWideTail;
        self.MarkRows(pos.row, pos.row + 1);
        return 1;
    }

    static int MoveCursor(VTermPos pos, VTermPos oldPos, int visible, void* user)
    {
        ConsoleScreen& self = Self(user);
        self.MarkRows(oldPos.row, oldPos.row + 1);
        self.MarkRows(pos.row, pos.row + 1);
        self.cursorRow_ = pos.row;
        self.cursorCol_ = pos.col;
        self.cursorVisible_ = visible != 0;
        return 1;
    }

    static int ScrollRect(VTermRect rect, int downward, int rightward, void* user)
    {
        ConsoleScreen& self = Self(user);
        self.MarkRows(rect.start_row, rect.end_row);
        // The common case, a line feed at the bottom of the whole screen, turns the ring.
        if (downward > 0 && downward < self.rows_ && rightward == 0 && rect.start_row == 0
            && rect.end_row == self.rows_ && rect.start_col == 0 && rect.end_col == self.cols_) {
            self.ScrollUp(downward);
            return 1;
        }
        vterm_scroll_rect(rect, downward, rightward, MoveRect, Erase, user);
        return 1;
    }

    static int MoveRect(VTermRect dest, VTermRect src, void* user)
    {
        Self(user).MoveCells(dest.start_row, dest.start_col, src.start_row, src.start_col,
            dest.end_row - dest.start_row, dest.end_col - dest.start_col);
        return 1;
    }

    static int Erase(VTermRect rect, int selective, void* user)
    {
        ConsoleScreen& self = Self(user);
        ConsoleGrid& grid = *self.grid_;
        self.MarkRows(rect.start_row, rect.end_row);
        if (!selective) {
            grid.Fill(rect.start_row, rect.end_row, rect.start_col, rect.end_col, self.pen_);
            return 1;
        }
        for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, grid.Rows());
             ++row) {
            for (int col = std::max(rect.start_col, 0); col < std::min(rect.end_col, grid.Cols());
                 ++col) {
                ConsoleCell& cell = grid[row][static_cast<std::size_t>(col)];
                if (!cell.Has(ConsoleCell::kProtected))
                    cell = self.pen_;
            }
        }
        return 1;
    }

    // A reset: the library's state is back on the primary screen, and so is the view.
    static int InitPen(void* user)
    {
        ConsoleScreen& self = Self(user);
        if (!self.IsPrimary()) {
            self.grid_ = &self.primary_;
            self.MarkRows(0, self.rows_);
        }
        return 1;
    }

    static int SetPenAttr(VTermAttr attr, VTermValue* value, void* user)
    {
        ConsoleScreen& self = Self(user);
        ConsoleCell& pen = self.pen_;
        switch (attr) {
        case VTERM_ATTR_BOLD:
            SetFlag(pen, ConsoleCell::kBold, value->boolean != 0);
            break;
        case VTERM_ATTR_UNDERLINE:
            SetFlag(pen, ConsoleCell::kUnderline, value->number != VTERM_UNDERLINE_OFF);
            break;
        case VTERM_ATTR_ITALIC:
            SetFlag(pen, ConsoleCell::kItalic, value->boolean != 0);
            break;
        case VTERM_ATTR_REVERSE:
            SetFlag(pen, ConsoleCell::kReverse, value->boolean != 0);
            break;
        case VTERM_ATTR_STRIKE:
            SetFlag(pen, ConsoleCell::kStrike, value->boolean != 0);
            break;
        case VTERM_ATTR_FOREGROUND: {
            const bool isDefault = VTERM_COLOR_IS_DEFAULT_FG(&value->color);
            SetFlag(pen, ConsoleCell::kDefaultForeground, isDefault);
            pen.fg = isDefault ? 0 : ToRgb(self.palette_, value->color);
            break;
        }
        case VTERM_ATTR_BACKGROUND: {
            const bool isDefault = VTERM_COLOR_IS_DEFAULT_BG(&value->color);
            SetFlag(pen, ConsoleCell::kDefaultBackground, isDefault);
            pen.bg = isDefault ? 0 : ToRgb(self.palette_, value->color);
            break;
        }
        default: // blink and fonts are not drawn
            break;
        }
        return 1;
    }

    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        ConsoleScreen& self = Self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            self.cursorVisible_ = value->boolean != 0;
            self.MarkRows(self.cursorRow_, self.cursorRow_ + 1);
            break;
        case VTERM_PROP_ALTSCREEN:
            // The library erases the alternate screen as it switches to it.
            self.grid_ = value->boolean ? &self.alternate_ : &self.primary_;
            self.MarkRows(0, self.rows_);
            break;
        case VTERM_PROP_REVERSE:
            self.reverseScreen_ = value->boolean != 0;
            self.MarkRows(0, self.rows_);
            break;
        default:
            break;
        }
        return 1;
    }

    static int Resize(int rows, int cols, VTermPos* delta, void* user)
    {
        delta->row += Self(user).ResizeGrids(rows, cols);
        return 1;
    }

    // Double-width lines are drawn at normal width, but like the library's own screen the right
    // half of a line made double-width is erased.
    static int SetLineInfo(
        int row, const VTermLineInfo* newInfo, const VTermLineInfo* oldInfo, void* user)
    {
        ConsoleScreen& self = Self(user);
        if (newInfo->doublewidth == oldInfo->doublewidth
            && newInfo->doubleheight == oldInfo->doubleheight)
            return 1;
        self.MarkRows(row, row + 1);
        if (newInfo->doublewidth)
            self.grid_->Fill(row, row + 1, self.cols_ / 2, self.cols_, self.pen_);
        return 1;
    }

    static void Output(const char* data, std::size_t size, void* user)
    {
        ConsoleScreen& self = Self(user);
        if (self.sink_)
            self.sink_(data, size);
    }

    static constexpr VTermStateCallbacks kState = {
        PutGlyph,
        MoveCursor,
        ScrollRect,
        nullptr, // moverect: every scroll goes through ScrollRect
        Erase,
        InitPen,
        SetPenAttr,
        SetTermProp,
        nullptr, // bell
        Resize,
        SetLineInfo,
    };
};

ConsoleScreen::ConsoleScreen(int rows, int cols, int scrollbackLines)
    : rows_(std::max(rows, 1))
    , cols_(std::max(cols, 1))
    , scrollbackLimit_(std::max(scrollbackLines, 0))
{
    primary_.Resize(rows_, cols_, pen_);
    alternate_.Resize(rows_, cols_, pen_);
    vterm_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, ConsoleCallbacks::Output, this);
    state_ = vterm_obtain_state(vterm_);
    palette_ = ReadPalette(state_);
    vterm_state_set_callbacks(state_, &ConsoleCallbacks::kState, this);
    vterm_state_set_bold_highbright(state_, 1);
    vterm_state_reset(state_, 1);
}

ConsoleScreen::~ConsoleScreen()
{
    vterm_free(vterm_);
}

void ConsoleScreen::Feed(std::string_view bytes)
{
    filtered_.clear();
    filter_.Filter(bytes, filtered_);
    // The library restores a saved cursor where it was saved, also outside a screen made
    // smaller since, and then indexes its line array with it: after each sequence that may
    // restore it, the cursor is brought onto the screen before the library reads on.
    std::string_view rest(filtered_);
    while (!rest.empty()) {
        const std::size_t end = ConsoleInputFilter::EndOfCursorRestore(rest);
        Interpret(rest.substr(0, end));
        rest.remove_prefix(end);
        VTermPos cursor;
        vterm_state_get_cursorpos(state_, &cursor);
        if (cursor.row >= rows_ || cursor.col >= cols_)
            MoveCursorOnScreen(cursor.row, cursor.col);
    }
}

void ConsoleScreen::FeedStatusLine(std::string_view text, QRgb color)
{
    const std::string pen = PenSequence();
    std::string line;
    if (cursorCol_ != 0)
        line += "\r\n";
    line += "\x1b[0;38;2;" + std::to_string(qRed(color)) + ";" + std::to_string(qGreen(color)) + ";"
        + std::to_string(qBlue(color)) + "m";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            line += "\r\n";
        else if (byte >= 0x20 && byte != 0x7F)
            AppendUtf8(byte, line);
    }
    line += "\r\n\x1b[0" + pen + "m";
    Feed(line);
}

std::string ConsoleScreen::PenSequence() const
{
    std::string sequence;
    VTermValue value {};
    const auto flag = [&](VTermAttr attr, const char* parameter) {
        if (vterm_state_get_penattr(state_, attr, &value) && value.boolean)
            sequence += parameter;
    };
    flag(VTERM_ATTR_BOLD, ";1");
    flag(VTERM_ATTR_ITALIC, ";3");
    flag(VTERM_ATTR_BLINK, ";5");
    flag(VTERM_ATTR_REVERSE, ";7");
    flag(VTERM_ATTR_STRIKE, ";9");
    if (vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &value) && value.number != 0)
        sequence += ";4";
    if (vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value))
        sequence += ColorParameters(value.color, 30);
    if (vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value))
        sequence += ColorParameters(value.color, 40);
    return sequence;
}

void ConsoleScreen::Resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_)
        return;
    const bool shorter = rows < rows_;
    vterm_set_size(vterm_, rows, cols);
    if (shorter) {
        // The library keeps a scroll region that no longer fits the screen, and scrolling in it
        // then moves its line array by a negative size. The region goes back to the whole
        // screen; the cursor stays where it is.
        VTermPos cursor;
        vterm_state_get_cursorpos(state_, &cursor);
        Write("\x1b[r");
        MoveCursorOnScreen(cursor.row, cursor.col);
    }
    MarkRows(0, rows_);
}

void ConsoleScreen::MoveCursorOnScreen(int row, int col)
{
    row = std::clamp(row, 0, rows_ - 1);
    col = std::clamp(col, 0, cols_ - 1);
    Write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
}

void ConsoleScreen::Interpret(std::string_view bytes)
{
    // Shorter runs cost the library less than the cursor move that follows a stored run.
    constexpr std::size_t kShortestStoredRun = 8;
    const auto notPrintable = [](char c) { return c < 0x20 || c > 0x7E; };
    std::size_t unread = 0; // the first byte that the library has not been given
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (textModes_.Utf8Broken()) {
            // Only a power-up brings stored runs back: the sequences are all that matter.
            at = std::min(bytes.find('\x1b', at), bytes.size());
            if (at == bytes.size())
                break;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0x1B) {
            at += textModes_.TakeSequence(bytes.substr(at));
            continue;
        }
        if (byte < 0x20 || byte >= 0x7F) {
            textModes_.TakeControl(byte);
            ++at;
            continue;
        }
        const auto runEnd = std::find_if(
            bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), notPrintable);
        const auto run = static_cast<std::size_t>(runEnd - bytes.begin()) - at;
        if (run <= kShortestStoredRun || !storeTextRuns_ || !textModes_.Plain()) {
            textModes_.TakeCharacter();
            at += run;
            continue;
        }
        // The run's last character goes to the library, which then knows it as the character
        // that a combining character or a repeat after it applies to.
        Write(bytes.substr(unread, at - unread));
        unread = at;
        const std::size_t stored = StoreText(bytes.substr(at, run - 1));
        if (stored > 0) {
            at += stored;
            unread = at;
            continue;
        }
        // The cursor is at the row's end (or on a double-width line): the library takes the next
        // character, which may wrap, and the rest of the run may be stored again.
        textModes_.TakeCharacter();
        ++at;
    }
    Write(bytes.substr(unread));
    textModes_.TakeEndOfWrite();
}

std::size_t ConsoleScreen::StoreText(std::string_view text)
{
    VTermPos cursor;
    vterm_state_get_cursorpos(state_, &cursor);
    ConsoleGrid& grid = *grid_;
    // A character that fills the row's end leaves the cursor on its first column, waiting to
    // wrap: a wide one in the last two columns, so the library keeps both to itself.
    if (cursor.row < 0 || cursor.row >= grid.Rows() || cursor.col < 0
        || cursor.col + 2 >= grid.Cols()
        || vterm_state_get_lineinfo(state_, cursor.row)->doublewidth)
        return 0;
    const std::size_t count = std::min(
        text.size(), static_cast<std::size_t>(std::max(grid.Cols() - 1 - cursor.col, 0)));
    if (count == 0)
        return 0;
    ConsoleGrid::Row& row = grid[cursor.row];
    auto cell = row.begin() + cursor.col;
    for (std::size_t i = 0; i < count; ++i, ++cell) {
        *cell = pen_;
        cell->ch = static_cast<unsigned char>(text[i]);
    }
    MarkRows(cursor.row, cursor.row + 1);
    std::array<char, 16> forward {'\x1b', '['};
    char* end = std::to_chars(forward.data() + 2, forward.data() + forward.size() - 1, count).ptr;
    *end++ = 'C';
    Write(std::string_view(forward.data(), static_cast<std::size_t>(end - forward.data())));
    return count;
}

void ConsoleScreen::Write(std::string_view sequence)
{
    vterm_input_write(vterm_, sequence.data(), sequence.size());
}

int ConsoleScreen::ResizeGrids(int rows, int cols)
{
    const int oldRows = rows_;
    int cursorMoved = 0;
    if (IsPrimary() && rows < oldRows) {
        // Blank rows below the cursor are dropped; rows with text go up into the scrollback.
        VTermPos cursor;
        vterm_state_get_cursorpos(state_, &cursor);
        int row = oldRows - 1;
        for (; row >= rows; --row) {
            const ConsoleGrid::Row& cells = primary_[row];
            const bool blank = std::all_of(
                cells.begin(), cells.end(), [](const ConsoleCell& cell) { return cell.ch == 0; });
            if (!blank || row == cursor.row)
                break;
        }
        const int lines = row + 1 - rows;
        if (lines > 0) {
            ScrollUp(lines);
            // A cursor above the rows that stay keeps to the top row: the library takes the
            // move as it is, and with a row above the screen it reads outside its line array.
            cursorMoved -= std::min(lines, cursor.row);
        }
    }
    primary_.Resize(rows, cols, pen_);
    alternate_.Resize(rows, cols, pen_);
    rows_ = rows;
    cols_ = cols;
    if (IsPrimary()) {
        // A taller screen takes lines back from the scrollback, as they were.
        for (int added = rows - oldRows; added > 0 && !history_.empty(); --added) {
            ConsoleGrid::Row line = std::move(history_.back());
            history_.pop_back();
            --linesScrolled_;
            if (reverseScreen_)
                ToggleReverse(line);
            primary_.RotateDown(std::move(line), ConsoleCell());
            ++cursorMoved;
        }
    }
    return cursorMoved;
}

void ConsoleScreen::ScrollUp(int lines)
{
    ConsoleGrid::Row spare;
    for (int i = 0; i < lines; ++i) {
        if (IsPrimary())
            spare = SpareRow();
        spare = grid_->RotateUp(std::move(spare), pen_);
        if (IsPrimary())
            PushLine(std::move(spare));
    }
}

void ConsoleScreen::MoveCells(int destRow, int destCol, int srcRow, int srcCol, int rows, int cols)
{
    if (IsPrimary() && destRow == 0 && destCol == 0 && cols == cols_) {
        for (int row = 0; row < srcRow; ++row) {
            ConsoleGrid::Row line = SpareRow();
            line.assign(primary_[row].begin(), primary_[row].end());
            PushLine(std::move(line));
        }
    }
    // Rows in the order that reads each source row before it is overwritten.
    if (srcRow < destRow) {
        for (int row = rows - 1; row >= 0; --row)
            grid_->CopyCells(destRow + row, destCol, srcRow + row, srcCol, cols);
    } else {
        for (int row = 0; row < rows; ++row)
            grid_->CopyCells(destRow + row, destCol, srcRow + row, srcCol, cols);
    }
}

ConsoleGrid::Row ConsoleScreen::SpareRow()
{
    if (history_.empty() || static_cast<int>(history_.size()) < scrollbackLimit_)
        return {};
    ConsoleGrid::Row row = std::move(history_.front());
    history_.pop_front();
    return row;
}

void ConsoleScreen::PushLine(ConsoleGrid::Row row)
{
    ++linesScrolled_;
    ++damage_.linesScrolled;
    if (scrollbackLimit_ == 0)
        return;
    while (static_cast<int>(history_.size()) >= scrollbackLimit_)
        history_.pop_front();
    if (reverseScreen_)
        ToggleReverse(row);
    // Trailing blanks are dropped. The storage stays with the line for the row it becomes
    // next, so that a flood of lines allocates nothing, unless much of it is unused: a wide
    // screen of short lines would otherwise keep a whole row's width for each of them.
    constexpr std::size_t kUnusedCellsKept = 128;
    auto end = row.end();
    while (end != row.begin() && IsBlankCell(*(end - 1)))
        --end;
    row.erase(end, row.end());
    if (row.capacity() - row.size() > kUnusedCellsKept)
        row.shrink_to_fit();
    history_.push_back(std::move(row));
}

void ConsoleScreen::Reset()
{
    history_.clear();
    filter_.Reset();
    textModes_.Reset();
    vterm_state_reset(state_, 1);
    MarkRows(0, rows_);
}

void ConsoleScreen::ReadLine(int line, std::vector<ConsoleCell>& cells) const
{
    cells.assign(static_cast<std::size_t>(cols_), ConsoleCell());
    if (line < 0) {
        const int index = HistoryLines() + line;
        if (index < 0)
            return;
        const ConsoleGrid::Row& stored = history_[static_cast<std::size_t>(index)];
        const int end = std::min(static_cast<int>(stored.size()), cols_);
        for (int col = 0; col < end; ++col)
            cells[static_cast<std::size_t>(col)] = Shown(stored, col, false);
        return;
    }
    if (line >= rows_)
        return;
    const ConsoleGrid::Row& row = (*grid_)[line];
    for (int col = 0; col < cols_; ++col)
        cells[static_cast<std::size_t>(col)] = Shown(row, col, true);
}

ConsoleCell ConsoleScreen::CellAt(int line, int col) const
{
    if (line < 0) {
        const int index = HistoryLines() + line;
        if (index < 0)
            return {};
        const ConsoleGrid::Row& stored = history_[static_cast<std::size_t>(index)];
        return col >= 0 && col < static_cast<int>(stored.size()) ? Shown(stored, col, false)
                                                                 : ConsoleCell();
    }
    if (line >= rows_ || col < 0 || col >= cols_)
        return {};
    return Shown((*grid_)[line], col, true);
}

ConsoleCell ConsoleScreen::Shown(const ConsoleGrid::Row& row, int col, bool onScreen) const
{
    const auto at = static_cast<std::size_t>(col);
    ConsoleCell cell = row[at];
    cell.flags &= static_cast<std::uint8_t>(~ConsoleCell::kProtected);
    cell.width = at + 1 < row.size() && row[at + 1].ch == ConsoleCell::kWideTail ? 2 : 1;
    // Scrollback lines took the screen's reverse mode with them as they left it.
    if (onScreen && reverseScreen_)
        cell.flags ^= ConsoleCell::kReverse;
    return cell;
}

std::string ConsoleScreen::LineText(int line, int firstCol, int endCol) const
{
    std::vector<ConsoleCell> cells;
    ReadLine(line, cells);
    const int end = endCol < 0 ? cols_ : std::min(endCol, cols_);
    std::string text;
    std::size_t kept = 0; // text up to the last character that is not a blank
    for (int col = std::max(firstCol, 0); col < end; ++col) {
        const char32_t ch = cells[static_cast<std::size_t>(col)].ch;
        if (ch == ConsoleCell::kWideTail)
            continue;
        AppendUtf8(ch == 0 ? U' ' : ch, text);
        if (ch != 0 && ch != U' ')
            kept = text.size();
    }
    text.resize(kept);
    return text;
}

std::vector<std::string> ConsoleScreen::Text() const
{
    std::vector<std::string> lines;
    for (int line = -HistoryLines(); line < rows_; ++line)
        lines.push_back(LineText(line));
    while (static_cast<int>(lines.size()) > HistoryLines() + cursorRow_ + 1 && lines.back().empty())
        lines.pop_back();
    if (lines.size() == 1 && lines.front().empty())
        lines.clear();
    return lines;
}

ConsoleScreen::Damage ConsoleScreen::TakeDamage()
{
    const Damage damage = damage_;
    damage_ = Damage();
    return damage;
}

void ConsoleScreen::WidenDamage(int firstRow, int endRow)
{
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, rows_);
    if (firstRow >= endRow)
        return;
    if (damage_.firstRow == damage_.endRow) {
        damage_.firstRow = firstRow;
        damage_.endRow = endRow;
        return;
    }
    damage_.firstRow = std::min(damage_.firstRow, firstRow);
    damage_.endRow = std::max(damage_.endRow, endRow);
}

void ConsoleScreen::SendKey(VTermKey key, VTermModifier mod)
{
    vterm_keyboard_key(vterm_, key, mod);
}

void ConsoleScreen::SendChar(char32_t ch, VTermModifier mod)
{
    vterm_keyboard_unichar(vterm_, ch, mod);
}

void ConsoleScreen::SendPaste(std::string_view utf8)
{
    // Line ends go out as Enter sends them, a CR each, as if the text were typed.
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        text += utf8[i] == '\n' ? '\r' : utf8[i];
    }
    vterm_keyboard_start_paste(vterm_);
    SendBytes(text);
    vterm_keyboard_end_paste(vterm_);
}

void ConsoleScreen::SendBytes(std::string_view bytes)
{
    if (sink_ && !bytes.empty())
        sink_(bytes.data(), bytes.size());
}
