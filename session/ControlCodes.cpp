#include "session/ControlCodes.h"

#include <Qt>

namespace {

struct KeyCode
{
    int qtKey;
    int code;
};

// The keys besides the letters whose Ctrl code is in the ASCII control block.
constexpr KeyCode kPunctuationCodes[] = {
    {Qt::Key_At, 0x00},
    {Qt::Key_Space, 0x00},
    {Qt::Key_BracketLeft, 0x1B},
    {Qt::Key_Backslash, 0x1C},
    {Qt::Key_BracketRight, 0x1D},
    {Qt::Key_AsciiCircum, 0x1E},
    {Qt::Key_Underscore, 0x1F},
};

} // namespace

int AsciiControlCode(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey - Qt::Key_A + 1;
    for (const KeyCode& key : kPunctuationCodes) {
        if (key.qtKey == qtKey)
            return key.code;
    }
    return -1;
}
