#pragma once

#include "commands/CommandScript.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QTableWidget;

// The modal "Answers" dialog (Commands > Answers...): a table of the rules with which the
// terminal answers received data, one row each: on or off, what to look for (text with escapes
// or hex bytes), what to send (a command by name, text or hex bytes) and how often the rule has
// fired. It works on the rules it is given, a working copy that the caller stores only when
// exec() gives Accepted.
class AnswersDialog : public QDialog
{
    Q_OBJECT

public:
    // The columns of the table.
    enum Column { kOn, kPattern, kPatternForm, kReplyKind, kReply, kFired, kColumns };

    // fired gives the count of the rule at an index of rules as they were given.
    AnswersDialog(std::vector<AnswerRule>& rules, std::function<uint64_t(size_t)> fired,
        QWidget* parent = nullptr);

    // Stores the rows into the rules; a row whose pattern or reply does not read keeps the
    // dialog open with a message that names it.
    void accept() override;

private:
    void AddRow(const AnswerRule& rule, uint64_t fired);

    std::vector<AnswerRule>& rules_;
    QTableWidget* table_ = nullptr;
};
