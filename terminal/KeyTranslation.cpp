/*
 * Turns a key press of the data view into an action or bytes to send. The checks run in a fixed
 * order: Alt combinations give an empty result, navigation keys go to the view, fixed control keys
 * send their code, Ctrl combinations send control codes or copy and paste, and any other key sends
 * its text as UTF-8. PasteBytes converts clipboard text the same way and turns every line end into
 * one carriage return.
 */
#include "terminal/KeyTranslation.h"

#include <QKeyEvent>

#include <iterator>

namespace {

constexpr char kCarriageReturn = '\r';

struct KeyBytes
{
    int qtKey;
    char byte;
};

// Keys that send one control character whatever the modifiers (Shift+Tab included).
constexpr KeyBytes kControlKeys[] = {
    {Qt::Key_Return, kCarriageReturn},
    {Qt::Key_Enter, kCarriageReturn},
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Escape, 0x1B},
};

// Ctrl with a key other than a letter: the codes of the ASCII control block, and the digits as
// a VT keyboard sends them.
constexpr KeyBytes kCtrlKeys[] = {
    {Qt::Key_At, 0x00},
    {Qt::Key_Space, 0x00},
    {Qt::Key_2, 0x00},
    {Qt::Key_BracketLeft, 0x1B},
    {Qt::Key_3, 0x1B},
    {Qt::Key_Backslash, 0x1C},
    {Qt::Key_4, 0x1C},
    {Qt::Key_BracketRight, 0x1D},
    {Qt::Key_5, 0x1D},
    {Qt::Key_AsciiCircum, 0x1E},
    {Qt::Key_6, 0x1E},
    {Qt::Key_Underscore, 0x1F},
    {Qt::Key_7, 0x1F},
    {Qt::Key_Question, 0x7F},
    {Qt::Key_8, 0x7F},
};

constexpr int kNavigationKeys[] = {
    Qt::Key_PageUp,
    Qt::Key_PageDown,
    Qt::Key_End,
    Qt::Key_Home,
    Qt::Key_Left,
    Qt::Key_Up,
    Qt::Key_Right,
    Qt::Key_Down,
    Qt::Key_Insert,
    Qt::Key_Delete,
    Qt::Key_NumLock,
};

// A linear search that gives the first entry for qtKey, or nullptr when the table has none.
template <class Table> const KeyBytes* Find(const Table& table, int qtKey)
{
    for (const KeyBytes& entry : table) {
        if (entry.qtKey == qtKey)
            return &entry;
    }
    return nullptr;
}

TypedKey Send(std::string bytes)
{
    return {TypedKeyAction::Send, std::move(bytes)};
}

} // namespace

TypedKey TranslateTypedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Alt is checked before everything else, so Alt+Return sends nothing either.
    if (modifiers & Qt::AltModifier)
        return {};
    for (const int key : kNavigationKeys) {
        if (key == qtKey)
            return {TypedKeyAction::Navigate, {}};
    }
    // The control keys come before the Ctrl checks, so Ctrl+Return or Shift+Tab still send their
    // single code.
    if (const KeyBytes* key = Find(kControlKeys, qtKey))
        return Send(std::string(1, key->byte));

    if (modifiers & Qt::ControlModifier) {
        // Only with Shift do C and V copy and paste; without it they fall through and send 0x03
        // and 0x16.
        if (modifiers & Qt::ShiftModifier) {
            if (qtKey == Qt::Key_C)
                return {TypedKeyAction::Copy, {}};
            if (qtKey == Qt::Key_V)
                return {TypedKeyAction::Paste, {}};
        }
        // A letter gives its place in the alphabet: Ctrl+C is 0x43 - 0x41 + 1 = 3.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return Send(std::string(1, static_cast<char>(qtKey - Qt::Key_A + 1)));
        if (const KeyBytes* key = Find(kCtrlKeys, qtKey))
            return Send(std::string(1, key->byte));
        // A Ctrl combination outside both tables sends nothing, whatever text the key carries.
        return {};
    }
    // A key that produces no text sends nothing.
    if (text.isEmpty())
        return {};
    return Send(text.toUtf8().toStdString());
}

TypedKey TranslateTypedKey(const QKeyEvent& event)
{
    return TranslateTypedKey(event.key(), event.modifiers(), event.text());
}

std::string PasteBytes(const QString& text)
{
    const std::string utf8 = text.toUtf8().toStdString();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // CR, LF and CRLF each become one CR: "a\r\nb\nc" gives "a\rb\rc".
        if (utf8[i] == '\n' || utf8[i] == '\r') {
            bytes += kCarriageReturn;
            if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}
