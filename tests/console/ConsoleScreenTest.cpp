/*
 * Tests ConsoleScreen, which is fed received bytes, keeps a screen with a scrollback, and passes
 * anything meant for the far end to a sink. Recorded sessions are fed whole and byte by byte, and
 * the tests cover cell colours and attributes, scrollback numbering, resize round trips, status
 * lines, bracketed paste, answers to queries, streams that once broke the library, and damage
 * tracking. ReferenceScreen wraps libvterm's own screen with scrollback callbacks, and the console
 * is held to it cell for cell after feeds and resizes. A last group checks that storing text runs
 * in the console gives the same cells as leaving every character to the library.
 */
#include "console/ConsoleScreen.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// A loose test that holds for any palette's green: green more than twice both red and blue.
bool IsGreen(QRgb color)
{
    return qGreen(color) > 2 * qRed(color) && qGreen(color) > 2 * qBlue(color);
}

// Blue must be more than twice red and at least as strong as green.
bool IsBlue(QRgb color)
{
    return qBlue(color) > 2 * qRed(color) && qBlue(color) >= qGreen(color);
}

// A screen that collects what it sends towards the far end.
struct Console
{
    // The default scrollback is the screen's own kScrollbackLines; the reference tests pass a
    // small one.
    explicit Console(int rows = 24, int cols = 80, int scrollback = ConsoleScreen::kScrollbackLines)
        : screen(rows, cols, scrollback)
    {
        // The sink lambda keeps this, so a Console stays where it was built and is not copied or
        // moved.
        screen.SetSink([this](const char* data, std::size_t size) { sent.append(data, size); });
    }

    ConsoleScreen screen;
    // Everything the screen sent towards the far end, in order; tests that ask no query expect it
    // empty.
    std::string sent;
};

} // namespace

// Recorded sessions: what a shell, ls and a line editor send, fed in one piece and byte by
// byte (escape sequences split between reads must work the same).
struct SessionCase
{
    const char* name;
    std::string stream;
    // Only the listed rows are checked; rows below them are not.
    std::vector<std::string> lines; // screen lines from the top
    int cursorRow;
    int cursorCol;
};

void PrintTo(const SessionCase& session, std::ostream* out)
{
    *out << session.name;
}

// The bool picks feeding byte by byte over feeding in one piece.
class ConsoleSession : public ::testing::TestWithParam<std::tuple<SessionCase, bool>>
{ };

TEST_P(ConsoleSession, ShowsTheScreenATerminalShows)
{
    const auto& [session, byteByByte] = GetParam();
    Console console(6, 40);
    if (byteByByte) {
        for (const char byte : session.stream)
            console.screen.Feed(std::string_view(&byte, 1));
    } else {
        console.screen.Feed(session.stream);
    }
    for (std::size_t row = 0; row < session.lines.size(); ++row)
        EXPECT_EQ(console.screen.LineText(static_cast<int>(row)), session.lines[row]) << row;
    EXPECT_EQ(console.screen.CursorRow(), session.cursorRow);
    EXPECT_EQ(console.screen.CursorCol(), session.cursorCol);
    // None of the sessions asks the terminal anything, so nothing may be sent.
    EXPECT_EQ(console.sent, "");
}

// In ColouredPrompt the OSC title and mode 2004 show nothing, so the row reads "user@board:~$ "
// and the cursor stands at column 14, the length of that text; LineText leaves out the trailing
// space.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleSession,
    ::testing::Combine(
        ::testing::Values(SessionCase {"ColouredPrompt",
                              "\x1b]0;user@board: ~\x07\x1b[?2004h\x1b[01;32muser@board\x1b[00m:"
                              "\x1b[01;34m~\x1b[00m$ ",
                              {"user@board:~$"}, 0, 14},
            SessionCase {"LsColor",
                "$ ls --color\r\n\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[01;32mrun.sh\x1b[0m  "
                "notes.txt\r\n\x1b[34;42mshared\x1b[0m\r\n$ ",
                {"$ ls --color", "bin  run.sh  notes.txt", "shared", "$"}, 3, 2},
            // ">>> 6*8", Backspace (the editor moves back and erases to the end), "7".
            SessionCase {"ReadlineBackspaceAndEraseLine",
                ">>> 6*8\b\x1b[K7\r\n42\r\n>>> junk\r\x1b[K>>> ok", {">>> 6*7", "42", ">>> ok"}, 2,
                6},
            SessionCase {"BracketedPasteSwitches", "\x1b[?2004h$ echo hi\x1b[?2004l\r\r\nhi\r\n",
                {"$ echo hi", "hi", ""}, 2, 0},
            SessionCase {"ProgressBarRedrawnWithCr",
                "[#   ]  25%\r[##  ]  50%\r[### ]  75%\r[####] 100%\r\ndone\r\n",
                {"[####] 100%", "done", ""}, 2, 0},
            SessionCase {"Utf8AndWideCharacters", "caf\xc3\xa9 \xe4\xb8\xad!\r\n",
                {"caf\xc3\xa9 \xe4\xb8\xad!"}, 1, 0}),
        ::testing::Bool()),
    [](const auto& testCase) {
        // The byte-by-byte run of each session gets a "ByteByByte" suffix so the two names differ.
        return std::string(std::get<0>(testCase.param).name)
            + (std::get<1>(testCase.param) ? "ByteByByte" : "");
    });

