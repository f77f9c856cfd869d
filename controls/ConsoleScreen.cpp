/*
 * Wraps a libvterm terminal and screen and keeps what the view reads from them. Feed writes the
 * far end's bytes into the library, and the callbacks in ConsoleCallbacks copy what it reports
 * into this object: damaged rows into damage_, the cursor's place and visibility, and lines
 * leaving the top of the screen into history_ as rows of ConsoleCell. Readers number lines with 0
 * as the top screen row and negative numbers reaching back into history_, -1 being the newest
 * stored line. Keys go the other way: SendKey and SendChar let the library encode them, and its
 * output callback hands the bytes to sink_, as SendBytes does directly. The view collects the
 * gathered damage with TakeDamage after each batch.
 */
#include "controls/ConsoleScreen.h"

#include <vterm.h>

#include <algorithm>
#include <array>

namespace {

// The 256 indexed colours as RGB, looked up once: converting each cell through the library
// costs a call per coloured cell of every line that scrolls.
using Palette = std::array<QRgb, 256>;

// Asks the library once for the RGB value of each of the 256 indexes, with the palette it holds at
// that moment.
Palette ReadPalette(const VTermScreen* screen)
{
    Palette palette {};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        VTermColor color;
        vterm_color_indexed(&color, static_cast<uint8_t>(index));
        vterm_screen_convert_color_to_rgb(screen, &color);
        palette[index] = qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
    }
    return palette;
}

// Indexed colours go through the table; any other colour is already RGB.
QRgb ToRgb(const Palette& palette, const VTermColor& color)
{
    if (VTERM_COLOR_IS_INDEXED(&color))
        return palette[color.indexed.idx];
    return qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// A cell that shows nothing: no character, the default background, no line drawn through it.
bool IsBlankCell(const VTermScreenCell& cell)
{
    // Only a cell like this may be trimmed from a line's end: a space on a coloured background,
    // reversed, underlined or struck through is kept.
    return cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && !cell.attrs.reverse
        && cell.attrs.underline == VTERM_UNDERLINE_OFF && !cell.attrs.strike;
}

// Only the cell's first code point is kept. A default colour is stored as a flag rather than RGB,
// so that the view draws it in its own colours.
ConsoleCell ToCell(const Palette& palette, const VTermScreenCell& in)
{
    ConsoleCell cell;
    cell.ch = in.chars[0];
    // Any width other than 2 is stored as 1.
    cell.width = static_cast<std::uint8_t>(in.width == 2 ? 2 : 1);
    std::uint8_t flags = 0;
    if (in.attrs.bold)
        flags |= ConsoleCell::kBold;
    if (in.attrs.underline != VTERM_UNDERLINE_OFF)
        flags |= ConsoleCell::kUnderline;
    if (in.attrs.italic)
        flags |= ConsoleCell::kItalic;
    if (in.attrs.reverse)
        flags |= ConsoleCell::kReverse;
    if (in.attrs.strike)
        flags |= ConsoleCell::kStrike;
    if (VTERM_COLOR_IS_DEFAULT_FG(&in.fg))
        flags |= ConsoleCell::kDefaultForeground;
    else
        cell.fg = ToRgb(palette, in.fg);
    if (VTERM_COLOR_IS_DEFAULT_BG(&in.bg))
        flags |= ConsoleCell::kDefaultBackground;
    else
        cell.bg = ToRgb(palette, in.bg);
    cell.flags = flags;
    return cell;
}

// Encodes one code point as UTF-8 by its range, e.g. U+00E9 gives 0xC3 0xA9.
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
    // A default colour adds no parameter, so the reset at the start of the SGR leaves it default.
    const int defaultFlag = base == 30 ? VTERM_COLOR_DEFAULT_FG : VTERM_COLOR_DEFAULT_BG;
    if (color.type & defaultFlag)
        return {};
    if (VTERM_COLOR_IS_RGB(&color)) {
        return ";" + std::to_string(base + 8) + ";2;" + std::to_string(color.rgb.red) + ";"
            + std::to_string(color.rgb.green) + ";" + std::to_string(color.rgb.blue);
    }
    const int index = color.indexed.idx;
    // Examples for the foreground: index 1 gives 31, index 9 gives 91, index 200 gives 38;5;200
    // and an RGB colour 38;2;r;g;b.
    if (index < 8)
        return ";" + std::to_string(base + index);
    if (index < 16)
        return ";" + std::to_string(base + 60 + index - 8);
    return ";" + std::to_string(base + 8) + ";5;" + std::to_string(index);
}

} // namespace

