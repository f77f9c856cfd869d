#pragma once

#include <QRgb>

#include <cstdint>

// One character cell of the console view as it is drawn and kept in the scrollback: the
// character, its colours resolved to RGB, and its attributes. 16 bytes, so a scrollback of
// ten thousand lines stays small.
struct ConsoleCell
{
    enum Flag : std::uint8_t {
        kBold = 0x01,
        kUnderline = 0x02,
        kItalic = 0x04,
        kReverse = 0x08,
        kStrike = 0x10,
        kDefaultForeground = 0x20, // fg is the view's own text colour, whatever its value
        kDefaultBackground = 0x40, // bg is the view's own background colour
        kProtected = 0x80, // a selective erase leaves the cell as it is
    };

    // The second half of a double-width character holds this instead of a character.
    static constexpr char32_t kWideTail = 0xFFFFFFFF;

    char32_t ch = 0; // 0: blank
    QRgb fg = 0;
    QRgb bg = 0;
    std::uint8_t flags = kDefaultForeground | kDefaultBackground;
    std::uint8_t width = 1; // 2 for the first half of a double-width character

    bool Has(Flag flag) const { return (flags & flag) != 0; }
};
