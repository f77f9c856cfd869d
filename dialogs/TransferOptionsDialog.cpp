/*
 * Lays out the Transfer Options form from template coordinates and fills its edits and check box
 * from the caller's delays and TerminalOptions, which the dialog holds by reference. accept is the
 * only writer: it reads the time-out and block size through ReadUnsignedField first, and if either
 * is refused it returns early and leaves the dialog open. Only then does it store all five values,
 * with the time-out capped and the block size clamped.
 */
#include "dialogs/TransferOptionsDialog.h"

#include "dialogs/DialogLayout.h"
#include "dialogs/NumberFields.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr uint32_t kMaxTxTimeoutMs = 30000;

// A label at (x, y) and its edit to the right of it, both one template line.
QLineEdit* AddLabelledEdit(QWidget* dialog, const char* label, int labelY, const ControlSpec& edit)
{
    // The label starts at x 13 and stops 2 units short of its edit: for an edit at x 91 its width
    // is 91 - 13 - 2 = 76.
    AddControl<QLabel>(dialog, dialog, {0, label, 13, labelY, edit.x - 13 - 2, 8});
    return AddControl<QLineEdit>(dialog, dialog, edit);
}

} // namespace

TransferOptionsDialog::TransferOptionsDialog(
    int32_t& charDelay, int32_t& blockDelay, TerminalOptions& options, QWidget* parent)
    : QDialog(parent)
    , charDelay_(charDelay)
    , blockDelay_(blockDelay)
    , options_(options)
{
    setObjectName(ObjectName(IDD_TRANSFER_OPTIONS));
    setWindowTitle(QStringLiteral("Transfer Options"));
    SetDialogSize(this, 186, 135);

    charDelayEdit_
        = AddLabelledEdit(this, "Char Tx Delay (ms)", 19, {IDC_CHAR_DELAY, "", 91, 18, 60, 12});
    blockDelayEdit_
        = AddLabelledEdit(this, "Block Tx Delay (ms)", 36, {IDC_BLOCK_DELAY, "", 91, 35, 60, 12});
    timeoutEdit_
        = AddLabelledEdit(this, "Tx Timeout (ms)", 53, {IDC_TX_TIMEOUT, "", 91, 52, 60, 12});
    blockSizeEdit_
        = AddLabelledEdit(this, "Block size", 70, {IDC_TX_BLOCK_SIZE, "", 91, 69, 60, 12});
    sendEcho_ = AddControl<QCheckBox>(this, this, {IDC_SEND_ECHO, "Send Echo", 13, 90, 88, 10});
    AddDialogButton(this, {IDOK, "OK", 35, 114, 50, 14});
    AddDialogButton(this, {IDCANCEL, "Cancel", 100, 114, 50, 14});

    charDelayEdit_->setText(QString::number(charDelay));
    blockDelayEdit_->setText(QString::number(blockDelay));
    timeoutEdit_->setText(QString::number(options.txTimeout));
    blockSizeEdit_->setText(QString::number(options.txBlockSize));
    sendEcho_->setChecked(options.sendEcho);
}

void TransferOptionsDialog::accept()
{
    // Both number fields are checked before anything is written, so that a refused field
    // leaves every value as it was and the user can correct it.
    const std::optional<uint32_t> timeout = ReadUnsignedField(
        timeoutEdit_, std::numeric_limits<uint32_t>::max(), kPositiveIntegerMessage);
    if (!timeout)
        return;
    const std::optional<uint32_t> blockSize = ReadUnsignedField(
        blockSizeEdit_, std::numeric_limits<uint32_t>::max(), kPositiveIntegerMessage);
    if (!blockSize)
        return;

    // The delays are not checked like the two fields above; they take whatever AtoiText makes of
    // the text.
    charDelay_ = AtoiText(charDelayEdit_->text());
    blockDelay_ = AtoiText(blockDelayEdit_->text());
    // An entered 45000 is stored as 30000; values up to kMaxTxTimeoutMs pass unchanged.
    options_.txTimeout = std::min(*timeout, kMaxTxTimeoutMs);
    options_.sendEcho = sendEcho_->isChecked();
    // A block size outside kMinTxBlockSize..kMaxTxBlockSize is moved to the nearer bound instead
    // of being refused.
    options_.txBlockSize = std::clamp(*blockSize, kMinTxBlockSize, kMaxTxBlockSize);
    QDialog::accept();
}