TEST(Console, CellsCarryColoursAndAttributes)
{
    Console console(4, 40);
    // Column by column: A 0, B 1, C 2, space 3, R 4, U 5, I 6, T 7, D 8, W 9.
    console.screen.Feed("\x1b[01;32mA\x1b[0;32mB\x1b[01;34mC\x1b[0m \x1b[7mR\x1b[27m"
                        "\x1b[4mU\x1b[24m\x1b[38;5;208mI\x1b[38;2;1;2;3;48;2;250;251;252mT"
                        "\x1b[0mD\x1b[34;42mW");
    const ConsoleCell boldGreen = console.screen.CellAt(0, 0);
    const ConsoleCell green = console.screen.CellAt(0, 1);
    const ConsoleCell boldBlue = console.screen.CellAt(0, 2);
    EXPECT_TRUE(boldGreen.Has(ConsoleCell::kBold));
    EXPECT_FALSE(green.Has(ConsoleCell::kBold));
    EXPECT_TRUE(IsGreen(boldGreen.fg) && IsGreen(green.fg));
    // With bold set to bright, SGR 1;32 must look lighter than plain 32.
    EXPECT_GT(qGray(boldGreen.fg), qGray(green.fg)) << "bold is the bright colour";
    EXPECT_TRUE(IsBlue(boldBlue.fg));
    EXPECT_TRUE(console.screen.CellAt(0, 4).Has(ConsoleCell::kReverse));
    EXPECT_FALSE(console.screen.CellAt(0, 5).Has(ConsoleCell::kReverse));
    EXPECT_TRUE(console.screen.CellAt(0, 5).Has(ConsoleCell::kUnderline));

    // SGR 38;5;208 is a palette index, so the cell carries a colour instead of the default
    // foreground.
    const ConsoleCell indexed = console.screen.CellAt(0, 6);
    EXPECT_FALSE(indexed.Has(ConsoleCell::kDefaultForeground));
    EXPECT_GT(qRed(indexed.fg), qBlue(indexed.fg)) << "256-colour 208 is orange";
    const ConsoleCell trueColour = console.screen.CellAt(0, 7);
    // Direct colours must come through exactly, unlike the palette colours above.
    EXPECT_EQ(trueColour.fg, qRgb(1, 2, 3));
    EXPECT_EQ(trueColour.bg, qRgb(250, 251, 252));
    EXPECT_FALSE(trueColour.Has(ConsoleCell::kDefaultBackground));

    // After SGR 0 both colours are back to the default flags and bold is off.
    const ConsoleCell plain = console.screen.CellAt(0, 8);
    EXPECT_EQ(plain.ch, U'D');
    EXPECT_TRUE(plain.Has(ConsoleCell::kDefaultForeground));
    EXPECT_TRUE(plain.Has(ConsoleCell::kDefaultBackground));
    EXPECT_FALSE(plain.Has(ConsoleCell::kBold));
    const ConsoleCell onGreen = console.screen.CellAt(0, 9);
    EXPECT_TRUE(IsBlue(onGreen.fg));
    EXPECT_TRUE(IsGreen(onGreen.bg));
}

// Lines leave the top into the scrollback, which keeps the newest kScrollbackLines and numbers
// lines for good.
TEST(Console, ScrollbackKeepsTheNewestLines)
{
    Console console(5, 20);
    std::string stream;
    for (int i = 1; i <= 12000; ++i)
        stream += "line " + std::to_string(i) + "\r\n";
    console.screen.Feed(stream);
    ASSERT_EQ(console.screen.HistoryLines(), ConsoleScreen::kScrollbackLines);
    EXPECT_EQ(console.screen.LinesScrolled(), 11996);
    // Negative lines count back into the scrollback, -1 being the newest; the expected numbers
    // here hold only for the current kScrollbackLines.
    EXPECT_EQ(console.screen.LineText(-ConsoleScreen::kScrollbackLines), "line 1997");
    EXPECT_EQ(console.screen.LineText(-1), "line 11996");
    EXPECT_EQ(console.screen.LineText(0), "line 11997");
    EXPECT_EQ(console.screen.LineText(3), "line 12000");
    // A line older than any kept gives an empty string.
    EXPECT_EQ(console.screen.LineText(-ConsoleScreen::kScrollbackLines - 1), "");

    // Reset also empties the scrollback.
    console.screen.Reset();
    EXPECT_EQ(console.screen.HistoryLines(), 0);
    EXPECT_EQ(console.screen.LineText(0), "");
}

