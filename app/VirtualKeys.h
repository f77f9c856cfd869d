#pragma once

// The main window's keyboard rule speaks in the classic virtual-key numbering (letters and
// digits as their upper-case ASCII codes, 33 to 40 for the navigation keys, 112 for F1, 186 to
// 222 for the punctuation keys of a US keyboard). These functions map Qt key events onto it.
//
// The program has three keyboard translations, because its views send three different things
// for a key: this fixed table (the data view's keyboard rule, the same byte whatever the
// keyboard layout), session/KeyTranslation (Type As Text: what the keyboard types) and
// controls/ConsoleKeys (the console: a terminal's keys, escape sequences included). Each table
// lives in one of them; the Ctrl codes that the last two share live in session/ControlCodes.

// The virtual key of a Qt key code (Qt::Key) pressed with or without the keypad modifier;
// 0 when the key has none. Shifted symbols map to the key that produces them on a US layout
// (Qt::Key_At -> the key "2", Qt::Key_Colon -> 186).
int VirtualKeyFromQt(int qtKey, bool keypad);

// The one character that a key typed into the data view sends: the fixed US-layout table for
// digits and punctuation with Shift, else the low 8 bits of the virtual key.
unsigned char TypedCharacter(int virtualKey, bool shift);

// Virtual keys the keyboard rule names.
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_ESCAPE = 27;
constexpr int VK_PRIOR = 33; // first of Page Up, Page Down, End, Home and the four arrows
constexpr int VK_DOWN = 40; // last of them
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
constexpr int VK_NUMLOCK = 144;

// True for the keys that move in the data view instead of being sent.
bool IsViewNavigationKey(int virtualKey);
