/*
 * Builds the Edit Command dialog from dialog-unit rectangles, fills it from the Command it is
 * given, and on OK parses the edits back into that same Command. The Data edit shows the tokens in
 * hex or text form, and hex_ always names the form it currently shows. Toggling Hex parses the
 * text in the old form and reformats it in the new one. Texts pass between QString and bytes as
 * Latin-1, so every byte value survives the round trip. In terminator mode the name is read-only
 * and the other command fields are hidden and not stored.
 */
#include "dialogs/EditCommandDialog.h"

#include "commands/Command.h"
#include "controls/MessageBox.h"
#include "controls/SingleLineEdit.h"
#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The dialog's data conversions stop at this many tokens.
constexpr int kDialogTokenLimit = 256;
// A new wait's time-out.
constexpr uint32_t kDefaultWaitMs = 1000;

// Names control by id (0: no id) and places it at (x, y, width, height) in dialog units.
template <class Control>
Control* Place(Control* control, int id, int x, int y, int width, int height)
{
    if (id != 0)
        control->setObjectName(ObjectName(id));
    // The rectangle is measured from the control's own parent, which here is always the dialog
    // itself.
    PlaceControl(control, control->parentWidget(), x, y, width, height);
    return control;
}

// Command texts are single bytes; Latin-1 keeps every byte value 0 to 255 as one character.
QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

QString FormatData(const CommandToken* tokens, int count, bool hex)
{
    std::string text;
    if (hex)
        FormatHexData(tokens, count, text);
    else
        FormatTextData(tokens, count, text);
    return ToQString(text);
}

// The Data edit's text as tokens, read in the form the hex flag names.
int ParseData(const QString& text, bool hex, CommandToken* tokens)
{
    const std::string bytes = ToBytes(text);
    // Both parsers get kDialogTokenLimit as their limit, which is also the size of the array
    // OnHexToggled passes in.
    return hex ? ParseHexData(bytes, tokens, kDialogTokenLimit)
               : TextToTokens(bytes, tokens, kDialogTokenLimit);
}

} // namespace

EditCommandDialog::EditCommandDialog(int mode, bool hexMode, Command& command, QWidget* parent)
    : QDialog(parent)
    , mode_(mode)
    , hex_(hexMode || !command.IsTextData())
    , command_(command)
{
    setObjectName(ObjectName(IDD_EDIT_COMMAND));
    setWindowTitle(mode == kTerminatorMode ? QStringLiteral("Edit Common Terminator")
                                           : QStringLiteral("Edit Command"));
    SetDialogSize(this, 208, 172);

    Place(new QLabel(QStringLiteral("Name"), this), 0, 13, 7, 40, 8);
    nameEdit_ = Place(new QLineEdit(this), IDC_COMMAND_NAME, 7, 17, 194, 12);
    Place(new QLabel(QStringLiteral("Data"), this), 0, 13, 37, 22, 8);
    dataEdit_ = Place(new QLineEdit(this), IDC_COMMAND_DATA, 7, 48, 194, 12);
    auto* repeatLabel = Place(
        new QLabel(QStringLiteral("Repeat"), this), IDC_COMMAND_REPEAT_LABEL, 13, 68, 40, 8);
    repeatEdit_ = Place(new QLineEdit(this), IDC_COMMAND_REPEAT, 7, 79, 194, 12);
    auto* checksumLabel = Place(new QLabel(QStringLiteral("Checksum"), this), 0, 13, 98, 44, 8);
    checksumBox_ = Place(new QComboBox(this), IDC_COMMAND_CHECKSUM, 60, 96, 141, 12);
    for (const ChecksumKind kind : kChecksumKinds)
        checksumBox_->addItem(ToQString(std::string(ChecksumLabel(kind))));
    waitBox_
        = Place(new QCheckBox(QStringLiteral("Wait for"), this), IDC_COMMAND_WAIT, 13, 116, 44, 10);
    patternEdit_ = Place(new QLineEdit(this), IDC_COMMAND_WAIT_PATTERN, 60, 114, 100, 12);
    patternHexBox_
        = Place(new QCheckBox(QStringLiteral("Hex"), this), IDC_COMMAND_WAIT_HEX, 166, 116, 35, 10);
    auto* timeoutLabel = Place(new QLabel(QStringLiteral("Time-out, ms"), this), 0, 13, 132, 46, 8);
    timeoutEdit_ = Place(new QLineEdit(this), IDC_COMMAND_WAIT_TIMEOUT, 60, 130, 50, 12);
    onTimeoutBox_ = Place(new QComboBox(this), IDC_COMMAND_WAIT_ON_TIMEOUT, 115, 130, 86, 12);
    onTimeoutBox_->addItem(QStringLiteral("then stop the run"));
    onTimeoutBox_->addItem(QStringLiteral("then go on"));
    auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), IDOK, 47, 151, 50, 14);
    auto* cancel
        = Place(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL, 111, 151, 50, 14);
    hexBox_ = Place(new QCheckBox(QStringLiteral("Hex"), this), IDC_COMMAND_HEX, 37, 37, 29, 8);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    KeepOnOneLine(nameEdit_);
    KeepOnOneLine(dataEdit_);
    // The tab chain follows the controls from top to bottom and ends with Cancel and then Hex, so
    // Hex comes last although it sits beside the Data label.
    setTabOrder(nameEdit_, dataEdit_);
    setTabOrder(dataEdit_, repeatEdit_);
    setTabOrder(repeatEdit_, checksumBox_);
    setTabOrder(checksumBox_, waitBox_);
    setTabOrder(waitBox_, patternEdit_);
    setTabOrder(patternEdit_, patternHexBox_);
    setTabOrder(patternHexBox_, timeoutEdit_);
    setTabOrder(timeoutEdit_, onTimeoutBox_);
    setTabOrder(onTimeoutBox_, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, hexBox_);

    dataEdit_->setText(FormatData(command.tokens.data(), command.count, hex_));
    nameEdit_->setText(ToQString(command.name));
    repeatEdit_->setText(QString::number(command.repeat));
    KeepOnOneLine(patternEdit_);
    // The checksum is selected by its value as an int, while the items were added in
    // kChecksumKinds order. accept maps the chosen index back through kChecksumKinds.
    checksumBox_->setCurrentIndex(static_cast<int>(command.checksum));
    // Without a wait, the fields show an empty pattern and the default 1000 ms time-out, so
    // ticking Wait for starts from these values. Only waitBox_ records whether the command has a
    // wait.
    const ReplyWait wait = command.wait.value_or(ReplyWait {{}, kDefaultWaitMs});
    waitBox_->setChecked(command.wait.has_value());
    patternEdit_->setText(ToQString(FormatByteString(wait.pattern)));
    patternHexBox_->setChecked(wait.pattern.hex);
    timeoutEdit_->setText(QString::number(wait.timeoutMs));
    // Item 0 is "then stop the run" and item 1 is "then go on". accept reads the index back with
    // the same mapping.
    onTimeoutBox_->setCurrentIndex(wait.onTimeout == TimeoutAction::Stop ? 0 : 1);
    // Terminator mode hides the repeat, checksum and wait controls, and accept never reads them in
    // that mode.
    if (mode == kTerminatorMode) {
        nameEdit_->setEnabled(false);
        for (QWidget* control :
            std::initializer_list<QWidget*> {repeatEdit_, repeatLabel, checksumLabel, checksumBox_,
                waitBox_, patternEdit_, patternHexBox_, timeoutLabel, timeoutEdit_, onTimeoutBox_})
            control->hide();
    }
    hexBox_->setChecked(hex_);
    // Connected after the initial state, so only the user's clicks convert the data.
    connect(hexBox_, &QCheckBox::toggled, this, &EditCommandDialog::OnHexToggled);
}

