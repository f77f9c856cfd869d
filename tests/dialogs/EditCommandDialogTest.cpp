/*
 * Checks the dialog that edits one command. The tests cover its template layout and tab order, and
 * the hex box that switches the data edit between hex pairs and text. They also cover how OK
 * stores data, name, repeat, checksum and wait within their limits, and the terminator mode that
 * hides all but the data. Each test builds a Command with MakeCommand, opens the dialog on it, and
 * drives the edits directly or by clicks. The dialog writes into that Command, which the tests
 * read back through Tokens. MessageRecorder catches the messages that keep the dialog open.
 */
#include "dialogs/EditCommandDialog.h"

#include "commands/Command.h"
#include "resources/Ids.h"
#include "tests/support/MessageRecorder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the tokens into the command's token array and sets count to match. The array must hold at
// least as many entries as the tokens passed.
Command MakeCommand(
    const std::string& name, const std::vector<CommandToken>& tokens, uint32_t repeat = 0)
{
    Command command;
    command.name = name;
    std::copy(tokens.begin(), tokens.end(), command.tokens.begin());
    command.count = static_cast<int32_t>(tokens.size());
    command.repeat = repeat;
    return command;
}

// Returns null, without any test failure, when no child has the name. The layout test asserts on
// the result; the other callers dereference it.
template <class Control> Control* Find(QDialog& dialog, int id)
{
    return dialog.findChild<Control*>(ObjectName(id));
}

QString DataText(QDialog& dialog)
{
    return Find<QLineEdit>(dialog, IDC_COMMAND_DATA)->text();
}

void ClickHex(QDialog& dialog)
{
    QTest::mouseClick(Find<QCheckBox>(dialog, IDC_COMMAND_HEX), Qt::LeftButton);
}

void ClickOk(QDialog& dialog)
{
    QTest::mouseClick(Find<QPushButton>(dialog, IDOK), Qt::LeftButton);
}

// The next control that Tab moves to.
QWidget* NextTabStop(QWidget* control)
{
    // Follows the focus chain from the control, skipping widgets whose focus policy lacks
    // TabFocus. If the chain comes back to the start, the control itself is returned.
    QWidget* next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

std::vector<CommandToken> Tokens(const Command& command)
{
    // Only the first count entries of the array hold the command's tokens; the rest are ignored.
    return {command.tokens.begin(), command.tokens.begin() + command.count};
}

} // namespace

TEST(EditCommandDialog, TemplateControlsPositionsAndTabOrder)
{
    Command command;
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    EXPECT_EQ(dialog.objectName(), "131");
    EXPECT_EQ(dialog.windowTitle(), "Edit Command");
    EXPECT_EQ(dialog.size(), QSize(416, 344));
    struct Expected
    {
        int id;
        QRect rect;
    };
    // The controls are listed in their expected tab order, ending with the hex box, so each must
    // be the next tab stop after the one before it. The rectangles are geometry relative to the
    // dialog.
    const Expected controls[] = {
        {IDC_COMMAND_NAME, {14, 34, 388, 24}},
        {IDC_COMMAND_DATA, {14, 96, 388, 24}},
        {IDC_COMMAND_REPEAT, {14, 158, 388, 24}},
        {IDC_COMMAND_CHECKSUM, {120, 192, 282, 24}},
        {IDC_COMMAND_WAIT, {26, 232, 88, 20}},
        {IDC_COMMAND_WAIT_PATTERN, {120, 228, 200, 24}},
        {IDC_COMMAND_WAIT_HEX, {332, 232, 70, 20}},
        {IDC_COMMAND_WAIT_TIMEOUT, {120, 260, 100, 24}},
        {IDC_COMMAND_WAIT_ON_TIMEOUT, {230, 260, 172, 24}},
        {IDOK, {94, 302, 100, 28}},
        {IDCANCEL, {222, 302, 100, 28}},
        {IDC_COMMAND_HEX, {74, 74, 58, 16}},
    };
    std::vector<QWidget*> chain;
    for (const Expected& expected : controls) {
        QWidget* control = Find<QWidget>(dialog, expected.id);
        ASSERT_NE(control, nullptr) << expected.id;
        EXPECT_EQ(control->geometry(), expected.rect) << expected.id;
        chain.push_back(control);
    }
    // Compares each neighbouring pair once. Writing the bound as i + 1 < size avoids computing
    // size - 1 on an empty list.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_EQ(NextTabStop(chain[i]), chain[i + 1]) << i;
    EXPECT_TRUE(Find<QPushButton>(dialog, IDOK)->isDefault());
}

