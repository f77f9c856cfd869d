/*
 * Checks the transfer and view options dialogs through DialogDriver, which types and clicks by
 * control identifier. The fixture holds one TerminalOptions that the dialogs edit in place. The
 * transfer dialog also takes the two delays by reference. The tests compare these values after OK,
 * Cancel or Escape. MessageRecorder collects the refusal messages, so a test can require either
 * none or exactly one.
 */
#include "dialogs/TransferOptionsDialog.h"
#include "dialogs/ViewOptionsDialog.h"
#include "settings/TerminalOptions.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/WaitLimit.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

class OptionsDialogs : public ::testing::Test
{
protected:
    TerminalOptions options; // what the dialogs edit
    MessageRecorder messages;
};

TEST_F(OptionsDialogs, TransferOpensWithTheCurrentValues)
{
    // A negative character delay is shown as it was set, because the delay fields are signed.
    int32_t charDelay = -3;
    int32_t blockDelay = 250;
    options.txTimeout = 1500;
    options.txBlockSize = 64;
    options.sendEcho = true;
    TransferOptionsDialog dialog(charDelay, blockDelay, options, nullptr);
    EXPECT_EQ(dialog.objectName(), "140");
    EXPECT_EQ(dialog.windowTitle(), "Transfer Options");
    EXPECT_EQ(Find<QLineEdit>(dialog, IDC_CHAR_DELAY)->text(), "-3");
    EXPECT_EQ(Find<QLineEdit>(dialog, IDC_BLOCK_DELAY)->text(), "250");
    EXPECT_EQ(Find<QLineEdit>(dialog, IDC_TX_TIMEOUT)->text(), "1500");
    EXPECT_EQ(Find<QLineEdit>(dialog, IDC_TX_BLOCK_SIZE)->text(), "64");
    EXPECT_TRUE(Find<QCheckBox>(dialog, IDC_SEND_ECHO)->isChecked());
}

