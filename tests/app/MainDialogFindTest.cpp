#include "app/MainDialog.h"

#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "controls/FindBar.h"
#include "resources/Ids.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <vector>

class MainDialogFindTest : public MainDialogTest
{
protected:
    DataView* View() { return Child<DataView>(IDC_DATA_VIEW); }
    FindBar* Bar() { return View()->parentWidget()->findChild<FindBar*>(); }

    // Ctrl+F in the focused data view; the bar must have the keys then.
    void OpenBar()
    {
        View()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View()->hasFocus(); }, kWaitLimitMs));
        QTest::keyClick(View(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(Bar()->isVisible());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Bar()->PatternField()->hasFocus(); }, kWaitLimitMs));
    }
    // The window in text or hex mode.
    void OpenIn(bool hex)
    {
        WriteFileBytes(files.settingsFile, std::string("[Config]\nVIEWHEX=") + (hex ? "1" : "0"));
        Open();
    }
    void Type(const char* pattern)
    {
        QTest::keyClicks(Bar()->PatternField(), QString::fromLatin1(pattern));
    }
};

TEST_F(MainDialogFindTest, CtrlFOpensTheBarAndEscGivesTheKeysBackToThePort)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    WriteFileBytes(
        files.settingsFile, "[Config]\nPORT=COM2\n[Ports]\nCOM2=" + pty.SlavePath() + "\n");
    ASSERT_TRUE(Open().Port().IsOpen()) << Messages();
    OpenBar();
    // Keys in the bar are the pattern's, not the port's.
    Type("ab");
    EXPECT_EQ(Bar()->PatternField()->text(), "ab");
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(View()->hasFocus());
    QTest::keyClick(View(), Qt::Key_Z, Qt::ShiftModifier);
    // The port gets bytes in the order typed: the first is the key typed after Esc, so neither
    // Ctrl+F, the pattern nor Esc went there.
    EXPECT_EQ(pty.Receive(1, kWaitLimit), (std::vector<uint8_t> {'Z'}));
}

TEST_F(MainDialogFindTest, NextAndPreviousWrapAndCountByCase)
{
    OpenIn(false);
    View()->AppendText("hello\nHello\nhello there\n");
    OpenBar();
    Type("hello");
    EXPECT_EQ(Bar()->CountText(), "1 of 3");
    EXPECT_EQ(View()->textCursor().selectionStart(), 0);
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Return);
    EXPECT_EQ(Bar()->CountText(), "2 of 3");
    EXPECT_EQ(View()->textCursor().selectionStart(), 6);
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Bar()->CountText(), "3 of 3") << "previous from the first wraps to the last";
    Bar()->findChild<QAbstractButton*>(QStringLiteral("findMatchCase"))->click();
    EXPECT_EQ(Bar()->CountText(), "2 of 2");
    Type("x");
    EXPECT_EQ(Bar()->CountText(), "No matches");
}

TEST_F(MainDialogFindTest, HexPatternMatchesBytesAcrossTheLinesOfTheHexView)
{
    OpenIn(true);
    // Two received chunks in hex, the line break of the pair between them.
    View()->AppendText("41 0D \n0A 42 \n");
    OpenBar();
    Type("0d0a");
    EXPECT_EQ(Bar()->CountText(), "1 of 1");
    EXPECT_EQ(View()->textCursor().selectedText(), QStringLiteral("0D \u20290A"));
}

TEST_F(MainDialogFindTest, ConsoleSearchScrollsTheScrollbackToTheMatchAndMarksIt)
{
    OpenIn(false);
    Action(ID_VIEW_CONSOLE)->trigger();
    auto* console = Child<ConsoleView>(IDC_CONSOLE_VIEW);
    std::string lines = "boot \x1b[1mNeedle\x1b[0m here\r\n";
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    lines += "needle again";
    console->Feed(lines.data(), lines.size());
    console->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->hasFocus(); }, kWaitLimitMs));
    // Ctrl+F is the far end's control code in the console; Ctrl+Shift+F finds.
    QTest::keyClick(console, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Bar()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Bar()->PatternField()->hasFocus(); }, kWaitLimitMs));
    Type("needle");
    // From the top of the view, which follows the screen, the next match is the last line's.
    EXPECT_EQ(Bar()->CountText(), "2 of 2");
    EXPECT_EQ(console->ScrollOffset(), 0);
    EXPECT_EQ(console->SelectedText(), "needle");
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Return);
    EXPECT_EQ(Bar()->CountText(), "1 of 2");
    EXPECT_GT(console->ScrollOffset(), 0) << "the first line is far up the scrollback";
    EXPECT_EQ(console->SelectedText(), "Needle");
    QTest::keyClick(Bar()->PatternField(), Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(console->hasFocus());
    // Switching views closes a bar that searched the view that goes.
    QTest::keyClick(console, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Bar()->isVisible());
    Action(ID_VIEW_CONSOLE)->trigger();
    EXPECT_FALSE(Bar()->isVisible());
}