TEST(EditCommandDialog, OpensInTheFormOfHexModeUnlessTheDataIsNoText)
{
    struct Case
    {
        bool hexMode;
        std::vector<CommandToken> tokens;
        bool hex;
        const char* data;
    };
    // The third case holds kBlockMark, so the dialog opens in hex form although hexMode is false.
    // The mark appears as a dot between the pairs.
    const Case cases[] = {
        {true, {0x41, 0x42}, true, "41 42"},
        {false, {0x41, 0x42}, false, "AB"},
        {false, {0x41, kBlockMark, 0x0D}, true, "41 . 0D"},
        {false, {}, false, ""},
    };
    for (const Case& c : cases) {
        Command command = MakeCommand("Reset", c.tokens, 7);
        EditCommandDialog dialog(EditCommandDialog::kCommandMode, c.hexMode, command);
        EXPECT_EQ(Find<QCheckBox>(dialog, IDC_COMMAND_HEX)->isChecked(), c.hex) << c.data;
        EXPECT_EQ(DataText(dialog), c.data);
        EXPECT_EQ(Find<QLineEdit>(dialog, IDC_COMMAND_NAME)->text(), "Reset");
        EXPECT_EQ(Find<QLineEdit>(dialog, IDC_COMMAND_REPEAT)->text(), "7");
    }
}

TEST(EditCommandDialog, HexBoxConvertsTheDataAndLosesWhatTextCannotHold)
{
    Command command = MakeCommand("x", {0x41, kBlockMark, 0x0D});
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, false, command);
    dialog.show();
    // Leaving hex for text turns 41 into A and the block mark into a dot, and drops the 0D.
    // Switching back reads that dot as the byte 2E, so both the mark and 0D are lost.
    ClickHex(dialog);
    EXPECT_EQ(DataText(dialog), "A.");
    ClickHex(dialog);
    EXPECT_EQ(DataText(dialog), "41 2E");
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Tokens(command), (std::vector<CommandToken> {0x41, 0x2E}));
}

TEST(EditCommandDialog, OkStoresDataNameAndRepeatWithinTheirLimits)
{
    struct Case
    {
        const char* label;
        bool hexMode;
        QString data;
        QString name;
        QString repeat;
        int count;
        std::string storedName;
        uint32_t storedRepeat;
    };
    QString hex300;
    // Builds 300 hex pairs, each followed by a blank: 00 to ff, then 00 to 2b again. OK keeps only
    // the first 256 tokens.
    for (int i = 0; i < 300; ++i)
        hex300 += QStringLiteral("%1 ").arg(i % 256, 2, 16, QLatin1Char('0'));
    // Repeat "5x" stores 5 from its leading digits, "abc" leaves the previous 9, " 12" reads as
    // 12, and "-1" is stored as 4294967295. A 70-character name is cut to 63. "01 . P250" gives
    // three tokens: the byte, the block mark and the pause.
    const Case cases[] = {
        {"hex form, 256 tokens kept", true, hex300, "n", "5x", 256, "n", 5},
        {"text form, 256 kept", false, QString(300, QLatin1Char('z')), "n", "abc", 256, "n", 9},
        {"name cut at 63", false, "AT", QString(70, QLatin1Char('N')), " 12", 2,
            std::string(63, 'N'), 12},
        {"pause and block mark", true, "01 . P250", "", "-1", 3, "", 4294967295u},
    };
    for (const Case& c : cases) {
        Command command = MakeCommand("old", {0x30}, 9);
        EditCommandDialog dialog(EditCommandDialog::kCommandMode, c.hexMode, command);
        dialog.show();
        Find<QLineEdit>(dialog, IDC_COMMAND_DATA)->setText(c.data);
        Find<QLineEdit>(dialog, IDC_COMMAND_NAME)->setText(c.name);
        Find<QLineEdit>(dialog, IDC_COMMAND_REPEAT)->setText(c.repeat);
        ClickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.label;
        EXPECT_EQ(command.count, c.count) << c.label;
        EXPECT_EQ(command.name, c.storedName) << c.label;
        EXPECT_EQ(command.repeat, c.storedRepeat) << c.label;
    }
}

// The Name and Data edits hold one line: a pasted line break must neither cut what follows it
// nor reach the command file, where it would split the command's line.
TEST(EditCommandDialog, PastedLineBreaksBecomeBlanks)
{
    Command command;
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    const struct
    {
        int id;
        const char* pasted;
        const char* kept;
    } cases[] = {
        {IDC_COMMAND_NAME, "Reset\nmodem", "Reset modem"},
        {IDC_COMMAND_NAME, "Reset\r\nmodem\r", "Reset modem "},
        {IDC_COMMAND_DATA, "41\n42", "41 42"},
    };
    for (const auto& c : cases) {
        // Each paste goes into an empty edit. A \r\n pair becomes a single blank, while a lone \r
        // or \n becomes one blank each.
        auto* edit = Find<QLineEdit>(dialog, c.id);
        edit->clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        edit->paste();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept)) << c.pasted;
    }
    // The stored name keeps the trailing blank from the second paste. The data edit holds 41 42
    // from the third paste.
    ClickOk(dialog);
    EXPECT_EQ(command.name, "Reset modem ");
    EXPECT_EQ(Tokens(command), (std::vector<CommandToken> {0x41, 0x42}));
}

TEST(EditCommandDialog, ShowsAllTokensOfALongCommand)
{
    std::vector<CommandToken> tokens(300, 0x01);
    Command command = MakeCommand("long", tokens);
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    // The 300 tokens are shown as 300 pairs joined by single blanks, so splitting on a blank gives
    // 300 parts. The edit shows more tokens than OK keeps.
    EXPECT_EQ(DataText(dialog).split(' ').size(), 300);
}

