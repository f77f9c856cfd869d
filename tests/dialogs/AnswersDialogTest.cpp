/*
 * Opens the answers dialog on a vector of two rules. The table must show each rule's pattern,
 * reply, on state and the count returned by the callback. OK writes the table back into the vector
 * only when every row reads. The anonymous-namespace helpers find the table and press buttons by
 * identifier.
 */
#include "dialogs/AnswersDialog.h"

#include "resources/Ids.h"
#include "tests/support/MessageRecorder.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

QTableWidget* Table(QDialog& dialog)
{
    return dialog.findChild<QTableWidget*>(ObjectName(IDC_ANSWERS_TABLE));
}

void Click(QDialog& dialog, int id)
{
    QTest::mouseClick(dialog.findChild<QPushButton*>(ObjectName(id)), Qt::LeftButton);
}

} // namespace

// The rows show the rules with their counts; an added row is stored once it reads, a row that
// does not read keeps the dialog open and names its row, and a removed row goes.
TEST(AnswersDialog, EditsTheRulesAndShowsTheirCounts)
{
    MessageRecorder messages;
    std::vector<AnswerRule> rules = {
        {true, {"RING", false}, "Pick up", {}},
        {false, {"\x05", true}, "", {"ACK", false}},
    };
    // The callback returns 7 for the rule at index 0 and 0 for every other index. The Fired column
    // shows that number as text.
    AnswersDialog dialog(rules, [](size_t index) { return index == 0 ? 7u : 0u; });
    dialog.show();
    QTableWidget* table = Table(dialog);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, AnswersDialog::kPattern)->text(), "RING");
    EXPECT_EQ(table->item(0, AnswersDialog::kReply)->text(), "Pick up");
    EXPECT_EQ(table->item(0, AnswersDialog::kFired)->text(), "7");
    // The second rule's pattern is stored with its flag set, and it appears as the hex pair 05.
    EXPECT_EQ(table->item(1, AnswersDialog::kPattern)->text(), "05");
    EXPECT_EQ(table->item(1, AnswersDialog::kOn)->checkState(), Qt::Unchecked);

    Click(dialog, IDC_ANSWERS_ADD);
    ASSERT_EQ(table->rowCount(), 3);
    table->item(2, AnswersDialog::kPattern)->setText("OK\\r");
    // Index 2 of the reply-kind combo gives a hex reply. "4Z" is not hex, so OK refuses row 3.
    // Later, "06 0d" is stored as the bytes 06 and 0D with the flag set, and the pattern "OK\\r"
    // reads as OK followed by a carriage return.
    static_cast<QComboBox*>(table->cellWidget(2, AnswersDialog::kReplyKind))->setCurrentIndex(2);
    table->item(2, AnswersDialog::kReply)->setText("4Z");
    Click(dialog, IDOK);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Answer 3: enter what to send!");

    table->item(2, AnswersDialog::kReply)->setText("06 0d");
    table->setCurrentCell(0, AnswersDialog::kPattern);
    // Removing row 1 shifts the other rows up. The stored vector therefore holds the old second
    // rule first and the new row second.
    Click(dialog, IDC_ANSWERS_REMOVE);
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0], (AnswerRule {false, {"\x05", true}, "", {"ACK", false}}));
    EXPECT_EQ(rules[1], (AnswerRule {true, {"OK\r", false}, "", {"\x06\r", true}}));
}
