/*
 * Converts Qt key codes into virtual-key numbers, and virtual keys back into the character they
 * type on a US layout. VirtualKeyFromQt tries the keypad rules first, then lets letters, digits
 * and Space through unchanged, computes function keys by offset and searches kKeys for the rest.
 * TypedCharacter reverses this for digits and punctuation, and IsViewNavigationKey tests the
 * result against the paging, arrow and editing keys.
 */
#include "app/VirtualKeys.h"

#include <Qt>

#include <iterator>

namespace {

// Several Qt keys may share one virtual key, as Tab and Backtab both give 9, so the mapping only
// runs from Qt to virtual key.
struct KeyPair
{
    int qtKey;
    int virtualKey;
};

// Keys whose Qt code differs from their virtual key. Letters, digits and Space share their
// codes in both numberings and are handled before this table is searched.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    // Shifted digits of a US keyboard.
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    // Punctuation keys, unshifted and shifted.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// Keypad keys (Qt reports them with the keypad modifier) and their own virtual keys.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106},
    {Qt::Key_Plus, 107},
    {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},
    {Qt::Key_Comma, 110},
    {Qt::Key_Slash, 111},
    {Qt::Key_Enter, 13},
};

// Characters of the eleven punctuation keys 186..192 and 219..222, unshifted and shifted.
struct Punctuation
{
    int virtualKey;
    char plain;
    char shifted;
};
constexpr Punctuation kPunctuation[] = {
    {186, ';', ':'},
    {187, '=', '+'},
    {188, ',', '<'},
    {189, '-', '_'},
    {190, '.', '>'},
    {191, '/', '?'},
    {192, '`', '~'},
    {219, '[', '{'},
    {220, '\\', '|'},
    {221, ']', '}'},
    {222, '\'', '"'},
};

constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// Linear search that returns the first match. It returns 0 when nothing matches, which callers
// read as no virtual key, so no entry may map to 0.
int Find(const KeyPair* begin, const KeyPair* end, int qtKey)
{
    for (auto* pair = begin; pair != end; ++pair) {
        if (pair->qtKey == qtKey)
            return pair->virtualKey;
    }
    return 0;
}

} // namespace

int VirtualKeyFromQt(int qtKey, bool keypad)
{
    // The keypad goes first so that its digits get their own keys 96..105 instead of '0'..'9'. For
    // example, keypad 7 gives 96 + 7 = 103. Keypad keys outside kKeypadKeys fall through to the
    // general rules.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + (qtKey - Qt::Key_0);
        if (const int key = Find(std::begin(kKeypadKeys), std::end(kKeypadKeys), qtKey))
            return key;
    }
    // Qt numbers these keys by their ASCII code, which is also their virtual key.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || qtKey == Qt::Key_Space)
        return qtKey;
    // Qt numbers F1..F24 consecutively, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    return Find(std::begin(kKeys), std::end(kKeys), qtKey);
}

unsigned char TypedCharacter(int virtualKey, bool shift)
{
    // With shift, '2' gives kShiftedDigits[2], which is '@'.
    if (shift && virtualKey >= '0' && virtualKey <= '9')
        return static_cast<unsigned char>(kShiftedDigits[virtualKey - '0']);
    for (const auto& key : kPunctuation) {
        if (key.virtualKey == virtualKey)
            return static_cast<unsigned char>(shift ? key.shifted : key.plain);
    }
    // Any other key gives its low byte. Letters come back upper case with or without shift, and 13
    // gives a carriage return.
    return static_cast<unsigned char>(virtualKey & 0xFF);
}

bool IsViewNavigationKey(int virtualKey)
{
    // This covers Page Up through Down (33..40 in kKeys), plus Insert, Delete and Num Lock.
    return (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) || virtualKey == VK_INSERT
        || virtualKey == VK_DELETE || virtualKey == VK_NUMLOCK;
}