TEST(EditCommandDialog, EmptyDataKeepsACommandDialogOpen)
{
    MessageRecorder messages;
    Command command = MakeCommand("old", {0x30}, 1);
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    dialog.show();
    // A single blank counts as empty data.
    Find<QLineEdit>(dialog, IDC_COMMAND_DATA)->setText(" ");
    Find<QLineEdit>(dialog, IDC_COMMAND_NAME)->setText("new");
    ClickOk(dialog);
    EXPECT_EQ(messages.texts, QStringList {"Enter command data!"});
    EXPECT_TRUE(dialog.isVisible());
    // The edits went into the working copy, which the caller drops on Cancel.
    EXPECT_EQ(command.name, "new");
    EXPECT_EQ(command.count, 0);
}

TEST(EditCommandDialog, CancelLeavesTheCommandAlone)
{
    Command command = MakeCommand("old", {0x30}, 1);
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    dialog.show();
    Find<QLineEdit>(dialog, IDC_COMMAND_DATA)->setText("41 42");
    QTest::mouseClick(Find<QPushButton>(dialog, IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(command.name, "old");
    EXPECT_EQ(Tokens(command), std::vector<CommandToken> {0x30});
}

TEST(EditCommandDialog, TerminatorModeEditsOnlyDataAndAcceptsNone)
{
    MessageRecorder messages;
    Command terminator = MakeCommand("", {0x0D, 0x0A});
    // Terminator mode disables the name edit and hides repeat, checksum and wait. Unlike command
    // mode, it accepts empty data, storing a count of 0 without any message.
    EditCommandDialog dialog(EditCommandDialog::kTerminatorMode, true, terminator);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Edit Common Terminator");
    EXPECT_FALSE(Find<QLineEdit>(dialog, IDC_COMMAND_NAME)->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(dialog, IDC_COMMAND_REPEAT)->isVisible());
    EXPECT_FALSE(Find<QLabel>(dialog, IDC_COMMAND_REPEAT_LABEL)->isVisible());
    EXPECT_FALSE(Find<QComboBox>(dialog, IDC_COMMAND_CHECKSUM)->isVisible());
    EXPECT_FALSE(Find<QCheckBox>(dialog, IDC_COMMAND_WAIT)->isVisible());
    EXPECT_EQ(DataText(dialog), "0D 0A");
    Find<QLineEdit>(dialog, IDC_COMMAND_DATA)->clear();
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(terminator.count, 0);
}

// The checksum and the wait are stored on OK; a wait whose pattern does not read keeps the
// dialog open, and switching the wait off removes it.
TEST(EditCommandDialog, StoresChecksumAndWait)
{
    MessageRecorder messages;
    Command command = MakeCommand("Read", {0x01, 0x03});
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, true, command);
    dialog.show();
    // The timeout edit starts at 1000 when the command has no wait.
    EXPECT_EQ(Find<QLineEdit>(dialog, IDC_COMMAND_WAIT_TIMEOUT)->text(), "1000");
    Find<QComboBox>(dialog, IDC_COMMAND_CHECKSUM)->setCurrentIndex(1);
    Find<QCheckBox>(dialog, IDC_COMMAND_WAIT)->setChecked(true);
    // "OK\\q" does not read as a pattern, so OK shows the wait message and the dialog stays open.
    // The later "OK\\r\\n" reads as OK followed by 0D 0A.
    Find<QLineEdit>(dialog, IDC_COMMAND_WAIT_PATTERN)->setText("OK\\q");
    Find<QLineEdit>(dialog, IDC_COMMAND_WAIT_TIMEOUT)->setText("2500");
    Find<QComboBox>(dialog, IDC_COMMAND_WAIT_ON_TIMEOUT)->setCurrentIndex(1);
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Enter the reply to wait for!");

    Find<QLineEdit>(dialog, IDC_COMMAND_WAIT_PATTERN)->setText("OK\\r\\n");
    ClickOk(dialog);
    EXPECT_FALSE(dialog.isVisible());
    // Index 1 of the checksum combo stored Modbus, and index 1 of the timeout-action combo stored
    // GoOn.
    EXPECT_EQ(command.checksum, ChecksumKind::Modbus);
    ASSERT_TRUE(command.wait);
    EXPECT_EQ(*command.wait, (ReplyWait {{"OK\r\n", false}, 2500, TimeoutAction::GoOn}));

    // A second dialog on the stored command shows the pattern escaped again. Unchecking the wait
    // and calling accept directly removes the wait but keeps the checksum.
    EditCommandDialog again(EditCommandDialog::kCommandMode, true, command);
    EXPECT_EQ(Find<QLineEdit>(again, IDC_COMMAND_WAIT_PATTERN)->text(), "OK\\r\\n");
    Find<QCheckBox>(again, IDC_COMMAND_WAIT)->setChecked(false);
    again.accept();
    EXPECT_FALSE(command.wait);
    EXPECT_EQ(command.checksum, ChecksumKind::Modbus);
}
