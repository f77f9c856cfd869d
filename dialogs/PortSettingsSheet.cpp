/*
 * Provides the two pages of the "COM Settings" sheet and the sheet that holds them. Each page
 * reads the port's current values when it is built, puts them on its widgets the first time it is
 * shown, and on Apply reads the widgets back and writes them to the port. The sheet checks the
 * event character when the user leaves the events tab and again on OK. It then applies only the
 * pages that have been shown, the settings page first, and stays open when either one fails.
 * EffectiveRateText computes what the disabled "Real" field shows from the divisor arithmetic.
 */
#include "dialogs/PortSettingsSheet.h"

#include "controls/MessageBox.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/NumberFields.h"
#include "resources/Ids.h"
#include "serial/ComPort.h"
#include "serial/platform/LineSettingsCheck.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The rates of the fixed baud radios, by index; index 9 is "Define".
constexpr int32_t kBaudRates[] = {600, 1200, 2400, 9600, 14400, 19200, 38400, 57600, 115200};
// 9 is one past the last entry of kBaudRates, so the Define radio has no fixed rate.
constexpr int kDefineIndex = 9;
// Port values written by each radio index. The handshaking radios stand Off, Software,
// Hardware while the port numbers them 0 off, 1 hardware, 2 software.
constexpr int32_t kDataBits[] = {5, 6, 7, 8};
// The entry order matches the radio order None, Odd, Even, Mark, Space.
constexpr int32_t kParities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
constexpr int32_t kStopBits[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
// For example, a port mode of 1 is found at index 2, which is the Hardware radio.
constexpr int32_t kHandshakingModes[] = {0, 2, 1};

// The index whose value is value; fallback for a value not in the list.
template <std::size_t N> int IndexOfValue(const int32_t (&values)[N], int32_t value, int fallback)
{
    // The first match wins; IndexOfValue(kBaudRates, 19200, 9) is 5, and a rate of 250000 gives
    // the fallback 9, so the Define radio is checked.
    const auto* found = std::find(std::begin(values), std::end(values), value);
    return found == std::end(values) ? fallback : static_cast<int>(found - std::begin(values));
}

// The rate of a fixed baud radio; any other index gives 9600.
int32_t BaudRateForIndex(int index)
{
    return index >= 0 && index < kDefineIndex ? kBaudRates[index] : 9600;
}

// The port value of a radio index; an index outside the list (no radio checked) gives the
// first value.
template <std::size_t N> int32_t ValueForIndex(const int32_t (&values)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? values[index] : values[0];
}

// Base clock of the divisor computation of the "Real" field.
constexpr int32_t kBaseRate = 115200;
// The event character is one byte, so the field accepts only values up to 255.
constexpr uint32_t kMaxEventChar = 255;
// Longest "Define" text that is read.
constexpr int kDefineTextLength = 255;

// Ties each event checkbox to its id, its text and the mask bit it sets; events_[i] corresponds to
// kEventSpecs[i], so the array and the table must have the same count (9).
struct EventSpec
{
    int id;
    const char* text;
    uint32_t bit;
};

constexpr EventSpec kEventSpecs[] = {
    {IDC_EVENT_BREAK, "A break was detected on input", EV_BREAK},
    {IDC_EVENT_CTS, "The CTS signal changed state", EV_CTS},
    {IDC_EVENT_DSR, "The DSR signal changed state", EV_DSR},
    {IDC_EVENT_ERR, "A line-status error occurred", EV_ERR},
    {IDC_EVENT_RING, "A ring indicator was detected", EV_RING},
    {IDC_EVENT_RLSD, "The RLSD signal changed state", EV_RLSD},
    {IDC_EVENT_RXCHAR, "Data is received on input", EV_RXCHAR},
    {IDC_EVENT_RXFLAG, "Event character was received on input", EV_RXFLAG},
    {IDC_EVENT_TXEMPTY, "Last character on output was sent", EV_TXEMPTY},
};

} // namespace

QString EffectiveRateText(int32_t rate)
{
    if (rate <= 0)
        return QString();
    if (rate > kBaseRate)
        return QString::number(rate);
    // Integer division rounds the divisor down, so the shown rate is never below the requested
    // one: 14400 gives divisor 8 and shows 14400; 50000 gives 2 and shows 57600; 100000 gives 1
    // and shows 115200.
    const int32_t divisor = kBaseRate / rate;
    return QString::number(kBaseRate / divisor);
}

