/*
 * Turns one key press into an action and its bytes by checking in a fixed order: Alt ignores the
 * key, navigation keys stay in the view, the fixed control keys send their byte, Ctrl picks copy,
 * paste or a control code, and any other key sends the layout's text as UTF-8. Pasted text is
 * converted separately, with its line breaks folded to CR.
 */
#include "session/KeyTranslation.h"

#include "session/ControlCodes.h"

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

// Ctrl with a key that has no ASCII control code (AsciiControlCode has those): the digits as a
// VT keyboard sends them, and Ctrl+? as DEL.
constexpr KeyBytes kVtCtrlKeys[] = {
    {Qt::Key_2, 0x00},
    {Qt::Key_3, 0x1B},
    {Qt::Key_4, 0x1C},
    {Qt::Key_5, 0x1D},
    {Qt::Key_6, 0x1E},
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

// A linear search that returns the first entry for qtKey, or null when the table has none.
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
    // Alt is checked first, so Alt+Enter or Alt+Left give Ignore rather than CR or Navigate.
    if (modifiers & Qt::AltModifier)
        return {};
    for (const int key : kNavigationKeys) {
        if (key == qtKey)
            return {TypedKeyAction::Navigate, {}};
    }
    // This runs before the Ctrl branch, so Ctrl+Enter or Ctrl+Tab still send CR or 0x09.
    if (const KeyBytes* key = Find(kControlKeys, qtKey))
        return Send(std::string(1, key->byte));

    if (modifiers & Qt::ControlModifier) {
        // Ctrl+Shift+C and Ctrl+Shift+V are matched before AsciiControlCode is asked about the
        // key.
        if (modifiers & Qt::ShiftModifier) {
            if (qtKey == Qt::Key_C)
                return {TypedKeyAction::Copy, {}};
            if (qtKey == Qt::Key_V)
                return {TypedKeyAction::Paste, {}};
        }
        if (const int code = AsciiControlCode(qtKey); code >= 0)
            return Send(std::string(1, static_cast<char>(code)));
        if (const KeyBytes* key = Find(kVtCtrlKeys, qtKey))
            return Send(std::string(1, key->byte));
        // Ctrl with any other key sends nothing, even when the layout produced text for it.
        return {};
    }
    if (text.isEmpty())
        return {};
    return Send(text.toUtf8().toStdString());
}

std::string PasteBytes(const QString& text)
{
    const std::string utf8 = text.toUtf8().toStdString();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\n' || utf8[i] == '\r') {
            bytes += kCarriageReturn;
            // A CR followed by an LF skips the LF: "a\r\nb" gives "a\rb", and "a\n\rb" gives
            // "a\r\rb".
            if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}
