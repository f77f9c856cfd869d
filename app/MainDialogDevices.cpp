// The main window's port session as the user sees it: the port's controls after each change, the
// status lines of a device that goes and comes back, the open failure's message, and the device
// map dialog.
#include "app/MainDialog.h"

#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "dialogs/DeviceMapDialog.h"
#include "serial/DeviceMap.h"
#include "serial/OpenFailureReason.h"
#include "serial/platform/NetworkAddress.h"
#include "session/TransmitEngine.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <QCheckBox>
#include <QLabel>

void MainDialog::ConnectSession()
{
    connect(&session_, &PortSession::Changed, this, &MainDialog::ShowPortState);
    connect(&session_, &PortSession::OpenFailed, this, [this](uint32_t error) {
        ShowMessageWithDetails(
            QString::fromLocal8Bit(("Error open " + session_.Name() + " !").c_str()),
            OpenFailureDetails(error));
    });
    connect(&session_, &PortSession::DeviceGone, this, [this](const std::string& device) {
        // What the port read before its device went is shown and captured before the loss.
        receive_->Drain();
        const std::string line = session_.Name() + ": device " + device + " is gone"
            + (options_.reconnect ? "; Ravelin opens it again when it is back\n" : "\n");
        display_->AppendStatus(line.c_str());
    });
    connect(&session_, &PortSession::DeviceBack, this, [this](const std::string& device) {
        display_->AppendStatus((session_.Name() + ": device " + device + " is back\n").c_str());
    });
    connect(&session_, &PortSession::DeviceNotReopened, this,
        [this](const std::string& device, const std::string& reason) {
            const std::string line = session_.Name() + ": device " + device
                + " is back but cannot be opened: " + reason + "\n";
            display_->AppendStatus(line.c_str());
        });
}

void MainDialog::ShowPortState()
{
    // A port that is not open under its name (lost, or its new device failed) shows "-".
    const std::string& name = session_.Name();
    controls_.comLabel->setText(
        QString::fromLocal8Bit(session_.IsOpen() || name.empty() ? name.c_str() : "-"));
    ShowBaudRate();
    // The handshake drives RTS and CTS: the user does not.
    const bool userDriven = session_.Handshaking() != 1;
    controls_.rtsBox->setEnabled(userDriven);
    const ModemLines& lines = session_.Lines();
    controls_.dtrBox->setChecked(lines.dtr);
    controls_.rtsBox->setChecked(lines.rts);
    // Over raw TCP nothing tells the inputs: each shows the undecided mark, greyed.
    const bool known = !IsRawTcpPort();
    const std::pair<QCheckBox*, bool> inputs[] = {{controls_.ctsBox, lines.cts},
        {controls_.dsrBox, lines.dsr}, {controls_.cdBox, lines.cd}, {controls_.riBox, lines.ri}};
    for (const auto& [box, on] : inputs) {
        box->setTristate(!known);
        box->setCheckState(known ? (on ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked);
        box->setEnabled(known);
        box->setToolTip(known ? QString() : QStringLiteral("Not known over raw TCP"));
    }
    controls_.ctsBox->setEnabled(known && userDriven);
}

void MainDialog::OnDevices(QWidget* parent)
{
    DeviceMapDialog dialog(parent, folders_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string before = session_.MappedDevice();
    LoadPortEntries(dialog.Entries());
    SaveAllSettings();
    session_.FollowMap(before);
}

QString MainDialog::OpenFailureDetails(uint32_t error) const
{
    // A COM name is told by the device the map gives it; a path stands for itself.
    const std::string& name = session_.Name();
    const std::string device = SessionDevice();
    const std::string path = DevicePathForPort(name);
    std::string reason;
    if (device.empty())
        reason = name + " names no device.";
    else
        reason = "Device " + device + ": " + OpenFailureReason(path, error, CurrentSystemRoots())
            + ".";
    return QString::fromLocal8Bit(reason.c_str()) + QStringLiteral("\n\n")
        + OpenFailureAdvice(error, path);
}

std::string MainDialog::SessionDevice() const
{
    const std::string& name = session_.Name();
    return PortNumber(name) ? session_.MappedDevice() : name;
}

bool MainDialog::IsRawTcpPort() const
{
    const std::optional<NetworkAddress> address = ParseNetworkAddress(SessionDevice());
    return address && address->protocol == NetworkAddress::Protocol::RawTcp;
}

void MainDialog::OnBreak()
{
    // A raw TCP stream has no way to tell the far end of a break: the server would not know.
    if (IsRawTcpPort()) {
        ShowMessage(
            "Break cannot be sent over a raw TCP connection (%s).", SessionDevice().c_str());
        return;
    }
    transmit_->SendBreak();
}
