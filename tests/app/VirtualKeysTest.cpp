/*
 * Checks the two key tables. VirtualKeyFromQt maps a Qt key code, together with a keypad flag,
 * onto a numeric key code, and TypedCharacter maps such a code plus Shift onto the byte a US
 * layout types. Shifted symbols fold onto their base key, so Key_At gives '2'. The keypad flag
 * splits one Qt key into two codes, and unknown keys give 0.
 */
#include "app/VirtualKeys.h"

#include <Qt>

#include <gtest/gtest.h>

TEST(VirtualKeys, QtKeysMapOntoTheClassicNumbering)
{
    const struct
    {
        int qtKey;
        bool keypad;
        int virtualKey;
    } cases[] = {
        {Qt::Key_A, false, 'A'},
        {Qt::Key_2, false, '2'},
        {Qt::Key_At, false, '2'},
        {Qt::Key_Space, false, 32},
        {Qt::Key_Return, false, 13},
        {Qt::Key_Backtab, false, 9},
        {Qt::Key_Escape, false, 27},
        {Qt::Key_F1, false, 112},
        {Qt::Key_PageUp, false, 33},
        {Qt::Key_Down, false, 40},
        {Qt::Key_Colon, false, 186},
        {Qt::Key_QuoteDbl, false, 222},
        {Qt::Key_5, true, 101},
        {Qt::Key_Plus, true, 107},
        {Qt::Key_Plus, false, 187},
        {Qt::Key_Shift, false, 16},
        {Qt::Key_unknown, false, 0},
    };
    // Failures print the Qt key in hex.
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.qtKey, c.keypad), c.virtualKey) << std::hex << c.qtKey;
}

TEST(VirtualKeys, TypedCharacterFollowsTheFixedUsTable)
{
    const struct
    {
        int virtualKey;
        bool shift;
        unsigned char sent;
    } cases[] = {
        {'2', true, '@'},
        {'0', true, ')'},
        {'9', false, '9'},
        {'A', false, 'A'},
        {'A', true, 'A'},
        {186, false, ';'},
        {186, true, ':'},
        {192, false, '`'},
        {222, true, '"'},
        {220, false, '\\'},
        {9, false, 9},
        {112, false, 112},
        {101, false, 101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedCharacter(c.virtualKey, c.shift), c.sent) << c.virtualKey << c.shift;
    // Paging and lock keys count as view navigation, but Escape does not.
    EXPECT_TRUE(IsViewNavigationKey(VK_PRIOR));
    EXPECT_TRUE(IsViewNavigationKey(VK_NUMLOCK));
    EXPECT_FALSE(IsViewNavigationKey(VK_ESCAPE));
}