// A smaller screen pushes rows into the scrollback and a taller one takes them back, colours
// and attributes included.
TEST(Console, ResizeRoundTripKeepsLinesAndAttributes)
{
    Console console(6, 30);
    // Five lines of text fill rows 0 to 4 and the cursor stays on row 4 after "$ ".
    console.screen.Feed("\x1b[1;31mred\x1b[0m one\r\ntwo\r\nthree\r\nfour\r\n$ ");
    // With 2 rows the cursor's line stays on the bottom row, "four" is above it, and "red one",
    // "two" and "three" go into the scrollback.
    console.screen.Resize(2, 20);
    EXPECT_EQ(console.screen.Rows(), 2);
    EXPECT_EQ(console.screen.Cols(), 20);
    EXPECT_EQ(console.screen.LineText(1), "$");
    EXPECT_EQ(console.screen.LineText(-3), "red one");

    // Growing back pulls all three lines out of the scrollback, leaving it empty and the cursor on
    // row 4 again.
    console.screen.Resize(6, 30);
    EXPECT_EQ(console.screen.HistoryLines(), 0);
    EXPECT_EQ(console.screen.LineText(0), "red one");
    EXPECT_EQ(console.screen.LineText(4), "$");
    EXPECT_EQ(console.screen.CursorRow(), 4);
    const ConsoleCell red = console.screen.CellAt(0, 0);
    EXPECT_TRUE(red.Has(ConsoleCell::kBold));
    EXPECT_GT(qRed(red.fg), 2 * qGreen(red.fg));
    EXPECT_TRUE(console.screen.CellAt(0, 4).Has(ConsoleCell::kDefaultForeground));

    // Sizes below one are raised to one row and one column.
    console.screen.Resize(0, -3);
    EXPECT_EQ(console.screen.Rows(), 1);
    EXPECT_EQ(console.screen.Cols(), 1);
}

// A status line of the program stands on a line of its own in its colour; the far end's pen
// applies again after it.
TEST(Console, StatusLineStandsApartAndKeepsThePen)
{
    Console console(6, 40);
    // The far end's pen, bold yellow, is set before the status line comes.
    console.screen.Feed("\x1b[1;33mprompt> ");
    // The prompt row already has text, so the status line must start on a row of its own.
    console.screen.FeedStatusLine("Break detected\n", qRgb(255, 16, 16));
    console.screen.Feed("more");
    console.screen.FeedStatusLine("Ring detected\n", qRgb(255, 16, 16));
    EXPECT_EQ(console.screen.LineText(0), "prompt>");
    EXPECT_EQ(console.screen.LineText(1), "Break detected");
    EXPECT_EQ(console.screen.LineText(2), "more");
    EXPECT_EQ(console.screen.LineText(3), "Ring detected");
    EXPECT_EQ(console.screen.CellAt(1, 0).fg, qRgb(255, 16, 16));
    EXPECT_FALSE(console.screen.CellAt(1, 0).Has(ConsoleCell::kBold));
    // "more" must be drawn with the far end's bold yellow, not the status line's red.
    EXPECT_EQ(console.screen.CellAt(2, 0).fg, console.screen.CellAt(0, 0).fg);
    EXPECT_TRUE(console.screen.CellAt(2, 0).Has(ConsoleCell::kBold));
    EXPECT_EQ(console.screen.CursorRow(), 4);
    EXPECT_EQ(console.screen.CursorCol(), 0);
}

TEST(Console, PasteIsBracketedOnlyWhenTheFarEndAsks)
{
    Console console;
    // Each LF and each CR LF pair become a single CR: "ls -l\nexit\r\n" sends "ls -l\rexit\r".
    console.screen.SendPaste("ls -l\nexit\r\n");
    EXPECT_EQ(console.sent, "ls -l\rexit\r");
    console.sent.clear();
    console.screen.Feed("\x1b[?2004h");
    // Only after the far end turns on mode 2004 is the paste wrapped in ESC [200~ and ESC [201~.
    console.screen.SendPaste("a\nb");
    EXPECT_EQ(console.sent, "\x1b[200~a\rb\x1b[201~");
}

// The far end's queries are answered through the sink, as a terminal does.
TEST(Console, AnswersCursorPositionQueries)
{
    Console console;
    // "ab" leaves the cursor at zero-based column 2, so the answer is row 1, column 3, counted
    // from one.
    console.screen.Feed("ab\x1b[6n");
    EXPECT_EQ(console.sent, "\x1b[1;3R");
}

