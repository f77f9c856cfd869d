/*
 * Drives ConsoleScreen directly with byte streams and checks the resulting text, cursor, cell
 * colours and attributes, scrollback, resizing, pastes, query replies and damage reports. The
 * Console helper routes everything the screen sends toward the far end into a string. Tests can
 * therefore assert both what is shown and what is answered. Recorded sessions run twice, whole and
 * one byte per Feed, to show that the parser keeps its state across split sequences.
 */
#include "controls/ConsoleScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Uses loose ratio tests rather than exact RGB values, so the checks hold for whatever shade the
// screen's palette uses for green.
bool IsGreen(QRgb color)
{
    return qGreen(color) > 2 * qRed(color) && qGreen(color) > 2 * qBlue(color);
}

// Blue may equal green here, so a blue shade with an equal green part still counts.
bool IsBlue(QRgb color)
{
    return qBlue(color) > 2 * qRed(color) && qBlue(color) >= qGreen(color);
}

// A screen that collects what it sends towards the far end.
struct Console
{
    // The sink is set in the constructor so that replies produced by the very first Feed are
    // captured. The scrollback defaults to the screen's own limit.
    explicit Console(int rows = 24, int cols = 80, int scrollback = ConsoleScreen::kScrollbackLines)
        : screen(rows, cols, scrollback)
    {
        screen.SetSink([this](const char* data, std::size_t size) { sent.append(data, size); });
    }

    ConsoleScreen screen;
    std::string sent;
};

} // namespace

// Recorded sessions: what a shell, ls and a line editor send, fed in one piece and byte by
// byte (escape sequences split between reads must work the same).
struct SessionCase
{
    // One recorded stream, the expected text of the top rows (LineText drops trailing blanks, so
    // "$ " reads as "$") and the 0-based cursor position the stream must end at.
    const char* name;
    std::string stream;
    std::vector<std::string> lines; // screen lines from the top
    int cursorRow;
    int cursorCol;
};

void PrintTo(const SessionCase& session, std::ostream* out)
{
    *out << session.name;
}

// Parameterised over a session and whether to feed it byte by byte.
class ConsoleSession : public ::testing::TestWithParam<std::tuple<SessionCase, bool>>
{ };

TEST_P(ConsoleSession, ShowsTheScreenATerminalShows)
{
    const auto& [session, byteByByte] = GetParam();
    Console console(6, 40);
    // Single-byte views split every escape and multibyte sequence across Feed calls.
    if (byteByByte) {
        for (const char byte : session.stream)
            console.screen.Feed(std::string_view(&byte, 1));
    } else {
        console.screen.Feed(session.stream);
    }
    // Only the listed rows are compared; rows below them are not checked.
    for (std::size_t row = 0; row < session.lines.size(); ++row)
        EXPECT_EQ(console.screen.LineText(static_cast<int>(row)), session.lines[row]) << row;
    EXPECT_EQ(console.screen.CursorRow(), session.cursorRow);
    EXPECT_EQ(console.screen.CursorCol(), session.cursorCol);
    // None of these streams contains a query, so nothing may be sent back.
    EXPECT_EQ(console.sent, "");
}

// In ColouredPrompt, the title and mode sequences print nothing, and the cursor ends at column 14,
// the length of the prompt with its trailing space. In LsColor, it ends after "$ " at row 3,
// column 2. In the readline case, the carriage return and erase-to-end wipe "junk", leaving ">>>
// ok" with the cursor at column 6.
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
        // The byte-by-byte run gets a suffix so that both runs of a session have distinct test
        // names.
        return std::string(std::get<0>(testCase.param).name)
            + (std::get<1>(testCase.param) ? "ByteByByte" : "");
    });