void EditCommandDialog::OnHexToggled(bool hex)
{
    // The text is still in the form the flag named before the click.
    std::array<CommandToken, kDialogTokenLimit> tokens {};
    // The text is parsed with the old hex_ before it changes; parsing with the new flag would read
    // the text in the wrong form.
    const int count = ParseData(dataEdit_->text(), hex_, tokens.data());
    hex_ = hex;
    dataEdit_->setText(FormatData(tokens.data(), count, hex_));
}

void EditCommandDialog::accept()
{
    // Clearing the whole array first leaves no stale tokens past the new count.
    command_.tokens.fill(0);
    command_.count = ParseData(dataEdit_->text(), hex_, command_.tokens.data());
    command_.SetName(ToBytes(nameEdit_->text()));
    unsigned repeat = 0;
    // A repeat text that does not read as an unsigned number keeps the old repeat count.
    if (std::sscanf(ToBytes(repeatEdit_->text()).c_str(), "%u", &repeat) == 1)
        command_.repeat = repeat;
    // Returning without QDialog::accept keeps the dialog open. The tokens, name and repeat written
    // above stay in the working copy.
    if (mode_ == kCommandMode && command_.count == 0) {
        ShowMessage("%s", "Enter command data!");
        return;
    }
    if (mode_ == kCommandMode) {
        command_.checksum = kChecksumKinds[checksumBox_->currentIndex()];
        // The old wait is dropped first, so an unticked box leaves the command with no wait.
        command_.wait.reset();
        if (waitBox_->isChecked()) {
            std::optional<ByteString> pattern
                = ParseByteString(ToBytes(patternEdit_->text()), patternHexBox_->isChecked());
            if (!pattern) {
                ShowMessage("%s", "Enter the reply to wait for!");
                return;
            }
            unsigned timeout = kDefaultWaitMs;
            // A time-out that does not read keeps 1000 ms, and any value is then capped at
            // kLongestPause.
            std::sscanf(ToBytes(timeoutEdit_->text()).c_str(), "%u", &timeout);
            timeout = std::min(timeout, static_cast<unsigned>(kLongestPause));
            command_.wait = ReplyWait {std::move(*pattern), timeout,
                onTimeoutBox_->currentIndex() == 0 ? TimeoutAction::Stop : TimeoutAction::GoOn};
        }
    }
    QDialog::accept();
}