// Static adaptors for the library's callbacks; user is the ConsoleScreen given when they were
// registered, and they write straight into its members.
struct ConsoleCallbacks
{
    static ConsoleScreen& Self(void* user) { return *static_cast<ConsoleScreen*>(user); }

    static int Damage(VTermRect rect, void* user)
    {
        // The library's end row is exclusive, as MarkRows takes it.
        Self(user).MarkRows(rect.start_row, rect.end_row);
        return 1;
    }

    static int MoveRect(VTermRect dest, VTermRect src, void* user)
    {
        // Both the rows moved from and the rows moved to change, so their whole span is marked.
        Self(user).MarkRows(
            std::min(dest.start_row, src.start_row), std::max(dest.end_row, src.end_row));
        return 1;
    }

    static int MoveCursor(VTermPos pos, VTermPos oldPos, int visible, void* user)
    {
        ConsoleScreen& self = Self(user);
        // The old row is marked too, so that the cursor drawn there is erased.
        self.MarkRows(oldPos.row, oldPos.row + 1);
        self.MarkRows(pos.row, pos.row + 1);
        self.cursorRow_ = pos.row;
        self.cursorCol_ = pos.col;
        self.cursorVisible_ = visible != 0;
        return 1;
    }

    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        ConsoleScreen& self = Self(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            self.cursorVisible_ = value->boolean != 0;
            // Only the cursor's row needs drawing again when its visibility changes.
            self.MarkRows(self.cursorRow_, self.cursorRow_ + 1);
        }
        return 1;
    }

    // A line leaves the top of the screen. When the scrollback is full, the oldest line's
    // storage takes the new line, so a long stream allocates nothing per line.
    static int PushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        ConsoleScreen& self = Self(user);
        std::vector<ConsoleCell> line;
        // Once the scrollback is full, the oldest line gives up its vector; clear keeps its
        // capacity for the new line.
        if (static_cast<int>(self.history_.size()) >= self.scrollbackLimit_) {
            line = std::move(self.history_.front());
            self.history_.pop_front();
            line.clear();
        }
        int end = cols;
        // Trailing blank cells are not stored; ReadLine pads a stored line back to the width with
        // default cells.
        while (end > 0 && IsBlankCell(cells[end - 1]))
            --end;
        line.resize(static_cast<std::size_t>(end));
        for (int col = 0; col < end; ++col)
            line[static_cast<std::size_t>(col)] = ToCell(self.palette_, cells[col]);
        self.history_.push_back(std::move(line));
        ++self.linesScrolled_;
        // linesScrolled_ is the running total that gives lines absolute numbers;
        // damage_.linesScrolled counts only since the last TakeDamage, for the view to hold its
        // place in the scrollback.
        ++self.damage_.linesScrolled;
        return 1;
    }

    // A taller screen takes its top rows back from the scrollback.
    static int PopLine(int cols, VTermScreenCell* cells, void* user)
    {
        ConsoleScreen& self = Self(user);
        // Returning 0 tells the library that no line was supplied.
        if (self.history_.empty())
            return 0;
        const std::vector<ConsoleCell>& line = self.history_.back();
        VTermScreenCell blank {};
        // A blank cell with both colours flagged as default, so that padding is not taken as
        // black.
        blank.width = 1;
        vterm_color_rgb(&blank.fg, 0, 0, 0);
        blank.fg.type |= VTERM_COLOR_DEFAULT_FG;
        vterm_color_rgb(&blank.bg, 0, 0, 0);
        blank.bg.type |= VTERM_COLOR_DEFAULT_BG;
        for (int col = 0; col < cols; ++col) {
            cells[col] = blank;
            if (col >= static_cast<int>(line.size()))
                continue;
            const ConsoleCell& cell = line[static_cast<std::size_t>(col)];
            cells[col].chars[0] = cell.ch;
            cells[col].width = static_cast<char>(cell.width);
            cells[col].attrs.bold = cell.Has(ConsoleCell::kBold);
            cells[col].attrs.underline = cell.Has(ConsoleCell::kUnderline);
            cells[col].attrs.italic = cell.Has(ConsoleCell::kItalic);
            cells[col].attrs.reverse = cell.Has(ConsoleCell::kReverse);
            cells[col].attrs.strike = cell.Has(ConsoleCell::kStrike);
            if (!cell.Has(ConsoleCell::kDefaultForeground))
                vterm_color_rgb(&cells[col].fg, qRed(cell.fg), qGreen(cell.fg), qBlue(cell.fg));
            if (!cell.Has(ConsoleCell::kDefaultBackground))
                vterm_color_rgb(&cells[col].bg, qRed(cell.bg), qGreen(cell.bg), qBlue(cell.bg));
        }
        // The newest stored line moves to the top of the screen, and the running total drops by
        // one so that absolute numbers stay the same.
        self.history_.pop_back();
        --self.linesScrolled_;
        return 1;
    }

    static void Output(const char* data, std::size_t size, void* user)
    {
        ConsoleScreen& self = Self(user);
        // Bytes of the library's keyboard encoding go to the sink and are dropped while there is
        // none.
        if (self.sink_)
            self.sink_(data, size);
    }

    // The initializer is positional and follows the library's field order; the bell and resize are
    // not handled.
    static constexpr VTermScreenCallbacks kScreen = {
        Damage,
        MoveRect,
        MoveCursor,
        SetTermProp,
        nullptr, // bell
        nullptr, // resize
        PushLine,
        PopLine,
    };
};

