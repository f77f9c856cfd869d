/*
 * Builds the View Options form and maps TerminalOptions onto it: the four display switches through
 * IsSwitchOn, the two flag options directly, and the timing mode as the combo box index. accept
 * writes them back in the same shapes, so OK turns a stored switch value of 2 into 1, while Cancel
 * leaves every value as it was.
 */
#include "dialogs/ViewOptionsDialog.h"

#include "dialogs/DialogLayout.h"
#include "settings/TerminalOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

// A stored switch shows checked for 1 and for 2 (the settings file's "on" of the command
// numbers); anything else shows clear.
bool IsSwitchOn(int32_t value)
{
    // For example, 2 shows checked, while 0 and 3 show clear.
    return value == 1 || value == 2;
}

} // namespace

ViewOptionsDialog::ViewOptionsDialog(TerminalOptions& options, QWidget* parent)
    : QDialog(parent)
    , options_(options)
{
    setObjectName(ObjectName(IDD_VIEW_OPTIONS));
    setWindowTitle(QStringLiteral("View Options"));
    SetDialogSize(this, 186, 154);

    commandData_ = AddControl<QCheckBox>(
        this, this, {IDC_VIEW_COMMAND_DATA, "Commands data", 15, 18, 99, 10});
    commandNumbers_ = AddControl<QCheckBox>(
        this, this, {IDC_VIEW_COMMAND_NUMBERS, "Commands numbers", 15, 33, 99, 10});
    rxTx_
        = AddControl<QCheckBox>(this, this, {IDC_VIEW_RXTX, "Display \"Rx/Tx\"", 15, 53, 100, 10});
    txData_
        = AddControl<QCheckBox>(this, this, {IDC_VIEW_TX_DATA, "Display Tx Data", 15, 68, 99, 10});
    colorMode_
        = AddControl<QCheckBox>(this, this, {IDC_VIEW_COLOR_MODE, "Color Mode", 15, 83, 99, 10});
    AddControl<QLabel>(this, this, {0, "Measure delays", 17, 102, 58, 8});
    // The template's height is that of the open list; the closed box keeps its own height.
    measureDelays_ = new QComboBox(this);
    measureDelays_->setObjectName(ObjectName(IDC_MEASURE_DELAYS));
    PlaceControl(measureDelays_, this, 78, 100, 48, 12);
    measureDelays_->addItems({QStringLiteral("Off"), QStringLiteral("Relative"),
        QStringLiteral("Absolute"), QStringLiteral("From Tx")});
    utf8Text_
        = AddControl<QCheckBox>(this, this, {IDC_VIEW_UTF8_TEXT, "UTF-8 text", 15, 118, 99, 10});
    AddDialogButton(this, {IDOK, "OK", 39, 133, 50, 14});
    AddDialogButton(this, {IDCANCEL, "Cancel", 97, 133, 50, 14});

    commandData_->setChecked(IsSwitchOn(options.showCommandData));
    commandNumbers_->setChecked(IsSwitchOn(options.showCommandNumbers));
    rxTx_->setChecked(IsSwitchOn(options.showRxTx));
    txData_->setChecked(IsSwitchOn(options.showTxData));
    // The enum's value is used as the index, so the items added above must stay in the modes'
    // order.
    measureDelays_->setCurrentIndex(static_cast<int>(options.measureDelays));
    // colorMode and utf8Text are plain flags and take the check state as is, without the 1-or-2
    // rule.
    colorMode_->setChecked(options.colorMode);
    utf8Text_->setChecked(options.utf8Text);
}

void ViewOptionsDialog::accept()
{
    TerminalOptions& options = options_;
    // A checked box always stores 1, never 2.
    options.showCommandData = commandData_->isChecked() ? 1 : 0;
    options.showCommandNumbers = commandNumbers_->isChecked() ? 1 : 0;
    options.showRxTx = rxTx_->isChecked() ? 1 : 0;
    options.showTxData = txData_->isChecked() ? 1 : 0;
    // The list's items are the modes in their order.
    options.measureDelays = static_cast<MeasureDelays>(std::max(0, measureDelays_->currentIndex()));
    options.colorMode = colorMode_->isChecked();
    options.utf8Text = utf8Text_->isChecked();
    QDialog::accept();
}