// Streams that broke the library under the console, most of them found by the fuzz target:
// each crashed, hung or read outside memory. Now the screen goes on and shows what follows.
struct HostileCase
{
    const char* name;
    int rows;
    int cols;
    std::string before;
    // The resize is done only when resizeRows is above zero.
    int resizeRows; // 0: no resize between before and after
    int resizeCols;
    std::string after;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class ConsoleSurvives : public ::testing::TestWithParam<HostileCase>
{ };

TEST_P(ConsoleSurvives, AndShowsWhatFollows)
{
    const HostileCase& hostile = GetParam();
    Console console(hostile.rows, hostile.cols);
    console.screen.Feed(hostile.before);
    if (hostile.resizeRows > 0)
        console.screen.Resize(hostile.resizeRows, hostile.resizeCols);
    console.screen.Feed(hostile.after);
    const std::vector<std::string> text = console.screen.Text();
    // The screen must go on working: "ok" fed after the hostile part must show somewhere.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(),
        [](const std::string& line) { return line.find("ok") != std::string::npos; }));
    EXPECT_GE(console.screen.CursorRow(), 0);
    EXPECT_LT(console.screen.CursorRow(), console.screen.Rows());
    // Nothing is expected to be answered, including the status requests in UnknownStatusRequests.
    EXPECT_EQ(console.sent, "");
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleSurvives,
    ::testing::Values(HostileCase {"SeventeenParameters", 24, 80,
                          "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m", 0, 0, "ok"},
        HostileCase {"UnknownStatusRequests", 24, 80,
            "\x1bP$qx\x1b\\\x1bP$q\x1b\\\x1b(P$q\"p\x1b\\", 0, 0, "ok"},
        HostileCase {"RepeatBeforeAnyCharacter", 24, 80, "\x1b[5b", 0, 0, "ok"},
        HostileCase {"ScrollRegionOfATallerScreen", 11, 10, "\x1b[3;9r", 1, 10, "abc\r\n\r\nok"},
        HostileCase {"SavedCursorBelowAShorterScreen", 13, 20,
            "\x1b[12;1H\x1b"
            "7",
            1, 11,
            "\x1b"
            "8\x1b#6ok"},
        HostileCase {
            "CursorAboveTheLinesScrolledAway", 5, 10, "\x1b#8\x1b[2;1H", 2, 10, "\x1b#3ok"},
        HostileCase {
            "InsertIntoADoubleWidthLineOfNoWidth", 1, 1, "\x1b#6\x1b[4h", 19, 115, "w\r\nok"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A command string split between reads reaches the library whole: the status request is
// answered.
TEST(Console, AnswersAStatusRequestSplitBetweenReads)
{
    Console console;
    // The DCS request is cut after "$" and between ESC and "\", so it completes only on the third
    // feed.
    console.screen.Feed("\x1bP$");
    console.screen.Feed("qm\x1b");
    console.screen.Feed("\\");
    // The reply carries the request's final "m".
    EXPECT_EQ(console.sent, "\x1bP1$rm\x1b\\");
}

// Damage covers the rows that changed and counts the lines scrolled off, once per take.
TEST(Console, DamageCoversChangedRows)
{
    Console console(10, 20);
    console.screen.Feed("\x1b[5;1H");
    // The first take clears the damage of the cursor move so that only "x" counts next.
    console.screen.TakeDamage();
    console.screen.Feed("x");
    ConsoleScreen::Damage damage = console.screen.TakeDamage();
    EXPECT_EQ(damage.firstRow, 4);
    // endRow is one past the last changed row: "x" on row 4 gives 4 to 5.
    EXPECT_EQ(damage.endRow, 5);
    EXPECT_EQ(damage.linesScrolled, 0);

    damage = console.screen.TakeDamage();
    // A take right after another finds nothing, shown as firstRow equal to endRow.
    EXPECT_EQ(damage.firstRow, damage.endRow);

    // The cursor goes to the bottom row, so each of the three line feeds scrolls one line away and
    // every row changes.
    console.screen.Feed("\x1b[10;1H\n\n\n");
    damage = console.screen.TakeDamage();
    EXPECT_EQ(damage.linesScrolled, 3);
    EXPECT_EQ(damage.firstRow, 0);
    EXPECT_EQ(damage.endRow, 10);
}

namespace {

// The library's own screen with a scrollback, read the way a terminal view reads it: the
// reference that ConsoleScreen's screen must match cell for cell.
class ReferenceScreen
{
public:
    // The settings must match ConsoleScreen's: UTF-8 input, alternate screen on, bold as bright
    // and a reset, or the cells compared would differ.
    ReferenceScreen(int rows, int cols, int scrollback)
        : vterm_(vterm_new(rows, cols))
        , scrollback_(scrollback)
    {
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        // The callbacks get this as their user pointer, which is why the class cannot be copied.
        vterm_screen_set_callbacks(screen_, &kCallbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
        vterm_screen_reset(screen_, 1);
    }
    ~ReferenceScreen() { vterm_free(vterm_); }
    ReferenceScreen(const ReferenceScreen&) = delete;
    ReferenceScreen& operator=(const ReferenceScreen&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
    void Resize(int rows, int cols) { vterm_set_size(vterm_, rows, cols); }
    int HistoryLines() const { return static_cast<int>(history_.size()); }
    VTermPos Cursor() const
    {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
        return pos;
    }

    // Negative lines come from history_, -1 being the newest; cells past a trimmed stored line
    // stay default.
    std::vector<ConsoleCell> Line(int line) const
    {
        int rows = 0;
        int cols = 0;
        vterm_get_size(vterm_, &rows, &cols);
        std::vector<ConsoleCell> cells(static_cast<std::size_t>(cols));
        if (line < 0) {
            // HistoryLines() + line turns -1 into the last stored line and -HistoryLines() into
            // the first.
            const auto& stored = history_[static_cast<std::size_t>(HistoryLines() + line)];
            std::copy_n(
                stored.begin(), std::min<std::size_t>(stored.size(), cells.size()), cells.begin());
            return cells;
        }
        for (int col = 0; col < cols; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen_, VTermPos {line, col}, &cell);
            cells[static_cast<std::size_t>(col)] = ToCell(cell);
        }
        return cells;
    }

private:
    // Colours are converted to RGB only when not default, so a default colour keeps ConsoleCell's
    // own value, as ConsoleScreen is expected to.
    ConsoleCell ToCell(const VTermScreenCell& in) const
    {
        ConsoleCell cell;
        cell.ch = in.chars[0];
        // Any width other than 2 is stored as 1.
        cell.width = static_cast<std::uint8_t>(in.width == 2 ? 2 : 1);
        cell.flags = 0;
        const auto flag = [&cell](bool on, ConsoleCell::Flag value) {
            if (on)
                cell.flags |= value;
        };
        flag(in.attrs.bold, ConsoleCell::kBold);
        flag(in.attrs.underline != VTERM_UNDERLINE_OFF, ConsoleCell::kUnderline);
        flag(in.attrs.italic, ConsoleCell::kItalic);
        flag(in.attrs.reverse, ConsoleCell::kReverse);
        flag(in.attrs.strike, ConsoleCell::kStrike);
        flag(VTERM_COLOR_IS_DEFAULT_FG(&in.fg), ConsoleCell::kDefaultForeground);
        flag(VTERM_COLOR_IS_DEFAULT_BG(&in.bg), ConsoleCell::kDefaultBackground);
        const auto rgb = [this](VTermColor color) {
            vterm_screen_convert_color_to_rgb(screen_, &color);
            return qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
        };
        if (!cell.Has(ConsoleCell::kDefaultForeground))
            cell.fg = rgb(in.fg);
        if (!cell.Has(ConsoleCell::kDefaultBackground))
            cell.bg = rgb(in.bg);
        return cell;
    }

    // libvterm calls this when a line leaves the top of the primary screen; the line is stored and
    // the oldest dropped once more than scrollback_ are kept.
    static int PushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        auto& self = *static_cast<ReferenceScreen*>(user);
        std::vector<ConsoleCell> line;
        for (int col = 0; col < cols; ++col)
            line.push_back(self.ToCell(cells[col]));
        constexpr auto kVisible
            = ConsoleCell::kReverse | ConsoleCell::kUnderline | ConsoleCell::kStrike;
        // Trailing cells with no character, the default background and no visible attribute are
        // cut off, so a stored line may be shorter than the screen.
        while (!line.empty() && line.back().ch == 0
            && line.back().Has(ConsoleCell::kDefaultBackground) && !(line.back().flags & kVisible))
            line.pop_back();
        self.history_.push_back(std::move(line));
        if (static_cast<int>(self.history_.size()) > self.scrollback_)
            self.history_.pop_front();
        return 1;
    }

    // libvterm calls this when the screen grows; returning 0 on an empty history tells it there is
    // no line to take back.
    static int PopLine(int cols, VTermScreenCell* cells, void* user)
    {
        auto& self = *static_cast<ReferenceScreen*>(user);
        if (self.history_.empty())
            return 0;
        // The newest line comes back first, the reverse of the order PushLine stored them.
        const std::vector<ConsoleCell> line = std::move(self.history_.back());
        self.history_.pop_back();
        for (int col = 0; col < cols; ++col) {
            VTermScreenCell& out = cells[col];
            out = VTermScreenCell {};
            out.width = 1;
            // Cells cut off by PushLine come back as default ConsoleCells.
            const ConsoleCell cell = col < static_cast<int>(line.size())
                ? line[static_cast<std::size_t>(col)]
                : ConsoleCell();
            out.chars[0] = cell.ch;
            out.width = cell.width;
            out.attrs.bold = cell.Has(ConsoleCell::kBold);
            out.attrs.underline = cell.Has(ConsoleCell::kUnderline);
            out.attrs.italic = cell.Has(ConsoleCell::kItalic);
            out.attrs.reverse = cell.Has(ConsoleCell::kReverse);
            out.attrs.strike = cell.Has(ConsoleCell::kStrike);
            vterm_color_rgb(&out.fg, qRed(cell.fg), qGreen(cell.fg), qBlue(cell.fg));
            vterm_color_rgb(&out.bg, qRed(cell.bg), qGreen(cell.bg), qBlue(cell.bg));
            // The default flags are restored as libvterm's default colour bits on top of the RGB
            // values.
            if (cell.Has(ConsoleCell::kDefaultForeground))
                out.fg.type |= VTERM_COLOR_DEFAULT_FG;
            if (cell.Has(ConsoleCell::kDefaultBackground))
                out.bg.type |= VTERM_COLOR_DEFAULT_BG;
        }
        return 1;
    }

    // Only the scrollback push and pop callbacks are set; libvterm is given no damage, cursor or
    // bell callbacks.
    static constexpr VTermScreenCallbacks kCallbacks
        = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, PushLine, PopLine};

    VTerm* vterm_;
    VTermScreen* screen_;
    int scrollback_;
    std::deque<std::vector<ConsoleCell>> history_;
};

// A mismatch is reported as readable text of character, colours, flags and width instead of raw
// bytes.
std::string Describe(const ConsoleCell& cell)
{
    return "U+" + std::to_string(cell.ch) + " fg " + std::to_string(cell.fg) + " bg "
        + std::to_string(cell.bg) + " flags " + std::to_string(cell.flags) + " width "
        + std::to_string(cell.width);
}

// Every line, scrollback and screen, and the cursor of both screens are the same.
void ExpectSameAsReference(const ConsoleScreen& screen, const ReferenceScreen& reference)
{
    // An assert, so the loop below never walks lines the reference does not have.
    ASSERT_EQ(screen.HistoryLines(), reference.HistoryLines());
    EXPECT_EQ(screen.CursorRow(), reference.Cursor().row);
    EXPECT_EQ(screen.CursorCol(), reference.Cursor().col);
    std::vector<ConsoleCell> cells;
    // From the oldest scrollback line to the last row of the screen.
    for (int line = -screen.HistoryLines(); line < screen.Rows(); ++line) {
        screen.ReadLine(line, cells);
        const std::vector<ConsoleCell> expected = reference.Line(line);
        ASSERT_EQ(cells.size(), expected.size());
        for (std::size_t col = 0; col < cells.size(); ++col) {
            // What an erased or blank cell holds past its colours is never drawn.
            ASSERT_EQ(Describe(cells[col]), Describe(expected[col]))
                << "line " << line << " col " << col;
        }
    }
}

struct ReferenceCase
{
    const char* name;
    std::string stream;
};

void PrintTo(const ReferenceCase& reference, std::ostream* out)
{
    *out << reference.name;
}

// Line i gets foreground 30 + i % 8 before its text and SGR 0 before " tail"; Lines(2, "a") is
// "\x1b[30ma0\x1b[0m tail\r\n\x1b[31ma1\x1b[0m tail\r\n".
std::string Lines(int count, const std::string& prefix)
{
    std::string stream;
    for (int i = 0; i < count; ++i)
        stream += "\x1b[3" + std::to_string(i % 8) + "m" + prefix + std::to_string(i)
            + "\x1b[0m tail\r\n";
    return stream;
}

} // namespace

class ConsoleMatchesLibraryScreen : public ::testing::TestWithParam<ReferenceCase>
{ };

// The console keeps its own screen on top of the library's state machine; whatever the far end
// sends, it must hold what the library's own screen holds, through resizes too.
TEST_P(ConsoleMatchesLibraryScreen, CellForCell)
{
    const std::string& stream = GetParam().stream;
    // Fed in pieces of 7 bytes, so that sequences are split between reads as on a port, and in
    // one piece, so that runs of text come whole. Characters of UTF-8 are not split: the
    // library's own screen loses them when they are.
    for (const std::size_t pieceSize : {std::size_t {7}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        // A scrollback of 40 lines is small enough that the longer cases overflow it.
        Console console(6, 20, 40);
        ReferenceScreen reference(6, 20, 40);
        for (std::size_t at = 0, end = 0; at < stream.size(); at = end) {
            end = std::min(at + pieceSize, stream.size());
            // The piece is widened past continuation bytes (10xxxxxx), so no piece starts in the
            // middle of a character.
            while (end < stream.size() && (static_cast<unsigned char>(stream[end]) & 0xC0) == 0x80)
                ++end;
            console.screen.Feed(std::string_view(stream).substr(at, end - at));
            reference.Feed(std::string_view(stream).substr(at, end - at));
        }
        ExpectSameAsReference(console.screen, reference);
        // Shrinking and growing in both directions makes the screens push lines to the scrollback
        // and pull them back.
        for (const auto& [rows, cols] : {std::pair {3, 12}, {9, 30}, {2, 8}, {7, 20}}) {
            console.screen.Resize(rows, cols);
            reference.Resize(rows, cols);
            ExpectSameAsReference(console.screen, reference);
            // Three more coloured lines, then a blue erase to the end of the line, after every
            // resize.
            const std::string more = Lines(3, "more ") + "\x1b[44mx\x1b[K";
            console.screen.Feed(more);
            reference.Feed(more);
            ExpectSameAsReference(console.screen, reference);
        }
        // Back from the alternate screen, where a case left it: the primary screen as it was.
        console.screen.Feed("\x1b[?1049l");
        reference.Feed("\x1b[?1049l");
        ExpectSameAsReference(console.screen, reference);
    }
}

// Each case is fed in pieces and whole, then resized, fed again and taken back to the primary
// screen.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleMatchesLibraryScreen,
    ::testing::Values(ReferenceCase {"ColouredLinesScrollIntoTheScrollback",
                          Lines(100, "line ") + "\x1b[1;7;4mlast\x1b[0m"},
        ReferenceCase {"ScrollRegions",
            Lines(8, "a") + "\x1b[2;5r\x1b[5;1H" + Lines(4, "in ") + "\x1b[1;4r\x1b[4;1H"
                + Lines(3, "top ") + "\x1b[r\x1b[3S\x1b[2T"},
        ReferenceCase {"InsertAndDeleteLinesAndCharacters",
            Lines(6, "row ")
                + "\x1b[2;3H\x1b[2L\x1b[4;1H\x1b[M\x1b[1;2H\x1b[4@ins\x1b[3;2H\x1b[3P"
                  "\x1b[5;3H\x1b[4X"},
        ReferenceCase {"ErasesTakeThePenColours",
            Lines(6, "e ")
                + "\x1b[42;1;4m\x1b[2;5H\x1b[K\x1b[3;5H\x1b[1K\x1b[5;1H\x1b[J\x1b[0m"
                  "\x1b[45m\x1b[2J\x1b[0m\r\n\r\n"},
        ReferenceCase {"AlternateScreenKeepsThePrimary",
            Lines(8, "p ") + "\x1b[?1049h\x1b[H" + Lines(12, "alt ") + "\x1b[?1049l"
                + Lines(2, "q ")},
        ReferenceCase {"ResizedWhileOnTheAlternateScreen",
            Lines(8, "p ") + "\x1b[?1049h\x1b[H" + Lines(3, "alt ") + "\x1b[44m\x1b[5;3Hx"},
        ReferenceCase {"WideCharactersAndTheirTails",
            "\xe4\xb8\xad\xe6\x96\x87x\r\n\xe4\xb8\xad\xe6\x96\x87\x1b[1;2Hy\x1b[2;3H\x1b[1P\r\n"
                + std::string(19, '-') + "\xe4\xb8\xad\r\n" + Lines(8, "w ")},
        ReferenceCase {"ReverseScreenMode",
            "\x1b[?5h" + Lines(8, "rv ") + "\x1b[7mon\x1b[0m\x1b[?5l" + Lines(7, "n ")},
        ReferenceCase {"SelectiveEraseSparesProtectedCells",
            "ab\x1b[1\"qPROT\x1b[0\"qcd\r\nline\x1b[?2J\x1b[1;1H\x1b[?K" + Lines(2, "s ")},
        ReferenceCase {"DoubleWidthLinesAndMargins",
            Lines(3, "dw ") + "\x1b[2;1H\x1b#6\x1b[?69h\x1b[5;15s\x1b[6;10H" + Lines(4, "m ")
                + "\x1b[?69l"},
        // Runs of plain text long enough for the console to store them itself, under every mode
        // that changes how a character is stored.
        ReferenceCase {"LongRunsWrapAndKeepThePen",
            "\x1b[1;33;44m" + std::string(47, 'a') + "\x1b[0m" + std::string(30, 'b') + "\x1b[?7l"
                + std::string(45, 'c') + "\x1b[?7h\r\n\x1b[3;7H" + std::string(33, 'd') + "\r\n"
                + Lines(3, "tail ")},
        ReferenceCase {"LongRunsInOtherCharacterSets",
            "\x1b(0lqqqqqqqqqqqqqqqqk\x1b(B abcdefghijklmnop\x0e qqqqqqqqqqqq\x0f\x1b)0\x0e"
            "xqqqqqqqqqqqqx\x0f plain text again\x1b*0\x1bn qqqqqqqqqqqq\x1b(Bstill\x0f"
            "\x1bN qqqqqqqqqqqq\x1bOqqqqqqqqqqqq\r\nend of the line"},
        ReferenceCase {"LongRunsInInsertModeMarginsAndProtection",
            "abcdefghijklmnopqrs\r\nabcdefghijklmnopqrs\r\n\r\n\r\n\x1b[1;1H\x1b[4h0123456789"
            "\x1b[4l\x1b[2;1H\x1b[1\"q0123456789\x1b[0\"q\x1b[2;1H\x1b[?K\x1b[3;1H\x1bV0123456789"
            "\x1bW\x1b[3;1H\x1b[?K\x1b[?69h\x1b[4;12s\x1b[4;4Hwithin the margins\x1b[?69l"
            "\x1b[6;1H"},
        ReferenceCase {"LongRunsAroundCombiningCharactersAndRepeats",
            "first long run\xcc\x81 second long run\x1b[3b\r\ne\xcc\x81 third long run"
            "\x1b[2bfourth long run\xe4\xb8\xad fifth long run"},
        ReferenceCase {"LongRunsOnDoubleWidthLines",
            Lines(2, "x ") + "\x1b#6double width line\r\n\x1b#3double height top\r\n"
                + "\x1b#5single width again here"},
        ReferenceCase {"LongRunsAfterBrokenUtf8",
            "\xe1\x00\xbfseventeen letters\r\n\xc3 another long run\x1b[m and more\r\n"
            "\x1b"
            "cafter the reset a long run"},
        ReferenceCase {"ResetAndScrollsPastTheScreen",
            Lines(9, "r ")
                + "\x1b"
                  "c"
                + Lines(3, "after ") + "\x1b[30S" + Lines(2, "z ")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where the library's own screen differs from the console's in what is never drawn (the colours
// of a wide character's second half), the console storing runs itself is held against the console
// leaving every character to the library.
TEST(Console, StoredRunsMatchTheLibraryPrintingEveryCharacter)
{
    const std::string wide = "\xe4\xb8\xad";
    // With 20 columns, 18 'a' put the wide character at columns 18 and 19; 17 'b' put it at 17 and
    // 18; 19 'c' leave one column, so it goes to the next row.
    for (const std::string& stream : {std::string(18, 'a') + wide + "wraps after it\r\n"
                 + std::string(17, 'b') + wide + "wraps before it\r\n" + std::string(19, 'c') + wide
                 + "is the first of the next row",
             "\x1b[31m" + std::string(50, 'r') + "\x1b[0m\r\n" + std::string(45, 'p')}) {
        Console stored(4, 20);
        Console printed(4, 20);
        // This screen leaves every character to the library; the other stores runs of text itself.
        printed.screen.SetStoreTextRuns(false);
        stored.screen.Feed(stream);
        printed.screen.Feed(stream);
        // Both screens must have scrolled the same lines before the cells are compared.
        ASSERT_EQ(stored.screen.HistoryLines(), printed.screen.HistoryLines());
        EXPECT_EQ(stored.screen.CursorRow(), printed.screen.CursorRow());
        EXPECT_EQ(stored.screen.CursorCol(), printed.screen.CursorCol());
        for (int line = -stored.screen.HistoryLines(); line < stored.screen.Rows(); ++line) {
            for (int col = 0; col < stored.screen.Cols(); ++col) {
                ASSERT_EQ(Describe(stored.screen.CellAt(line, col)),
                    Describe(printed.screen.CellAt(line, col)))
                    << "line " << line << " col " << col;
            }
        }
    }
}

// A port hands over what it has read, which may end amid a character.
TEST(Console, CharacterOfUtf8SplitBetweenReadsShowsWhole)
{
    Console console(3, 20);
    // Each feed ends inside a character: one of three bytes cut after its first, one of four cut
    // after its second and its third.
    console.screen.Feed("q\xe6");
    console.screen.Feed("\x96\x87 ok \xf0\x9f");
    console.screen.Feed("\x98");
    console.screen.Feed("\x80!");
    EXPECT_EQ(console.screen.LineText(0), "q\xe6\x96\x87 ok \xf0\x9f\x98\x80!");
}

// A reset by the far end while the alternate screen is shown goes back to the primary screen,
// whose lines scroll into the scrollback again.
TEST(Console, ResetReturnsToThePrimaryScreen)
{
    Console console(4, 20);
    // ESC c comes while the alternate screen is shown.
    console.screen.Feed("\x1b[?1049hfull-screen app\x1b"
                        "c");
    console.screen.Feed(Lines(6, "after "));
    // Six lines on four rows: the last CR LF leaves an empty bottom row, so "after 0" to "after 2"
    // scroll into the scrollback.
    EXPECT_EQ(console.screen.HistoryLines(), 3);
    EXPECT_EQ(console.screen.LineText(-3), "after 0 tail");
}