// At least one row and column, and a scrollback that is not negative.
ConsoleScreen::ConsoleScreen(int rows, int cols, int scrollbackLines)
    : rows_(std::max(rows, 1))
    , cols_(std::max(cols, 1))
    , scrollbackLimit_(std::max(scrollbackLines, 0))
{
    vterm_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, ConsoleCallbacks::Output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &ConsoleCallbacks::kScreen, this);
    // Damage is gathered over a whole Feed and reported once, with scrolls as moves.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    // Full-screen programs get the library's second buffer.
    vterm_screen_enable_altscreen(screen_, 1);
    // Bold text with one of the first eight colours is drawn in its bright variant.
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
    // The hard reset comes before ReadPalette, so the table holds the palette after a reset.
    vterm_screen_reset(screen_, 1);
    palette_ = ReadPalette(screen_);
}

ConsoleScreen::~ConsoleScreen()
{
    vterm_free(vterm_);
}

void ConsoleScreen::Feed(std::string_view bytes)
{
    if (bytes.empty())
        return;
    vterm_input_write(vterm_, bytes.data(), bytes.size());
    // The merged damage of the whole write is reported here, through the callbacks.
    vterm_screen_flush_damage(screen_);
}

// The line goes through Feed like the far end's bytes, so it scrolls with the rest. It starts on a
// new line unless the cursor is at column 0, and trailing line ends are dropped so that exactly
// one follows. Each byte is taken as the code point of its value, e.g. 0xE9 becomes U+00E9.
void ConsoleScreen::FeedStatusLine(std::string_view text, QRgb color)
{
    // The far end's pen is read before the colour changes, so that it can be set again after the
    // line.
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
    // A reset and then the saved pen, e.g. "\x1b[0;1;31m" for a bold red pen.
    line += "\r\n\x1b[0" + pen + "m";
    Feed(line);
}

std::string ConsoleScreen::PenSequence() const
{
    const VTermState* state = vterm_obtain_state(vterm_);
    std::string sequence;
    VTermValue value {};
    // Adds a parameter for each boolean attribute the pen has set.
    const auto flag = [&](VTermAttr attr, const char* parameter) {
        if (vterm_state_get_penattr(state, attr, &value) && value.boolean)
            sequence += parameter;
    };
    flag(VTERM_ATTR_BOLD, ";1");
    flag(VTERM_ATTR_ITALIC, ";3");
    flag(VTERM_ATTR_BLINK, ";5");
    flag(VTERM_ATTR_REVERSE, ";7");
    flag(VTERM_ATTR_STRIKE, ";9");
    // Any kind of underline comes back as a plain one.
    if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value) && value.number != 0)
        sequence += ";4";
    if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value))
        sequence += ColorParameters(value.color, 30);
    if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value))
        sequence += ColorParameters(value.color, 40);
    return sequence;
}

void ConsoleScreen::Resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    // The same size does nothing; a new one marks every row, since any of them may have changed.
    if (rows == rows_ && cols == cols_)
        return;
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vterm_, rows, cols);
    vterm_screen_flush_damage(screen_);
    MarkRows(0, rows_);
}

