/*
 * Builds the COM port chooser: twenty radio buttons in two columns, each with a greyed label
 * beside it that names the port's device. The first time the dialog is shown it checks the
 * preselected button and labels every port. LabelPorts probes each local port, either through the
 * injected probe or through one CComPort sharing a single holder search. For a network path it
 * starts an asynchronous probe whose late answer is dropped once a newer labelling round has
 * begun. ShowPort writes the result suffix on the button and an elided summary on the label.
 * accept turns the checked index into the "COM<n>" name that SelectedPort returns.
 */
#include "dialogs/PortSelectDialog.h"

#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"
#include "serial/ComPort.h"
#include "serial/DeviceMap.h"
#include "serial/PortSurvey.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/PortHolder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

constexpr int kPortCount = 20;

// Dialog units: the device texts widen the template's two columns of buttons.
constexpr int kDialogWidth = 440;
constexpr int kColumnWidth = 213; // a button and its device text
constexpr int kButtonWidth = 62; // "COM20 (used)"
// 213 - 62 - 6 = 145 units; the label starts 2 units right of its button, so it ends 4 units short
// of the next column.
constexpr int kDeviceTextWidth = kColumnWidth - kButtonWidth - 6;

// The template lines of the twenty buttons, two columns of ten, the last two of each column set
// slightly apart; texts receives the texts that the lines point to.
std::vector<ControlSpec> PortButtonSpecs(std::vector<std::string>& texts)
{
    // Rows are 10 units apart, except that the last two rows sit one unit lower.
    static constexpr int kRowY[] = {20, 30, 40, 50, 60, 70, 80, 90, 101, 111};
    texts.clear();
    // Twenty pushes into a reserve of twenty never reallocate, so each c_str() stays valid; the
    // caller must keep texts alive as long as the specs are used.
    texts.reserve(kPortCount); // no reallocation: the lines keep pointing at their texts
    std::vector<ControlSpec> specs;
    for (int n = 1; n <= kPortCount; ++n) {
        // Access keys for COM1 to COM10 only, as the template has them.
        const std::string number = std::to_string(n);
        // For example, n = 3 gives "COM &3", n = 10 gives "COM 1&0" and n = 12 gives "COM 12".
        texts.push_back(n < 10 ? "COM &" + number : n == 10 ? "COM 1&0" : "COM " + number);
        // Ids run from IDC_PORT_COM1 in port order; COM11 to COM20 move one column width right and
        // reuse the rows of COM1 to COM10.
        specs.push_back({IDC_PORT_COM1 + n - 1, texts.back().c_str(),
            n <= 10 ? 15 : 15 + kColumnWidth, kRowY[(n - 1) % 10], kButtonWidth, 10});
    }
    return specs;
}

// Missing gets no suffix; OtherFailure and any value outside the four cases fall through to " ?".
const char* ProbeSuffix(ProbeResult result)
{
    switch (result) {
    case ProbeResult::Free:
        return " +";
    case ProbeResult::InUse:
        return " (used)";
    case ProbeResult::Missing:
        return "";
    case ProbeResult::OtherFailure:
        break;
    }
    return " ?";
}

} // namespace

// An empty ProbeFunction makes LabelPorts probe through a CComPort of its own.
PortSelectDialog::PortSelectDialog(const std::string& currentPort, QWidget* parent)
    : PortSelectDialog(currentPort, parent, ProbeFunction())
{ }

PortSelectDialog::PortSelectDialog(const std::string& currentPort, QWidget* parent,
    ProbeFunction probe, NetworkProbes::ProbeFunction networkProbe)
    : QDialog(parent)
    , probe_(std::move(probe))
    , networkProbes_(new NetworkProbes(this, std::move(networkProbe)))
    , selectedIndex_(PreselectionFor(currentPort))
{
    setObjectName(ObjectName(IDD_PORT_SELECT));
    setWindowTitle(QStringLiteral("COM port selection"));
    SetDialogSize(this, kDialogWidth, 155);

    auto* box = AddControl<QGroupBox>(this, this, {0, "COM port", 7, 7, kDialogWidth - 14, 121});
    std::vector<std::string> texts;
    const std::vector<ControlSpec> specs = PortButtonSpecs(texts);
    // The labels are made in the same order as the buttons, so devices_[n - 1] belongs to the
    // button of COMn; each label's id is offset from IDC_PORT_DEVICE1 as far as its button's id is
    // from IDC_PORT_COM1.
    AddRadios(ports_, box, this, specs);
    for (const ControlSpec& spec : specs) {
        auto* device = AddControl<QLabel>(box, this,
            {IDC_PORT_DEVICE1 + spec.id - IDC_PORT_COM1, "", spec.x + kButtonWidth + 2, spec.y,
                kDeviceTextWidth, spec.height});
        device->setEnabled(false); // drawn in the quieter disabled colour
        devices_.push_back(device);
    }

    devicesButton_
        = AddControl<QPushButton>(this, this, {IDC_PORT_DEVICES, "&Devices...", 7, 134, 60, 14});
    // Keeps the button from becoming the Enter button when it has the focus.
    devicesButton_->setAutoDefault(false);
    devicesButton_->setEnabled(false);
    connect(devicesButton_, &QPushButton::clicked, this, [this] {
        // The ports are labelled again afterwards in a new round, so network answers still pending
        // from the earlier round are ignored.
        devicesCommand_(this);
        LabelPorts();
    });
    AddDialogButton(this, {IDOK, "OK", (kDialogWidth - 50) / 2, 134, 50, 14});
}