// Unknown port values fall back to the Define radio for the rate, 8 data bits, no parity, one stop
// bit and the Hardware handshaking radio.
PortSettingsPage::PortSettingsPage(CComPort& port, QWidget* parent)
    : QWidget(parent)
    , port_(port)
    , baudIndex_(IndexOfValue(kBaudRates, port.GetBaudRate(), kDefineIndex))
    , dataBitsIndex_(IndexOfValue(kDataBits, port.GetDataBits(), 3))
    , parityIndex_(IndexOfValue(kParities, port.GetParity(), 0))
    , stopBitsIndex_(IndexOfValue(kStopBits, port.GetStopBits(), 0))
    , handshakingIndex_(IndexOfValue(kHandshakingModes, port.GetHandshaking(), 2))
{
    setObjectName(ObjectName(IDD_PORT_SETTINGS));
    setWindowTitle(QStringLiteral("Settings"));
    SetDialogSize(this, 190, 223);

    auto* baudBox = AddControl<QGroupBox>(this, this, {IDC_BAUD_GROUP, "&Baudrate", 7, 7, 176, 72});
    // The first nine radios are listed in the order of kBaudRates, and their positions in this
    // list are the indices the page stores.
    AddRadios(baud_, baudBox, this,
        {
            {IDC_BAUD_600, "600", 15, 20, 28, 10},
            {IDC_BAUD_1200, "1200", 15, 30, 40, 10},
            {IDC_BAUD_2400, "2400", 15, 40, 40, 10},
            {IDC_BAUD_9600, "9600", 73, 20, 32, 10},
            {IDC_BAUD_14400, "14400", 73, 30, 40, 10},
            {IDC_BAUD_19200, "19200", 73, 40, 40, 10},
            {IDC_BAUD_38400, "38400", 135, 20, 36, 10},
            {IDC_BAUD_57600, "57600", 135, 30, 40, 10},
            {IDC_BAUD_115200, "115200", 135, 40, 40, 10},
            {IDC_BAUD_DEFINE, "Define", 15, 54, 37, 10},
        });
    defineEdit_ = AddControl<QLineEdit>(baudBox, this, {IDC_BAUD_DEFINE_EDIT, "", 60, 53, 45, 12});

    auto* dataBox
        = AddControl<QGroupBox>(this, this, {IDC_DATABITS_GROUP, "&Databits", 7, 93, 55, 70});
    AddRadios(dataBits_, dataBox, this,
        {
            {IDC_DATABITS_5, "5 bits", 15, 106, 40, 10},
            {IDC_DATABITS_6, "6 bits", 15, 116, 40, 10},
            {IDC_DATABITS_7, "7 bits", 15, 126, 40, 10},
            {IDC_DATABITS_8, "8 bits", 15, 136, 33, 10},
        });

    auto* parityBox
        = AddControl<QGroupBox>(this, this, {IDC_PARITY_GROUP, "&Parity", 67, 93, 55, 70});
    AddRadios(parity_, parityBox, this,
        {
            {IDC_PARITY_NONE, "None", 75, 106, 33, 10},
            {IDC_PARITY_ODD, "Odd", 75, 116, 40, 10},
            {IDC_PARITY_EVEN, "Even", 75, 126, 40, 10},
            {IDC_PARITY_MARK, "Mark", 75, 136, 40, 10},
            {IDC_PARITY_SPACE, "Space", 75, 146, 40, 10},
        });

    auto* stopBox
        = AddControl<QGroupBox>(this, this, {IDC_STOPBITS_GROUP, "&Stopbits", 128, 93, 55, 70});
    AddRadios(stopBits_, stopBox, this,
        {
            {IDC_STOPBITS_1, "1 bit", 135, 106, 29, 10},
            {IDC_STOPBITS_15, "1.5 bit", 135, 116, 40, 10},
            {IDC_STOPBITS_2, "2 bits", 135, 126, 40, 10},
        });

    auto* handshakeBox
        = AddControl<QGroupBox>(this, this, {IDC_HANDSHAKE_GROUP, "&Handshaking", 7, 166, 176, 50});
    AddRadios(handshaking_, handshakeBox, this,
        {
            {IDC_HANDSHAKE_OFF, "Off", 15, 178, 100, 10},
            {IDC_HANDSHAKE_SOFTWARE, "Software (XON/XOFF)", 15, 188, 100, 10},
            {IDC_HANDSHAKE_HARDWARE, "Hardware (RTS/CTS)", 15, 198, 100, 10},
        });

    // Display only; it is filled once when the page is first shown and is not updated when another
    // radio is clicked.
    realEdit_ = AddControl<QLineEdit>(baudBox, this, {IDC_BAUD_REAL, "", 136, 53, 37, 12});
    realEdit_->setEnabled(false);
    AddControl<QLabel>(baudBox, this, {0, "Real", 111, 54, 16, 8});

    connect(&baud_, &QButtonGroup::idClicked, this, &PortSettingsPage::OnBaudClicked);
}