TEST_F(OptionsDialogs, TransferOkStoresLimitedValues)
{
    struct Case
    {
        const char* charDelay;
        const char* blockDelay;
        const char* timeout;
        const char* blockSize;
        int32_t storedCharDelay;
        int32_t storedBlockDelay;
        uint32_t storedTimeout;
        uint32_t storedBlockSize;
    };
    // Each delay is read from its leading number, and unreadable text gives 0. The timeout is
    // limited to 30000 and the block size to the range 1 to 4096. So 45000 stores 30000, a block
    // size of 0 stores 1, and 5000 stores 4096.
    const Case cases[] = {
        {"12abc", "", "45000", "0", 12, 0, 30000, 1},
        {"-5", "x7", "0", "5000", -5, 0, 0, 4096},
        {" 40", "+9", "30000", "4096", 40, 9, 30000, 4096},
        {"7", "8", " +501 ", "1", 7, 8, 501, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        options = TerminalOptions {};
        int32_t charDelay = 1;
        int32_t blockDelay = 1;
        TransferOptionsDialog dialog(charDelay, blockDelay, options, nullptr);
        dialog.show();
        Type(dialog, IDC_CHAR_DELAY, c.charDelay);
        Type(dialog, IDC_BLOCK_DELAY, c.blockDelay);
        Type(dialog, IDC_TX_TIMEOUT, c.timeout);
        Type(dialog, IDC_TX_BLOCK_SIZE, c.blockSize);
        // One click turns the echo box on from a fresh TerminalOptions, where it is off, so every
        // case expects sendEcho set.
        Click(dialog, IDC_SEND_ECHO);
        Click(dialog, IDOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(charDelay, c.storedCharDelay);
        EXPECT_EQ(blockDelay, c.storedBlockDelay);
        EXPECT_EQ(options.txTimeout, c.storedTimeout);
        EXPECT_EQ(options.txBlockSize, c.storedBlockSize);
        EXPECT_TRUE(options.sendEcho);
    }
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(OptionsDialogs, TransferRefusesABadNumberAndChangesNothing)
{
    struct Case
    {
        int field;
        const char* text;
    };
    // Each text fails ParseUnsignedField. "+0" fails because zero needs a leading 0 digit, "-1"
    // and "" because they hold no unsigned number, and "12abc" and "1 2" because of trailing text.
    const Case cases[] = {
        {IDC_TX_TIMEOUT, "+0"},
        {IDC_TX_TIMEOUT, "-1"},
        {IDC_TX_TIMEOUT, ""},
        {IDC_TX_BLOCK_SIZE, "12abc"},
        {IDC_TX_BLOCK_SIZE, "1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        options = TerminalOptions {};
        messages.texts.clear();
        int32_t charDelay = 5;
        int32_t blockDelay = 6;
        TransferOptionsDialog dialog(charDelay, blockDelay, options, nullptr);
        dialog.show();
        // The dialog must be the active window before the focus check below can succeed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        Type(dialog, IDC_CHAR_DELAY, "100");
        // The character delay is typed with a valid value first, to show that nothing is stored
        // when another field is refused.
        Type(dialog, c.field, c.text);
        Click(dialog, IDOK);
        EXPECT_EQ(messages.texts, QStringList {"Please enter a positive integer."});
        // The dialog stays open on the refused field, its text selected, for a correction.
        EXPECT_TRUE(dialog.isVisible());
        QLineEdit* edit = Find<QLineEdit>(dialog, c.field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kWaitLimitMs));
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_EQ(charDelay, 5);
        // 500 and 256 are the values of a fresh TerminalOptions, and the refused OK leaves them
        // unchanged.
        EXPECT_EQ(options.txTimeout, 500u);
        EXPECT_EQ(options.txBlockSize, 256u);
        // Corrected, the same dialog goes through.
        Type(dialog, c.field, "300");
        Click(dialog, IDOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(charDelay, 100);
        // The corrected OK adds no second message.
        EXPECT_EQ(messages.texts.size(), 1);
    }
}

TEST_F(OptionsDialogs, TransferCancelChangesNothing)
{
    int32_t charDelay = 5;
    int32_t blockDelay = 6;
    TransferOptionsDialog dialog(charDelay, blockDelay, options, nullptr);
    dialog.show();
    Type(dialog, IDC_CHAR_DELAY, "100");
    Type(dialog, IDC_TX_TIMEOUT, "9000");
    Click(dialog, IDC_SEND_ECHO);
    Click(dialog, IDCANCEL);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(charDelay, 5);
    EXPECT_EQ(blockDelay, 6);
    EXPECT_EQ(options.txTimeout, 500u);
    EXPECT_FALSE(options.sendEcho);
}

TEST_F(OptionsDialogs, ViewShowsSwitchesAndStoresOneOrZero)
{
    options.showCommandData = 0;
    options.showCommandNumbers = 2; // the settings file's default
    options.showRxTx = 1;
    options.showTxData = 7; // not a switch value: shows clear
    options.measureDelays = MeasureDelays::Absolute;
    options.colorMode = false;
    ViewOptionsDialog dialog(options);
    EXPECT_EQ(dialog.objectName(), "150");
    EXPECT_EQ(dialog.windowTitle(), "View Options");
    EXPECT_EQ(Find<QCheckBox>(dialog, IDC_VIEW_RXTX)->text(), "Display \"Rx/Tx\"");
    EXPECT_FALSE(Find<QCheckBox>(dialog, IDC_VIEW_COMMAND_DATA)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dialog, IDC_VIEW_COMMAND_NUMBERS)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dialog, IDC_VIEW_RXTX)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dialog, IDC_VIEW_TX_DATA)->isChecked());
    QComboBox* combo = Find<QComboBox>(dialog, IDC_MEASURE_DELAYS);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), "Off");
    EXPECT_EQ(combo->itemText(3), "From Tx");
    EXPECT_EQ(combo->currentText(), "Absolute");

    dialog.show();
    // Each switch stores 1 when checked and 0 when clear. Command numbers held 2 and now stores 1;
    // Tx data held 7 and now stores 0.
    Click(dialog, IDC_VIEW_COMMAND_DATA);
    Click(dialog, IDC_VIEW_COLOR_MODE);
    Click(dialog, IDC_VIEW_UTF8_TEXT);
    combo->setFocus();
    // The Down key moves the delay combo from Absolute to the next item, From Tx, which is the
    // last of its four items.
    QTest::keyClick(combo, Qt::Key_Down);
    Click(dialog, IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.showCommandData, 1);
    EXPECT_EQ(options.showCommandNumbers, 1);
    EXPECT_EQ(options.showRxTx, 1);
    EXPECT_EQ(options.showTxData, 0);
    EXPECT_EQ(options.measureDelays, MeasureDelays::FromTx);
    EXPECT_TRUE(options.colorMode);
    EXPECT_TRUE(options.utf8Text);
}

TEST_F(OptionsDialogs, ViewCancelChangesNothing)
{
    ViewOptionsDialog dialog(options);
    dialog.show();
    Click(dialog, IDC_VIEW_COMMAND_NUMBERS);
    Click(dialog, IDC_VIEW_COLOR_MODE);
    // Escape rejects the dialog, so the clicked switches are dropped and showCommandNumbers keeps
    // its fixture value of 2.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(options.showCommandNumbers, 2);
    EXPECT_FALSE(options.colorMode);
}

} // namespace