void ConsoleScreen::Reset()
{
    // The scrollback goes first, then a hard reset of the screen.
    history_.clear();
    vterm_screen_reset(screen_, 1);
    vterm_screen_flush_damage(screen_);
    MarkRows(0, rows_);
}

void ConsoleScreen::ReadLine(int line, std::vector<ConsoleCell>& cells) const
{
    // cells always ends up exactly cols_ long; a line outside the scrollback or below the screen
    // reads as default cells.
    cells.assign(static_cast<std::size_t>(cols_), ConsoleCell());
    if (line < 0) {
        // E.g. with 100 lines stored, line -1 is index 99 (the newest), -100 index 0, and -101 is
        // outside them.
        const int index = HistoryLines() + line;
        if (index < 0)
            return;
        const std::vector<ConsoleCell>& stored = history_[static_cast<std::size_t>(index)];
        // A stored line may be shorter (trimmed) or, after a resize, longer than the row, so only
        // the shorter length is copied.
        std::copy_n(stored.begin(), std::min(stored.size(), cells.size()), cells.begin());
        return;
    }
    if (line >= rows_)
        return;
    VTermScreenCell cell;
    for (int col = 0; col < cols_; ++col) {
        if (vterm_screen_get_cell(screen_, VTermPos {line, col}, &cell))
            cells[static_cast<std::size_t>(col)] = ToCell(palette_, cell);
    }
}

ConsoleCell ConsoleScreen::CellAt(int line, int col) const
{
    if (line < 0) {
        const int index = HistoryLines() + line;
        if (index < 0)
            return {};
        const std::vector<ConsoleCell>& stored = history_[static_cast<std::size_t>(index)];
        // A column beyond a stored line's trimmed end reads as a default cell.
        return col >= 0 && col < static_cast<int>(stored.size())
            ? stored[static_cast<std::size_t>(col)]
            : ConsoleCell();
    }
    VTermScreenCell cell;
    if (line >= rows_ || col < 0 || col >= cols_
        || !vterm_screen_get_cell(screen_, VTermPos {line, col}, &cell))
        return {};
    return ToCell(palette_, cell);
}

std::string ConsoleScreen::LineText(int line, int firstCol, int endCol) const
{
    std::vector<ConsoleCell> cells;
    ReadLine(line, cells);
    // A negative endCol reads to the end of the row.
    const int end = endCol < 0 ? cols_ : std::min(endCol, cols_);
    std::string text;
    std::size_t kept = 0; // text up to the last character that is not a blank
    for (int col = std::max(firstCol, 0); col < end; ++col) {
        const char32_t ch = cells[static_cast<std::size_t>(col)].ch;
        if (ch == ConsoleCell::kWideTail)
            continue;
        AppendUtf8(ch == 0 ? U' ' : ch, text);
        // Inner blanks stay as spaces while trailing ones are cut: cells a, 0, b, 0, 0 give "a b".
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
    // Trailing empty lines go, but every line down to the cursor's row stays.
    while (static_cast<int>(lines.size()) > HistoryLines() + cursorRow_ + 1 && lines.back().empty())
        lines.pop_back();
    // A screen with nothing in it gives no lines rather than one empty line.
    if (lines.size() == 1 && lines.front().empty())
        lines.clear();
    return lines;
}

ConsoleScreen::Damage ConsoleScreen::TakeDamage()
{
    // Hands over the damage gathered so far and starts a new, empty record.
    const Damage damage = damage_;
    damage_ = Damage();
    return damage;
}

void ConsoleScreen::MarkRows(int firstRow, int endRow)
{
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, rows_);
    if (firstRow >= endRow)
        return;
    // Equal bounds mean nothing is marked yet, so the first range is taken as it is; later ones
    // widen it.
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
    // CRLF and lone LF each become one CR, a lone CR stays: "a\r\nb\nc" goes out as "a\rb\rc".
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        text += utf8[i] == '\n' ? '\r' : utf8[i];
    }
    // The library wraps the paste in bracketed-paste markers through the output callback when the
    // far end has turned that mode on.
    vterm_keyboard_start_paste(vterm_);
    SendBytes(text);
    vterm_keyboard_end_paste(vterm_);
}

void ConsoleScreen::SendBytes(std::string_view bytes)
{
    // Empty input and a missing sink send nothing.
    if (sink_ && !bytes.empty())
        sink_(bytes.data(), bytes.size());
}
