/*
 * Translates a Qt key event into what the console does or sends. The view's own keys (Ctrl+Shift+C
 * and V, Shift+PgUp and PgDn) are checked first and returned without sending anything. Then
 * Backspace, the keys of the table, F1-F12, Ctrl combinations and finally the event's text are
 * tried in that order, and the first that applies sends through the screen. Keys of the table and
 * function keys go through the library's keyboard encoding with their modifiers, while Backspace
 * and Ctrl codes go out as raw bytes, with an ESC first for Alt.
 */
#include "controls/ConsoleKeys.h"

#include "console/ConsoleScreen.h"
#include "session/ControlCodes.h"

#include <QKeyEvent>

#include <array>

namespace {

// Pairs a Qt key code with the library key it is sent as.
struct KeyMapping
{
    int qtKey;
    VTermKey key;
};

// Return and the keypad's Enter both send Enter, and Qt's Backtab (Shift+Tab) goes out as Tab with
// the event's modifiers.
constexpr std::array kKeys = {
    KeyMapping {Qt::Key_Return, VTERM_KEY_ENTER},
    KeyMapping {Qt::Key_Enter, VTERM_KEY_ENTER},
    KeyMapping {Qt::Key_Tab, VTERM_KEY_TAB},
    KeyMapping {Qt::Key_Backtab, VTERM_KEY_TAB},
    KeyMapping {Qt::Key_Escape, VTERM_KEY_ESCAPE},
    KeyMapping {Qt::Key_Up, VTERM_KEY_UP},
    KeyMapping {Qt::Key_Down, VTERM_KEY_DOWN},
    KeyMapping {Qt::Key_Left, VTERM_KEY_LEFT},
    KeyMapping {Qt::Key_Right, VTERM_KEY_RIGHT},
    KeyMapping {Qt::Key_Insert, VTERM_KEY_INS},
    KeyMapping {Qt::Key_Delete, VTERM_KEY_DEL},
    KeyMapping {Qt::Key_Home, VTERM_KEY_HOME},
    KeyMapping {Qt::Key_End, VTERM_KEY_END},
    KeyMapping {Qt::Key_PageUp, VTERM_KEY_PAGEUP},
    KeyMapping {Qt::Key_PageDown, VTERM_KEY_PAGEDOWN},
};

// Only Shift, Alt and Ctrl are passed on; any other modifier is dropped.
VTermModifier ToModifier(Qt::KeyboardModifiers modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(mod);
}

} // namespace

ConsoleKeyAction SendConsoleKey(
    const QKeyEvent& event, ConsoleScreen& screen, BackspaceCode backspace)
{
    const int qtKey = event.key();
    // Without the keypad flag, keypad keys match the exact combinations compared below.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    if (modifiers == ctrlShift && qtKey == Qt::Key_C)
        return ConsoleKeyAction::Copy;
    if (modifiers == ctrlShift && qtKey == Qt::Key_V)
        return ConsoleKeyAction::Paste;
    if (modifiers == Qt::ShiftModifier && qtKey == Qt::Key_PageUp)
        return ConsoleKeyAction::PageUp;
    if (modifiers == Qt::ShiftModifier && qtKey == Qt::Key_PageDown)
        return ConsoleKeyAction::PageDown;

    const VTermModifier mod = ToModifier(modifiers);
    if (qtKey == Qt::Key_Backspace) {
        // Backspace is written as raw bytes: 0x08 for the Bs setting and DEL for any other.
        const char code = backspace == BackspaceCode::Bs ? '\x08' : '\x7F';
        if (modifiers & Qt::AltModifier)
            screen.SendBytes("\x1b");
        screen.SendBytes(std::string_view(&code, 1));
        return ConsoleKeyAction::Sent;
    }
    for (const KeyMapping& mapping : kKeys) {
        if (mapping.qtKey == qtKey) {
            screen.SendKey(mapping.key, mod);
            return ConsoleKeyAction::Sent;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        // Qt's F1-F12 codes are consecutive, so F5 becomes the library's function key 5.
        screen.SendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(qtKey - Qt::Key_F1 + 1)), mod);
        return ConsoleKeyAction::Sent;
    }
    if (modifiers & Qt::ControlModifier) {
        const int code = AsciiControlCode(qtKey);
        // A negative code means the key has no control code, and the event goes back to the view
        // unsent.
        if (code < 0)
            return ConsoleKeyAction::Ignored;
        if (modifiers & Qt::AltModifier)
            screen.SendBytes("\x1b");
        const char byte = static_cast<char>(code);
        screen.SendBytes(std::string_view(&byte, 1));
        return ConsoleKeyAction::Sent;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return ConsoleKeyAction::Ignored;
    // Shift is already in the text; Alt goes out as an ESC before each character.
    const VTermModifier textMod = (modifiers & Qt::AltModifier) ? VTERM_MOD_ALT : VTERM_MOD_NONE;
    for (const char32_t ch : text.toUcs4()) {
        // Control characters and DEL in the text are skipped, since keys that send them were
        // handled above.
        if (ch < 0x20 || ch == 0x7F)
            continue;
        screen.SendChar(ch, textMod);
    }
    return ConsoleKeyAction::Sent;
}