TEST(Console, CellsCarryColoursAndAttributes)
{
    Console console(4, 40);
    // Cells map to columns as A0, B1, C2, space 3, R4, U5, I6, T7, D8, W9. Each SGR change holds
    // until the next one.
    console.screen.Feed("\x1b[01;32mA\x1b[0;32mB\x1b[01;34mC\x1b[0m \x1b[7mR\x1b[27m"
                        "\x1b[4mU\x1b[24m\x1b[38;5;208mI\x1b[38;2;1;2;3;48;2;250;251;252mT"
                        "\x1b[0mD\x1b[34;42mW");
    const ConsoleCell boldGreen = console.screen.CellAt(0, 0);
    const ConsoleCell green = console.screen.CellAt(0, 1);
    const ConsoleCell boldBlue = console.screen.CellAt(0, 2);
    EXPECT_TRUE(boldGreen.Has(ConsoleCell::kBold));
    EXPECT_FALSE(green.Has(ConsoleCell::kBold));
    EXPECT_TRUE(IsGreen(boldGreen.fg) && IsGreen(green.fg));
    // Bold with a basic colour is expected to give the brighter shade, measured through qGray.
    EXPECT_GT(qGray(boldGreen.fg), qGray(green.fg)) << "bold is the bright colour";
    EXPECT_TRUE(IsBlue(boldBlue.fg));
    EXPECT_TRUE(console.screen.CellAt(0, 4).Has(ConsoleCell::kReverse));
    // SGR 27 ends reverse before U, so column 5 carries underline but not reverse.
    EXPECT_FALSE(console.screen.CellAt(0, 5).Has(ConsoleCell::kReverse));
    EXPECT_TRUE(console.screen.CellAt(0, 5).Has(ConsoleCell::kUnderline));

    const ConsoleCell indexed = console.screen.CellAt(0, 6);
    // A 256-colour index counts as an explicit foreground, not the default one.
    EXPECT_FALSE(indexed.Has(ConsoleCell::kDefaultForeground));
    EXPECT_GT(qRed(indexed.fg), qBlue(indexed.fg)) << "256-colour 208 is orange";
    const ConsoleCell trueColour = console.screen.CellAt(0, 7);
    EXPECT_EQ(trueColour.fg, qRgb(1, 2, 3));
    EXPECT_EQ(trueColour.bg, qRgb(250, 251, 252));
    EXPECT_FALSE(trueColour.Has(ConsoleCell::kDefaultBackground));

    // SGR 0 before D restores both default colours and drops bold.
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
    EXPECT_EQ(console.screen.LineText(-ConsoleScreen::kScrollbackLines), "line 1997");
    EXPECT_EQ(console.screen.LineText(-1), "line 11996");
    EXPECT_EQ(console.screen.LineText(0), "line 11997");
    EXPECT_EQ(console.screen.LineText(3), "line 12000");
    // A row one beyond the oldest kept line reads as empty rather than failing.
    EXPECT_EQ(console.screen.LineText(-ConsoleScreen::kScrollbackLines - 1), "");

    // Reset empties the history as well as the screen.
    console.screen.Reset();
    EXPECT_EQ(console.screen.HistoryLines(), 0);
    EXPECT_EQ(console.screen.LineText(0), "");
}

// A smaller screen pushes rows into the scrollback and a taller one takes them back, colours
// and attributes included.
TEST(Console, ResizeRoundTripKeepsLinesAndAttributes)
{
    Console console(6, 30);
    console.screen.Feed("\x1b[1;31mred\x1b[0m one\r\ntwo\r\nthree\r\nfour\r\n$ ");
    // Five rows are in use, with the cursor on row 4 after "$ ". Two rows keep "four" and "$" on
    // screen and push the first three lines into history, hence "red one" at -3.
    console.screen.Resize(2, 20);
    EXPECT_EQ(console.screen.Rows(), 2);
    EXPECT_EQ(console.screen.Cols(), 20);
    EXPECT_EQ(console.screen.LineText(1), "$");
    EXPECT_EQ(console.screen.LineText(-3), "red one");

    // Growing back pulls all three lines out of history, restoring the original rows and the
    // cursor row.
    console.screen.Resize(6, 30);
    EXPECT_EQ(console.screen.HistoryLines(), 0);
    EXPECT_EQ(console.screen.LineText(0), "red one");
    EXPECT_EQ(console.screen.LineText(4), "$");
    EXPECT_EQ(console.screen.CursorRow(), 4);
    const ConsoleCell red = console.screen.CellAt(0, 0);
    EXPECT_TRUE(red.Has(ConsoleCell::kBold));
    EXPECT_GT(qRed(red.fg), 2 * qGreen(red.fg));
    // Column 4 follows SGR 0, so only the word "red" keeps the bold red pen.
    EXPECT_TRUE(console.screen.CellAt(0, 4).Has(ConsoleCell::kDefaultForeground));

    // Zero and negative sizes are clamped to one row and one column.
    console.screen.Resize(0, -3);
    EXPECT_EQ(console.screen.Rows(), 1);
    EXPECT_EQ(console.screen.Cols(), 1);
}