void PortSelectDialog::SetDevicesCommand(DevicesFunction command)
{
    devicesCommand_ = std::move(command);
    devicesButton_->setEnabled(static_cast<bool>(devicesCommand_));
}

int PortSelectDialog::PreselectionFor(const std::string& portName)
{
    // The first three characters are skipped whatever they are: "COM7" gives 6; "COM25" gives 24,
    // which is out of range, so 0; "COM" and "COMx" give -1, so 0.
    const int index = portName.size() > 3 ? std::atoi(portName.c_str() + 3) - 1 : -1;
    return index >= 0 && index < kPortCount ? index : 0;
}

void PortSelectDialog::showEvent(QShowEvent* event)
{
    // The labels are made once, before the dialog first becomes visible.
    if (!labelled_) {
        labelled_ = true;
        // The check comes before the labels, because ShowPort gives the preselected button no
        // suffix.
        CheckRadio(ports_, selectedIndex_);
        LabelPorts();
    }
    QDialog::showEvent(event);
}

void PortSelectDialog::LabelPorts()
{
    ++labelRound_;
    // One search for every port: /proc is read once for the twenty, not once per port.
    HolderSearch holders(CurrentSystemRoots());
    CComPort prober;
    // prober and holders are locals captured by reference, which is why this probe is used only
    // inside this call.
    const ProbeFunction probe = probe_ ? probe_ : [&prober, &holders](const std::string& name) {
        return prober.Probe(name, holders);
    };
    const std::vector<std::string> devices = PortDevices();
    for (int n = 1; n <= kPortCount; ++n) {
        // Ports beyond the end of the device list get an empty device.
        const std::string device = n <= static_cast<int>(devices.size()) ? devices[n - 1] : "";
        if (IsNetworkPath(device)) {
            // Shown at once as Missing, with a survey that has no code yet; the asynchronous
            // answer replaces it.
            ShowPort(n, ProbeResult::Missing, SurveyNetworkPort(device, std::nullopt));
            networkProbes_->Start(device, [this, n, device, round = labelRound_](uint32_t code) {
                // For example, if Devices... started round 2 before a round-1 answer came, that
                // answer is discarded here.
                if (round == labelRound_)
                    ShowPort(n, ProbeResultOf(code), SurveyNetworkPort(device, code));
            });
            continue;
        }
        // Local ports are probed by their "COM<n>" name, not by their device path.
        const ProbeResult result = probe("COM" + std::to_string(n));
        ShowPort(n, result, SurveyPort(device, result, holders));
    }
}

void PortSelectDialog::ShowPort(int n, ProbeResult result, const PortSurvey& survey)
{
    QAbstractButton* button = ports_.button(n - 1);
    const char* suffix = n == selectedIndex_ + 1 ? "" : ProbeSuffix(result);
    button->setText(QStringLiteral("COM%1").arg(n) + QLatin1String(suffix));
    const QString summary = QString::fromStdString(PortSummary(survey));
    QLabel* label = devices_[static_cast<size_t>(n - 1)];
    // Long summaries are cut in the middle to fit the label's width; the tooltips keep the full
    // text.
    label->setText(label->fontMetrics().elidedText(summary, Qt::ElideMiddle, label->width()));
    const QString tip = survey.device.empty() ? QStringLiteral("No device") : summary;
    button->setToolTip(tip);
    label->setToolTip(tip);
}

void PortSelectDialog::accept()
{
    // The checked id is used as the zero-based index, so COM1's button gives the name "COM1".
    selectedIndex_ = ports_.checkedId();
    chosenName_ = "COM" + std::to_string(selectedIndex_ + 1);
    QDialog::accept();
}
