/*
 * Checks the bytes and actions that SendConsoleKey produces for Qt key presses on a ConsoleScreen.
 * Each KeyCase row becomes a QKeyEvent with a key code, modifiers and layout text. Send captures
 * whatever reaches the screen's sink, and the fixture compares both those bytes and the returned
 * ConsoleKeyAction. A separate test feeds mode changes to the screen first, because the cursor-key
 * sequences depend on the mode the far end has set.
 */
#include "controls/ConsoleKeys.h"

#include "console/ConsoleScreen.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: the event's key, modifiers and text, the backspace setting in force, and the
// expected action and sink bytes. The name also becomes the gtest case name.
struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text; // what the keyboard layout makes of the key
    BackspaceCode backspace;
    ConsoleKeyAction action;
    std::string bytes;
};

// Lets gtest show a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const KeyCase& key, std::ostream* out)
{
    *out << key.name;
}

// Replaces the screen's sink on each call, so sent holds only this key's output. The action comes
// back through the out parameter because the return value carries the bytes.
std::string Send(const KeyCase& key, ConsoleScreen& screen, ConsoleKeyAction& action)
{
    std::string sent;
    screen.SetSink([&](const char* data, std::size_t size) { sent.append(data, size); });
    const QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, QString::fromUtf8(key.text));
    action = SendConsoleKey(event, screen, key.backspace);
    return sent;
}

// Short aliases keep each table row to one or two lines.
constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kBs = BackspaceCode::Bs;
constexpr auto kSent = ConsoleKeyAction::Sent;

} // namespace

// Parameterised fixture; each instance runs one KeyCase.
class ConsoleKey : public ::testing::TestWithParam<KeyCase>
{ };

TEST_P(ConsoleKey, SendsWhatATerminalSends)
{
    const KeyCase& key = GetParam();
    ConsoleScreen screen(24, 80);
    ConsoleKeyAction action = ConsoleKeyAction::Ignored;
    EXPECT_EQ(Send(key, screen, action), key.bytes);
    EXPECT_EQ(action, key.action);
}