void PortSettingsPage::showEvent(QShowEvent* event)
{
    if (!opened_) {
        opened_ = true;
        CheckRadio(baud_, baudIndex_);
        CheckRadio(dataBits_, dataBitsIndex_);
        CheckRadio(parity_, parityIndex_);
        CheckRadio(stopBits_, stopBitsIndex_);
        CheckRadio(handshaking_, handshakingIndex_);
        const int32_t rate = port_.GetBaudRate();
        // The edit always receives the port's current rate but can be edited only under Define; a
        // port at 250000 shows Define checked, "250000" in the edit and "250000" in Real.
        defineEdit_->setEnabled(baudIndex_ == kDefineIndex);
        defineEdit_->setText(QString::number(rate));
        realEdit_->setText(EffectiveRateText(rate));
    }
    QWidget::showEvent(event);
}

void PortSettingsPage::OnBaudClicked()
{
    const int index = baud_.checkedId();
    // Clicking 38400, for example, puts "38400" into the edit, so choosing Define afterwards
    // starts from 38400.
    defineEdit_->setEnabled(index == kDefineIndex);
    // "Define" starts from the last rate shown.
    if (index != kDefineIndex)
        defineEdit_->setText(QString::number(BaudRateForIndex(index)));
}

bool PortSettingsPage::Apply()
{
    // The checked ids are stored as the page indices; with no radio checked, ValueForIndex and
    // BaudRateForIndex fall back to their defaults.
    baudIndex_ = baud_.checkedId();
    dataBitsIndex_ = dataBits_.checkedId();
    parityIndex_ = parity_.checkedId();
    stopBitsIndex_ = stopBits_.checkedId();
    handshakingIndex_ = handshaking_.checkedId();

    // A negative "Define" number reaches the port as the unsigned value it stands for, which
    // the port refuses like any rate it cannot set.
    const uint32_t rate = baudIndex_ == kDefineIndex
        ? static_cast<uint32_t>(AtoiText(defineEdit_->text().left(kDefineTextLength)))
        : static_cast<uint32_t>(BaudRateForIndex(baudIndex_));
    const auto dataBits = static_cast<uint8_t>(ValueForIndex(kDataBits, dataBitsIndex_));
    const auto parity = static_cast<uint8_t>(ValueForIndex(kParities, parityIndex_));
    const auto stopBits = static_cast<uint8_t>(ValueForIndex(kStopBits, stopBitsIndex_));
    // A nonzero answer is a refusal. LineSettingsRefusal names the offending setting where it can;
    // otherwise the message reads, for example, "Port settings refused: the device does not accept
    // the baud rate 250000."
    if (port_.SetLineParameters(rate, dataBits, parity, stopBits) != 0) {
        // The sheet stays open; the user is told which setting to change.
        std::string reason = LineSettingsRefusal(rate, dataBits, parity, stopBits);
        if (reason.empty())
            reason = "the device does not accept the baud rate " + std::to_string(rate);
        ShowMessage("Port settings refused: %s.", reason.c_str());
        return false;
    }
    // Handshaking is written only after the line parameters are accepted; if the handshaking is
    // then refused, the line parameters have already been written.
    const int32_t mode = ValueForIndex(kHandshakingModes, handshakingIndex_);
    if (port_.SetHandshaking(mode) != 0) {
        ShowMessage("Port settings refused: the device does not accept this handshaking.");
        return false;
    }
    return true;
}

PortEventsPage::PortEventsPage(CComPort& port, QWidget* parent)
    : QWidget(parent)
    , port_(port)
    , mask_(port.GetEventMask())
    , eventChar_(port.GetEventChar())
{
    setObjectName(ObjectName(IDD_PORT_EVENTS));
    setWindowTitle(QStringLiteral("Events"));
    SetDialogSize(this, 190, 205);

    auto* typesBox = AddControl<QGroupBox>(
        this, this, {IDC_EVENT_TYPES_GROUP, "Event &types", 7, 7, 176, 110});
    // Checkboxes are stacked 10 units apart from y = 20 in table order; the RXFLAG box is kept so
    // that it can switch the character group on and off.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const EventSpec& spec = kEventSpecs[i];
        events_[i] = AddControl<QCheckBox>(
            typesBox, this, {spec.id, spec.text, 15, 20 + 10 * static_cast<int>(i), 150, 10});
        if (spec.id == IDC_EVENT_RXFLAG)
            rxFlag_ = events_[i];
    }

    charGroup_ = AddControl<QGroupBox>(
        this, this, {IDC_EVENT_CHAR_GROUP, "Event &character", 7, 122, 176, 33});
    charLabel_ = AddControl<QLabel>(
        charGroup_, this, {IDC_EVENT_CHAR_LABEL, "Decimal representation (0-255)", 15, 135, 97, 8});
    charEdit_ = AddControl<QLineEdit>(charGroup_, this, {IDC_EVENT_CHAR, "", 125, 133, 50, 14});
    // Only digits can be typed, including none at all; the 0..255 range is checked later through
    // UnsignedFieldValue.
    charEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), charEdit_));

    // clicked comes only from the user, so showEvent sets the initial enabled state itself by
    // calling EnableEventChar.
    connect(rxFlag_, &QCheckBox::clicked, this, &PortEventsPage::EnableEventChar);
}

