/*
 * Edits a list of answer rules in a table. The constructor fills one row per given rule through
 * AddRow; Add appends an empty row and Remove deletes the current one. The caller's vector is held
 * by reference and left untouched until accept. accept rebuilds the whole list in row order,
 * parsing each pattern and reply with ParseByteString as the row's combo boxes say. It then either
 * replaces the vector and closes, or stops at the first bad row with a message and leaves both as
 * they were. Fired counts are shown read-only and never read back.
 */
#include "dialogs/AnswersDialog.h"

#include "controls/MessageBox.h"
#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <optional>
#include <string>
#include <utility>

namespace {

// The choices of the two form columns, in their order.
const QStringList kPatternForms = {QStringLiteral("Text"), QStringLiteral("Hex")};
// Index 1 is Text; AddRow and accept rely on Command being 0 and Hex 2 through the constants
// below.
const QStringList kReplyKinds
    = {QStringLiteral("Command"), QStringLiteral("Text"), QStringLiteral("Hex")};
constexpr int kCommandReply = 0;
constexpr int kHexReply = 2;

// Patterns and replies are single bytes; Latin-1 keeps every byte value as one character.
QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text)
{
    // This is the reverse of ToQString for characters up to U+00FF, one byte per character.
    return text.toLatin1().toStdString();
}

QComboBox* Choice(const QStringList& items, int current)
{
    // Created without a parent; setCellWidget hands it to the table, which then owns it.
    auto* box = new QComboBox;
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

} // namespace

AnswersDialog::AnswersDialog(
    std::vector<AnswerRule>& rules, std::function<uint64_t(size_t)> fired, QWidget* parent)
    : QDialog(parent)
    , rules_(rules)
{
    setObjectName(ObjectName(IDD_ANSWERS));
    setWindowTitle(QStringLiteral("Answers"));
    SetDialogSize(this, 330, 170);

    // Rows start at zero; the constructor's last loop adds them once the buttons are wired.
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(ObjectName(IDC_ANSWERS_TABLE));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("On"), QStringLiteral("When received"), QStringLiteral("as"),
            QStringLiteral("send"), QStringLiteral("this"), QStringLiteral("Fired")});
    table_->horizontalHeader()->setSectionResizeMode(kPattern, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(kReply, QHeaderView::Stretch);
    for (const int column : {kOn, kFired})
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    PlaceControl(table_, this, 7, 7, 316, 134);
    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    add->setObjectName(ObjectName(IDC_ANSWERS_ADD));
    PlaceControl(add, this, 7, 149, 50, 14);
    auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
    remove->setObjectName(ObjectName(IDC_ANSWERS_REMOVE));
    PlaceControl(remove, this, 63, 149, 50, 14);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ObjectName(IDOK));
    PlaceControl(ok, this, 217, 149, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(ObjectName(IDCANCEL));
    PlaceControl(cancel, this, 273, 149, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adds a default rule with count 0, and makes its pattern cell current so typing starts there.
    connect(add, &QPushButton::clicked, this, [this] {
        AnswerRule rule;
        AddRow(rule, 0);
        table_->setCurrentCell(table_->rowCount() - 1, kPattern);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // With no current row (-1), nothing is removed.
        if (table_->currentRow() >= 0)
            table_->removeRow(table_->currentRow());
    });

    // fired is asked with each rule's index in the vector as given, before any row can be edited.
    for (size_t i = 0; i < rules.size(); ++i)
        AddRow(rules[i], fired(i));
}

void AnswersDialog::AddRow(const AnswerRule& rule, uint64_t fired)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto* on = new QTableWidgetItem;
    // Leaves out the editable flag, so the check box is the cell's only input.
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    on->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kOn, on);
    table_->setItem(row, kPattern, new QTableWidgetItem(ToQString(FormatByteString(rule.pattern))));
    // Form index 1 means Hex and 0 means Text, the same mapping accept reads back.
    table_->setCellWidget(row, kPatternForm, Choice(kPatternForms, rule.pattern.hex ? 1 : 0));
    // A non-empty command name wins over any reply bytes: such a row shows Command and the name in
    // the reply cell.
    const bool command = !rule.commandName.empty();
    table_->setCellWidget(row, kReplyKind,
        Choice(kReplyKinds,
            command              ? kCommandReply
                : rule.reply.hex ? kHexReply
                                 : 1));
    table_->setItem(row, kReply,
        new QTableWidgetItem(ToQString(command ? rule.commandName : FormatByteString(rule.reply))));
    auto* count = new QTableWidgetItem(QString::number(fired));
    // Only enabled, so the count can be neither edited nor selected.
    count->setFlags(Qt::ItemIsEnabled);
    table_->setItem(row, kFired, count);
}

void AnswersDialog::accept()
{
    std::vector<AnswerRule> rules;
    for (int row = 0; row < table_->rowCount(); ++row) {
        // A cell without an item reads as an empty string.
        const auto text = [&](int column) {
            const QTableWidgetItem* item = table_->item(row, column);
            return item ? ToBytes(item->text()) : std::string();
        };
        const auto choice = [&](int column) {
            // The cast expects the QComboBox that AddRow placed in that cell.
            return static_cast<QComboBox*>(table_->cellWidget(row, column))->currentIndex();
        };
        AnswerRule rule;
        rule.enabled = table_->item(row, kOn)->checkState() == Qt::Checked;
        std::optional<ByteString> pattern
            = ParseByteString(text(kPattern), choice(kPatternForm) == 1);
        // Stops at the first bad row, numbered from 1, before rules_ is touched; QDialog::accept
        // is not reached, so the dialog stays open.
        if (!pattern) {
            ShowMessage("Answer %d: enter what to look for!", row + 1);
            return;
        }
        rule.pattern = std::move(*pattern);
        const int kind = choice(kReplyKind);
        // A command name is taken as typed, without parsing; an empty one falls to the check
        // below.
        if (kind == kCommandReply) {
            rule.commandName = text(kReply);
        } else if (std::optional<ByteString> reply
            = ParseByteString(text(kReply), kind == kHexReply)) {
            rule.reply = std::move(*reply);
        }
        if (rule.commandName.empty() && rule.reply.bytes.empty()) {
            ShowMessage("Answer %d: enter what to send!", row + 1);
            return;
        }
        rules.push_back(std::move(rule));
    }
    // Every row read, so the caller's vector is replaced in one step, in table order.
    rules_ = std::move(rules);
    QDialog::accept();
}