// The rows show that the key code outranks the text. CtrlSpace has empty text yet sends a NUL,
// Delete has DEL text yet sends an escape sequence, and the two Backspace rows differ only by
// setting. CtrlRight carries xterm's modifier parameter 5 for Ctrl. The last five rows are handled
// locally: copy, paste, scrolling or a bare Shift send nothing.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleKey,
    ::testing::Values(KeyCase {"LowerCase", Qt::Key_A, kNone, "a", kBs, kSent, "a"},
        KeyCase {"UpperCase", Qt::Key_A, kShift, "A", kBs, kSent, "A"},
        KeyCase {"LayoutSymbol", Qt::Key_Bar, kShift, "|", kBs, kSent, "|"},
        KeyCase {"NonAsciiAsUtf8", Qt::Key_Eacute, kNone, "\xc3\xa9", kBs, kSent, "\xc3\xa9"},
        KeyCase {
            "NonLatin1AsUtf8", Qt::Key_unknown, kNone, "\xe2\x82\xac", kBs, kSent, "\xe2\x82\xac"},
        KeyCase {"CtrlC", Qt::Key_C, kCtrl, "\x03", kBs, kSent, "\x03"},
        KeyCase {"CtrlZ", Qt::Key_Z, kCtrl, "\x1a", kBs, kSent, "\x1a"},
        KeyCase {"CtrlShiftD", Qt::Key_D, kCtrl | kShift, "\x04", kBs, kSent, "\x04"},
        KeyCase {"CtrlBracketIsEsc", Qt::Key_BracketLeft, kCtrl, "\x1b", kBs, kSent, "\x1b"},
        KeyCase {"CtrlSpaceIsNul", Qt::Key_Space, kCtrl, "", kBs, kSent, std::string(1, '\0')},
        KeyCase {"AltLetterEscPrefix", Qt::Key_X, kAlt, "x", kBs, kSent, "\x1bx"},
        KeyCase {"Enter", Qt::Key_Return, kNone, "\r", kBs, kSent, "\r"},
        KeyCase {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", kBs, kSent, "\r"},
        KeyCase {"Tab", Qt::Key_Tab, kNone, "\t", kBs, kSent, "\t"},
        KeyCase {"Escape", Qt::Key_Escape, kNone, "\x1b", kBs, kSent, "\x1b"},
        KeyCase {"BackspaceBs", Qt::Key_Backspace, kNone, "\b", kBs, kSent, "\x08"},
        KeyCase {"BackspaceDel", Qt::Key_Backspace, kNone, "\b", BackspaceCode::Del, kSent, "\x7f"},
        KeyCase {"Up", Qt::Key_Up, kNone, "", kBs, kSent, "\x1b[A"},
        KeyCase {"Left", Qt::Key_Left, kNone, "", kBs, kSent, "\x1b[D"},
        KeyCase {"CtrlRight", Qt::Key_Right, kCtrl, "", kBs, kSent, "\x1b[1;5C"},
        KeyCase {"Home", Qt::Key_Home, kNone, "", kBs, kSent, "\x1b[H"},
        KeyCase {"End", Qt::Key_End, kNone, "", kBs, kSent, "\x1b[F"},
        KeyCase {"PageUp", Qt::Key_PageUp, kNone, "", kBs, kSent, "\x1b[5~"},
        KeyCase {"PageDown", Qt::Key_PageDown, kNone, "", kBs, kSent, "\x1b[6~"},
        KeyCase {"Insert", Qt::Key_Insert, kNone, "", kBs, kSent, "\x1b[2~"},
        KeyCase {"Delete", Qt::Key_Delete, kNone, "\x7f", kBs, kSent, "\x1b[3~"},
        KeyCase {"F1", Qt::Key_F1, kNone, "", kBs, kSent, "\x1bOP"},
        KeyCase {"F5", Qt::Key_F5, kNone, "", kBs, kSent, "\x1b[15~"},
        KeyCase {"F12", Qt::Key_F12, kNone, "", kBs, kSent, "\x1b[24~"},
        KeyCase {
            "CtrlShiftCCopies", Qt::Key_C, kCtrl | kShift, "\x03", kBs, ConsoleKeyAction::Copy, ""},
        KeyCase {"CtrlShiftVPastes", Qt::Key_V, kCtrl | kShift, "\x16", kBs,
            ConsoleKeyAction::Paste, ""},
        KeyCase {
            "ShiftPageUpScrolls", Qt::Key_PageUp, kShift, "", kBs, ConsoleKeyAction::PageUp, ""},
        KeyCase {"ShiftPageDownScrolls", Qt::Key_PageDown, kShift, "", kBs,
            ConsoleKeyAction::PageDown, ""},
        KeyCase {"ShiftAlone", Qt::Key_Shift, kShift, "", kBs, ConsoleKeyAction::Ignored, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The far end's modes change the sequences: application cursor keys after DECCKM.
TEST(ConsoleKeyModes, ApplicationCursorKeys)
{
    ConsoleScreen screen(24, 80);
    // Setting DECCKM switches Up to the SS3 form. Resetting it must bring the CSI form back, so
    // the mode is read on every key. The bytes field of the inline KeyCase is not compared here;
    // only the returned string is.
    screen.Feed("\x1b[?1h");
    ConsoleKeyAction action = ConsoleKeyAction::Ignored;
    EXPECT_EQ(Send({"Up", Qt::Key_Up, kNone, "", kBs, kSent, ""}, screen, action), "\x1bOA");
    screen.Feed("\x1b[?1l");
    EXPECT_EQ(Send({"Up", Qt::Key_Up, kNone, "", kBs, kSent, ""}, screen, action), "\x1b[A");
}