void PortEventsPage::showEvent(QShowEvent* event)
{
    if (!opened_) {
        opened_ = true;
        for (std::size_t i = 0; i < events_.size(); ++i)
            events_[i]->setChecked((mask_ & kEventSpecs[i].bit) != 0);
        charEdit_->setText(QString::number(eventChar_));
        EnableEventChar();
    }
    QWidget::showEvent(event);
}

void PortEventsPage::EnableEventChar()
{
    const bool enabled = rxFlag_->isChecked();
    charGroup_->setEnabled(enabled);
    charLabel_->setEnabled(enabled);
    charEdit_->setEnabled(enabled);
}

bool PortEventsPage::HasValidEventChar() const
{
    // The quiet check: no message and no focus change. An empty field fails because at least one
    // digit is required.
    return UnsignedFieldValue(charEdit_, kMaxEventChar).has_value();
}

bool PortEventsPage::Validate()
{
    const std::optional<uint32_t> value
        = ReadUnsignedField(charEdit_, kMaxEventChar, kByteIntegerMessage);
    if (!value)
        return false;
    // The value is at most kMaxEventChar, so the narrowing cast loses nothing.
    eventChar_ = static_cast<uint8_t>(*value);
    return true;
}

bool PortEventsPage::Apply()
{
    if (!Validate())
        return false;
    // The mask is rebuilt from the checkboxes alone, so any bit of the original mask that has no
    // checkbox is cleared.
    mask_ = 0;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i]->isChecked())
            mask_ |= kEventSpecs[i].bit;
    }
    // The && stops after a refused mask, so the event character is written only when the mask was
    // accepted. The character is also validated when RXFLAG is unchecked and its field is
    // disabled.
    return port_.SetEventMask(mask_) == 0 && port_.SetEventChar(eventChar_, false) == 0;
}

// The pages are created without a parent; addTab gives them the tab widget as parent.
PortSettingsSheet::PortSettingsSheet(CComPort& port, QWidget* parent, const QString& note)
    : QDialog(parent)
    , tabs_(new QTabWidget(this))
    , settings_(new PortSettingsPage(port))
    , events_(new PortEventsPage(port))
{
    setWindowTitle(QStringLiteral("COM Settings"));
    tabs_->addTab(settings_, settings_->windowTitle());
    tabs_->addTab(events_, events_->windowTitle());
    connect(tabs_, &QTabWidget::currentChanged, this, &PortSettingsSheet::OnPageChanged);

    // The sheet's own buttons, laid out under the pages.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddDialogButton(this, {IDOK, "OK", 0, 0, 50, 14}));
    buttons->addWidget(AddDialogButton(this, {IDCANCEL, "Cancel", 0, 0, 50, 14}));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    if (!note.isEmpty()) {
        auto* line = new QLabel(note, this);
        line->setObjectName(ObjectName(IDC_SETTINGS_NOTE));
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    layout->addLayout(buttons);
    // The sheet takes the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PortSettingsSheet::OnPageChanged(int index)
{
    // Leaving the events page checks its event character; a bad one keeps the page.
    const int left = std::exchange(currentPage_, index);
    if (tabs_->widget(left) == events_ && !events_->HasValidEventChar()) {
        // Back on the page first, so that the refused field keeps the focus and selection.
        tabs_->setCurrentIndex(left);
        events_->Validate();
    }
}

void PortSettingsSheet::accept()
{
    // The events page is validated here only when it is the current tab; a page that was left has
    // already passed the check in OnPageChanged.
    if (tabs_->currentWidget() == events_ && !events_->Validate())
        return;
    // Pages that were never shown write nothing. If the events page is refused after the settings
    // page succeeded, the settings already written stay on the port.
    if (settings_->IsOpened() && !settings_->Apply())
        return;
    if (events_->IsOpened() && !events_->Apply())
        return;
    QDialog::accept();
}
