/*
 * Tests how typed keys become an action and bytes to send, and how pasted text becomes bytes.
 * TranslateTypedKey takes the Qt key code, modifiers and the text the platform produced; Send
 * cases check the bytes, and the other cases check that the action carries no bytes.
 */
#include "session/KeyTranslation.h"

#include <gtest/gtest.h>

namespace {

// With Ctrl the byte comes from the key, not the text: Ctrl+Z with text "z" still sends 0x1A, and
// Ctrl+[ sends 0x5B & 0x1F = 0x1B.
TEST(TranslateTypedKey, SendsWhatTheKeyboardProducesAndControlCodesForCtrl)
{
    // No modifiers.
    const Qt::KeyboardModifiers none;
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::string sent;
    } cases[] = {
        {"lower case", Qt::Key_H, none, "h", "h"},
        {"upper case", Qt::Key_H, Qt::ShiftModifier, "H", "H"},
        {"symbol of the layout", Qt::Key_At, Qt::ShiftModifier, "@", "@"},
        {"Latin-1 as UTF-8", Qt::Key_Eacute, none, QString::fromUtf8("é"), "\xC3\xA9"},
        {"beyond Latin-1 as UTF-8", 0x20AC, none, QString::fromUtf8("€"), "\xE2\x82\xAC"},
        {"keypad digit", Qt::Key_5, Qt::KeypadModifier, "5", "5"},
        {"Enter", Qt::Key_Return, none, "\r", "\r"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r"},
        {"Backspace", Qt::Key_Backspace, none, "\b", "\x08"},
        {"Tab", Qt::Key_Tab, none, "\t", "\t"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", "\t"},
        {"Esc", Qt::Key_Escape, none, "\x1b", "\x1b"},
        // The platform may or may not give the control code as text: the key decides.
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "", "\x01"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {"Ctrl+Q is XON, not the Control key", Qt::Key_Q, Qt::ControlModifier, "", "\x11"},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "z", "\x1a"},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "", "\x01"},
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, "", "\x1b"},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, "", std::string(1, '\0')},
        {"Ctrl+]", Qt::Key_BracketRight, Qt::ControlModifier, "", "\x1d"},
        {"Ctrl+?", Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "", "\x7f"},
    };
    for (const auto& c : cases) {
        const TypedKey key = TranslateTypedKey(c.key, c.modifiers, c.text);
        EXPECT_EQ(key.action, TypedKeyAction::Send) << c.name;
        EXPECT_EQ(key.bytes, c.sent) << c.name;
    }
}

// Delete has text 0x7F but navigates; Ctrl+Shift+C copies, unlike Ctrl+C, which sends 0x03; Alt
// keys and Ctrl keys without a control code are ignored.
TEST(TranslateTypedKey, KeysThatSendNothing)
{
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        TypedKeyAction action;
    } cases[] = {
        {"arrow", Qt::Key_Down, {}, "", TypedKeyAction::Navigate},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, "", TypedKeyAction::Navigate},
        {"Delete", Qt::Key_Delete, {}, "\x7f", TypedKeyAction::Navigate},
        {"Page Up", Qt::Key_PageUp, {}, "", TypedKeyAction::Navigate},
        {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "",
            TypedKeyAction::Copy},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "",
            TypedKeyAction::Paste},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", TypedKeyAction::Ignore},
        {"F1 has no text", Qt::Key_F1, {}, "", TypedKeyAction::Ignore},
        {"Alt+X is the menu's", Qt::Key_X, Qt::AltModifier, "x", TypedKeyAction::Ignore},
        {"Ctrl+1 has no code", Qt::Key_1, Qt::ControlModifier, "1", TypedKeyAction::Ignore},
    };
    for (const auto& c : cases) {
        const TypedKey key = TranslateTypedKey(c.key, c.modifiers, c.text);
        EXPECT_EQ(key.action, c.action) << c.name;
        EXPECT_TRUE(key.bytes.empty()) << c.name;
    }
}

// A CR LF pair becomes one CR, and each lone CR or LF becomes a CR, so "c\n\nd" gives "c\r\rd".
TEST(PasteBytes, UsesUtf8AndSendsEveryLineBreakAsCarriageReturn)
{
    const struct
    {
        QString text;
        std::string sent;
    } cases[] = {
        {"ls -l\n", "ls -l\r"},
        {"a\r\nb\rc\n\nd", "a\rb\rc\r\rd"},
        {QString::fromUtf8("€ é"), "\xE2\x82\xAC \xC3\xA9"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteBytes(c.text), c.sent) << c.text.toStdString();
}

} // namespace