// A status line of the program stands on a line of its own in its colour; the far end's pen
// applies again after it.
TEST(Console, StatusLineStandsApartAndKeepsThePen)
{
    Console console(6, 40);
    console.screen.Feed("\x1b[1;33mprompt> ");
    // The cursor is mid-line after the prompt, so the status text starts on a fresh row. Its own
    // trailing newline leaves "more" to begin at row 2, column 0.
    console.screen.FeedStatusLine("Break detected\n", qRgb(255, 16, 16));
    console.screen.Feed("more");
    console.screen.FeedStatusLine("Ring detected\n", qRgb(255, 16, 16));
    EXPECT_EQ(console.screen.LineText(0), "prompt>");
    EXPECT_EQ(console.screen.LineText(1), "Break detected");
    EXPECT_EQ(console.screen.LineText(2), "more");
    EXPECT_EQ(console.screen.LineText(3), "Ring detected");
    EXPECT_EQ(console.screen.CellAt(1, 0).fg, qRgb(255, 16, 16));
    // The status colour covers only its own line: it has no bold, while "more" on row 2 gets the
    // bold yellow pen back.
    EXPECT_FALSE(console.screen.CellAt(1, 0).Has(ConsoleCell::kBold));
    EXPECT_EQ(console.screen.CellAt(2, 0).fg, console.screen.CellAt(0, 0).fg);
    EXPECT_TRUE(console.screen.CellAt(2, 0).Has(ConsoleCell::kBold));
    EXPECT_EQ(console.screen.CursorRow(), 4);
    EXPECT_EQ(console.screen.CursorCol(), 0);
}

TEST(Console, PasteIsBracketedOnlyWhenTheFarEndAsks)
{
    Console console;
    // Without bracketed paste mode, LF and CR LF each become a single CR and nothing wraps the
    // text.
    console.screen.SendPaste("ls -l\nexit\r\n");
    EXPECT_EQ(console.sent, "ls -l\rexit\r");
    console.sent.clear();
    // Once the far end enables mode 2004, the same conversion happens inside the paste start and
    // end markers.
    console.screen.Feed("\x1b[?2004h");
    console.screen.SendPaste("a\nb");
    EXPECT_EQ(console.sent, "\x1b[200~a\rb\x1b[201~");
}

// The far end's queries are answered through the sink, as a terminal does.
TEST(Console, AnswersCursorPositionQueries)
{
    Console console;
    // After "ab", the cursor sits at 0-based column 2. The reply counts from 1, giving row 1,
    // column 3.
    console.screen.Feed("ab\x1b[6n");
    EXPECT_EQ(console.sent, "\x1b[1;3R");
}

// Damage covers the rows that changed and counts the lines scrolled off, once per take.
TEST(Console, DamageCoversChangedRows)
{
    Console console(10, 20);
    // Moves to 1-based row 5, which is row 4. The damage this caused is then taken and discarded,
    // so only the next write counts.
    console.screen.Feed("\x1b[5;1H");
    console.screen.TakeDamage();
    console.screen.Feed("x");
    ConsoleScreen::Damage damage = console.screen.TakeDamage();
    // endRow is exclusive, so one changed row gives 4 to 5.
    EXPECT_EQ(damage.firstRow, 4);
    EXPECT_EQ(damage.endRow, 5);
    EXPECT_EQ(damage.linesScrolled, 0);

    // Taking damage clears it, so an immediate second take is empty.
    damage = console.screen.TakeDamage();
    EXPECT_EQ(damage.firstRow, damage.endRow);

    // From the last of 10 rows, three line feeds scroll three lines. That marks every row, 0 up to
    // 10.
    console.screen.Feed("\x1b[10;1H\n\n\n");
    damage = console.screen.TakeDamage();
    EXPECT_EQ(damage.linesScrolled, 3);
    EXPECT_EQ(damage.firstRow, 0);
    EXPECT_EQ(damage.endRow, 10);
}
