#pragma once

#include "settings/TerminalOptions.h" // BackspaceCode

class ConsoleScreen;
class QKeyEvent;

// The console's keyboard translation. It is kept apart from the data view's two (the fixed key
// rule and Type As Text) because a terminal's keys send escape sequences, in the modes the far
// end chose, which neither of those does. Its Ctrl codes come from session/ControlCodes, which
// Type As Text shares.

// What a key pressed in the console view did.
enum class ConsoleKeyAction {
    Ignored, // a modifier alone, or a key that sends nothing
    Sent, // its bytes went to the screen's sink
    Copy, // Ctrl+Shift+C
    Paste, // Ctrl+Shift+V
    PageUp, // Shift+PgUp: scrollback one page up
    PageDown, // Shift+PgDn
};

// Sends a key as a terminal does, through screen's keyboard encoding: typed text as UTF-8,
// Ctrl+letter as its control code, Enter CR, Backspace as backspace says, arrows, Home/End,
// PgUp/PgDn, Insert/Delete and F1-F12 as xterm sequences (in the modes the far end chose), Alt as
// an ESC prefix. The keys of the view itself are returned, not sent.
ConsoleKeyAction SendConsoleKey(
    const QKeyEvent& event, ConsoleScreen& screen, BackspaceCode backspace);
