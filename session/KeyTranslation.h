#pragma once

#include <QString>
#include <Qt>

#include <string>

// How a view that types as text (the data view with Type As Text on, a terminal console) turns
// keys into bytes for the port: what the keyboard produces, control keys as their control codes.
// It is kept apart from the data view's fixed key rule (app/VirtualKeys), whose bytes never
// depend on the keyboard layout, and from the console's (controls/ConsoleKeys), whose keys send
// escape sequences; the Ctrl codes of the ASCII control block come from session/ControlCodes,
// which the console shares.

// What a key does in such a view.
enum class TypedKeyAction {
    Send, // bytes go to the port
    Navigate, // the view keeps the key: it scrolls or moves the cursor
    Copy, // Ctrl+Shift+C: the view's selection goes to the clipboard
    Paste, // Ctrl+Shift+V: the clipboard's text goes to the port (PasteBytes)
    Ignore, // nothing to send (a modifier or function key alone); shortcuts may take it
};

struct TypedKey
{
    TypedKeyAction action = TypedKeyAction::Ignore;
    std::string bytes; // for Send: at least one byte
};

// Translates one key press: qtKey is a Qt::Key, text what the keyboard layout produced for it.
// The navigation keys (Page Up, Page Down, Home, End, the arrows, Insert, Delete, Num Lock)
// navigate; Enter sends CR, Backspace 0x08, Tab 0x09, Esc 0x1B; with Ctrl, a letter sends its
// control code (Ctrl+A 0x01 to Ctrl+Z 0x1A) and Ctrl+@ or Ctrl+Space 0x00, Ctrl+[ 0x1B,
// Ctrl+\ 0x1C, Ctrl+] 0x1D, Ctrl+^ 0x1E, Ctrl+_ 0x1F, Ctrl+? 0x7F, Ctrl+2 to Ctrl+8 the same
// codes as on a VT keyboard; any other key sends its text as UTF-8. Keys with Alt are not
// looked at by the callers and are not translated here either (Ignore).
TypedKey TranslateTypedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// The bytes that pasting text into the port sends: its UTF-8 form with every line break (LF,
// CR LF or CR) sent as CR, which is what the Enter key sends.
std::string PasteBytes(const QString& text);
