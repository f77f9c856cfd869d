// The main window's watch over its port's device: a device that goes away while its port is
// open is reported and, while Options > Reconnect is checked, opened again when it comes back.
#include "app/MainDialog.h"

#include "controls/DataDisplay.h"
#include "controls/Help.h"
#include "dialogs/DeviceMapDialog.h"
#include "serial/DeviceCheck.h"
#include "serial/DeviceDescription.h"
#include "serial/DeviceMap.h"
#include "serial/DeviceWatcher.h"
#include "serial/OpenFailureReason.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <QTimer>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

void MainDialog::RememberOpenedDevice(
    const std::string& device, const std::string& byId, uint64_t link)
{
    openedDevice_ = device;
    openedById_ = byId;
    // The kind as the open found it: a look at the path now may find the node gone, or another
    // program's pty in its place, when the far end closed right after the open.
    const std::optional<DeviceCheck> opened = port_.OpenedDevice();
    openedPseudoTerminal_ = opened && opened->kind == DeviceKind::PseudoTerminal;
    openedLink_ = link;
    if (deviceWatcher_)
        deviceWatcher_->WatchFolder(FolderOf(openedDevice_));
}

void MainDialog::WatchMappedFolders()
{
    for (const auto& entry : PortEntries()) {
        if (!entry.second.empty() && entry.second[0] == '/')
            deviceWatcher_->WatchFolder(FolderOf(entry.second));
    }
    if (!openedDevice_.empty())
        deviceWatcher_->WatchFolder(FolderOf(openedDevice_));
}

void MainDialog::CheckPortGone(bool lookAtNode)
{
    if (!port_.IsOpen())
        return;
    if (!port_.IsDeviceGone()
        && !(lookAtNode && port_.Probe(openedDevice_) == ProbeResult::Missing))
        return;
    // What arrived before the device went is still in the port's queue: it is shown and
    // captured first, also when a reception is under way in visits.
    receive_->Drain();
    LostPort lost;
    lost.device = openedDevice_;
    lost.byId = openedById_;
    lost.pseudoTerminal = openedPseudoTerminal_;
    lost.link = openedLink_;
    if (std::optional<PortState> state = port_.SavedState())
        lost.state = *state;
    port_.Close();
    ShowPortName("-");
    const std::string line = portName_ + ": device " + lost.device + " is gone"
        + (options_.reconnect ? "; Ravelin opens it again when it is back\n" : "\n");
    display_->AppendStatus(line.c_str());
    lost_ = std::move(lost);
    if (options_.reconnect)
        reconnectTimer_->start();
}

void MainDialog::TryReconnect()
{
    if (!lost_ || !options_.reconnect || destroyed_ || port_.IsOpen())
        return;
    // A USB adapter is known by its stable name: the same node path may be another adapter.
    const std::string device = lost_->byId.empty() ? lost_->device : lost_->byId;
    // The number of a closed pseudo-terminal is soon another program's: only a link made anew
    // at the mapped path, after the pty it points at, brings a pseudo-terminal back. A link
    // older than its pty is one whose far end went before it was opened.
    const uint64_t link = LinkIdentity(device);
    const bool notBack
        = lost_->pseudoTerminal && (link == 0 || link == lost_->link || PointsAtNewerNode(device));
    if (notBack || port_.Probe(device) == ProbeResult::Missing) {
        lost_->failureShown = false; // still away, or gone again
        return;
    }
    const uint32_t error = OpenDevice(device);
    if (error != 0) {
        if (!lost_->failureShown) {
            const std::string line = portName_ + ": device " + lost_->device
                + " is back but cannot be opened: "
                + OpenFailureReason(device, error, CurrentSystemRoots()) + "\n";
            display_->AppendStatus(line.c_str());
            lost_->failureShown = true;
        }
        return;
    }
    port_.RestoreState(lost_->state);
    const std::string line = portName_ + ": device " + lost_->device + " is back\n";
    lost_.reset();
    reconnectTimer_->stop();
    display_->AppendStatus(line.c_str());
    ShowPortName(portName_);
    ShowBaudRate();
    handshaking_ = port_.GetHandshaking();
    UpdateHandshakeControls();
    RefreshModemLines();
    CheckPortGone();
}

void MainDialog::OnReconnect(bool checked)
{
    options_.reconnect = checked;
    if (!lost_)
        return;
    if (checked) {
        reconnectTimer_->start();
        TryReconnect();
    } else {
        reconnectTimer_->stop();
    }
}

void MainDialog::OnDevices(QWidget* parent)
{
    DeviceMapDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<unsigned> number = PortNumber(portName_);
    const auto deviceOfPort
        = [&number] { return number ? PortDevices()[*number - 1] : std::string(); };
    const std::string before = deviceOfPort();
    LoadPortEntries(dialog.Entries());
    SaveAllSettings();
    if (deviceWatcher_)
        WatchMappedFolders();
    if (!number || deviceOfPort() == before || (!port_.IsOpen() && !lost_))
        return;

    // The port's own entry changed: it is opened on its new device, set as it was.
    std::optional<PortState> state = port_.SavedState();
    if (!state && lost_)
        state = lost_->state;
    lost_.reset();
    reconnectTimer_->stop();
    port_.Close();
    if (OpenPort() == 0) {
        if (state)
            port_.RestoreState(*state);
        ShowPortName(portName_);
    } else {
        ShowPortName("-");
    }
    ShowBaudRate();
    handshaking_ = port_.IsOpen() ? port_.GetHandshaking() : 0;
    UpdateHandshakeControls();
    RefreshModemLines();
    CheckPortGone();
}

QString MainDialog::OpenFailureDetails(uint32_t error) const
{
    // A COM name is told by the device the map gives it; a path stands for itself.
    std::string device = portName_;
    if (const std::optional<unsigned> number = PortNumber(portName_))
        device = PortDevices()[*number - 1];
    std::string reason;
    if (device.empty())
        reason = portName_ + " names no device.";
    else
        reason = "Device " + device + ": "
            + OpenFailureReason(DevicePathForPort(portName_), error, CurrentSystemRoots()) + ".";
    return QString::fromLocal8Bit(reason.c_str()) + QStringLiteral("\n\n")
        + OpenFailureAdvice(error);
}
