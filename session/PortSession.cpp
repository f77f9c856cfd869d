#include "session/PortSession.h"

#include "serial/DeviceDescription.h"
#include "serial/DeviceMap.h"
#include "serial/DeviceWatcher.h"
#include "serial/OpenFailureReason.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/DeviceFactory.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"

#include <QPointer>
#include <QSocketNotifier>

#include <utility>

namespace {

constexpr uint32_t kQueueBytes = 2048;
constexpr uint32_t kModemLineEvents = EV_CTS | EV_DSR | EV_RLSD;
constexpr uint32_t kDefaultBaudRate = 9600;
constexpr int kDefaultDataBits = 8;
// How often a lost port's device is looked at besides the device-change notifications.
constexpr std::chrono::milliseconds kReconnectRetry {1000};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

PortSession::PortSession(PostTarget& target)
    : target_(target)
{
    reconnectTimer_.setInterval(kReconnectRetry);
    connect(&reconnectTimer_, &QTimer::timeout, this, &PortSession::TryReconnect);
}

PortSession::~PortSession() = default;

std::string PortSession::MappedDevice() const
{
    const std::optional<unsigned> number = PortNumber(name_);
    return number ? PortDevices()[*number - 1] : std::string();
}

void PortSession::Open(const std::string& name)
{
    name_ = name;
    if (OpenNamed() != 0)
        name_.clear();
    emit Changed();
}

void PortSession::Start(const std::string& deviceRoot)
{
    ExtendEventMask();
    ApplyLines();
    deviceWatcher_ = std::make_unique<DeviceWatcher>(deviceRoot);
    if (deviceWatcher_->IsValid()) {
        deviceNotifier_
            = std::make_unique<QSocketNotifier>(deviceWatcher_->fd(), QSocketNotifier::Read);
        connect(
            deviceNotifier_.get(), &QSocketNotifier::activated, this, &PortSession::OnDeviceChange);
        WatchMappedFolders();
    }
    // A hang-up before the watch and the mask with EV_RLSD were in place is told by nothing else.
    CloseIfGone(false);
    emit Changed();
}

void PortSession::Close()
{
    StopWaiting();
    deviceNotifier_.reset();
    deviceWatcher_.reset();
    port_.Close();
}

void PortSession::Select(const std::string& name, int32_t rateBefore)
{
    StopWaiting();
    const uint32_t rememberedRate = rateBefore == 0 || rateBefore == -1
        ? kDefaultBaudRate
        : static_cast<uint32_t>(rateBefore);
    const int32_t rate = port_.GetBaudRate();
    const uint32_t baudRate
        = rate == 0 || rate == -1 ? rememberedRate : static_cast<uint32_t>(rate);
    int32_t handshaking = port_.GetHandshaking();
    if (handshaking == -1)
        handshaking = 0;
    int32_t dataBits = port_.GetDataBits();
    if (dataBits == -1)
        dataBits = kDefaultDataBits;

    port_.Close();
    if (!name.empty())
        name_ = name;
    if (OpenNamed() != 0)
        name_.clear();
    port_.Purge();
    port_.SetLineParameters(baudRate, static_cast<uint8_t>(dataBits), 0, 0);
    port_.SetHandshaking(handshaking);
    ExtendEventMask();
    ApplyLines();
    port_.Purge();
    CloseIfGone(false);
    emit Changed();
}

void PortSession::SettingsChanged()
{
    port_.Purge();
    handshaking_ = port_.GetHandshaking();
    ApplyLines();
    emit Changed();
}

void PortSession::LineSettingsLoaded(int32_t handshaking)
{
    handshaking_ = handshaking;
    ReadLineStates();
    emit Changed();
}

void PortSession::FollowMap(const std::string& deviceBefore)
{
    if (deviceWatcher_)
        WatchMappedFolders();
    if (!PortNumber(name_) || MappedDevice() == deviceBefore || (!port_.IsOpen() && !lost_))
        return;

    // The port's own entry changed: it is opened on its new device, set as it was.
    std::optional<PortState> state = port_.SavedState();
    if (!state && lost_)
        state = lost_->state;
    StopWaiting();
    port_.Close();
    if (OpenNamed() == 0 && state)
        port_.RestoreState(*state);
    handshaking_ = port_.IsOpen() ? port_.GetHandshaking() : 0;
    ReadLineStates();
    CloseIfGone(false);
    emit Changed();
}

void PortSession::SetDtr(bool on)
{
    lines_.dtr = on;
    port_.SetDtrControl(on ? 1 : 0);
    ReadLineStates();
    emit Changed();
}

void PortSession::SetRts(bool on)
{
    lines_.rts = on;
    if (handshaking_ != 1)
        port_.SetRtsControl(on ? 1 : 0);
    ReadLineStates();
    emit Changed();
}

void PortSession::ReadLines()
{
    ReadLineStates();
    emit Changed();
}

void PortSession::CheckPortGone()
{
    if (CloseIfGone(false))
        emit Changed();
}

void PortSession::SetReconnect(bool on)
{
    reconnect_ = on;
    if (!lost_)
        return;
    if (on) {
        reconnectTimer_.start();
        TryReconnect();
    } else {
        reconnectTimer_.stop();
    }
}

uint32_t PortSession::OpenNamed()
{
    const uint32_t error = OpenDevice(name_);
    if (error != 0)
        emit OpenFailed(error);
    return error;
}

uint32_t PortSession::OpenDevice(const std::string& name, bool connected)
{
    // What the path stands for is noted before the open: right after it, the path may name
    // another device already (a far end that closed at once frees its pty number).
    const std::string device = port_.GetDeviceName(name);
    const bool network = IsNetworkPath(device);
    if (network && !connected) {
        const QPointer<PortSession> self(this);
        const uint32_t error = networkConnect_.Run(device);
        if (!self)
            return ERROR_OPERATION_ABORTED; // the window closed while it connected
        if (error != ERROR_SUCCESS)
            return error;
    }
    const std::string byId = DescribeDevice(device, CurrentSystemRoots()).byId;
    const uint64_t link = LinkIdentity(device);
    const uint32_t error = port_.OpenWithWindow(name, &target_, 0, 0, kQueueBytes, kQueueBytes);
    if (error != 0) {
        if (error != ERROR_ALREADY_INITIALIZED)
            port_.Close(); // a device that went during the open's set-up left the port open
        return error;
    }
    openedDevice_ = device;
    openedById_ = byId;
    // The kind as the open found it: a look at the path now may find the node gone, or another
    // program's pty in its place, when the far end closed right after the open.
    const std::optional<DeviceCheck> opened = port_.OpenedDevice();
    openedPseudoTerminal_ = opened && opened->kind == DeviceKind::PseudoTerminal;
    openedLink_ = link;
    if (deviceWatcher_ && !network)
        deviceWatcher_->WatchFolder(FolderOf(openedDevice_));
    return 0;
}

void PortSession::ExtendEventMask()
{
    port_.SetEventMask(port_.GetEventMask() | kModemLineEvents);
}

void PortSession::ApplyLines()
{
    if (handshaking_ != 1)
        port_.SetRtsControl(lines_.rts ? 1 : 0);
    port_.SetDtrControl(lines_.dtr ? 1 : 0);
    ReadLineStates();
}

void PortSession::ReadLineStates()
{
    lines_.dsr = port_.IsDsrOn();
    lines_.cd = port_.IsRlsdOn();
    lines_.ri = port_.IsRingOn();
    if (handshaking_ == 1) {
        lines_.cts = true;
        lines_.rts = true;
    } else {
        lines_.cts = port_.IsCtsOn();
    }
}

bool PortSession::CloseIfGone(bool lookAtNode)
{
    if (!port_.IsOpen())
        return false;
    // A network port has no node to look at (and a probe would connect).
    lookAtNode = lookAtNode && !IsNetworkPath(openedDevice_);
    if (!port_.IsDeviceGone()
        && !(lookAtNode && port_.Probe(openedDevice_) == ProbeResult::Missing))
        return false;
    // What arrived before the device went is still in the port's queue: it is shown and
    // captured first, also when a reception is under way in visits.
    emit DeviceGone(openedDevice_);
    LostPort lost;
    lost.device = openedDevice_;
    lost.byId = openedById_;
    lost.pseudoTerminal = openedPseudoTerminal_;
    lost.link = openedLink_;
    if (std::optional<PortState> state = port_.SavedState())
        lost.state = *state;
    port_.Close();
    lost_ = std::move(lost);
    if (reconnect_)
        reconnectTimer_.start();
    return true;
}

void PortSession::TryReconnect()
{
    if (!lost_ || !reconnect_ || port_.IsOpen())
        return;
    // A USB adapter is known by its stable name: the same node path may be another adapter.
    const std::string device = lost_->byId.empty() ? lost_->device : lost_->byId;
    if (IsNetworkPath(device)) {
        // Nothing tells when a server is back: it is connected to again and again.
        if (!networkConnect_.IsBusy()) {
            networkConnect_.Start(
                device, [this, device](uint32_t error) { NetworkReconnected(device, error); });
        }
        return;
    }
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
    Reopen(device, false);
}

void PortSession::NetworkReconnected(const std::string& device, uint32_t error)
{
    if (!lost_ || !reconnect_ || port_.IsOpen() || lost_->device != device) {
        HandOverDevice(device, nullptr); // not wanted any more
        return;
    }
    // A server that is still away refuses, is unknown or does not answer; one that is back but
    // serves another client says so.
    if (error == ERROR_SUCCESS)
        Reopen(device, true);
    else if (error == ERROR_ACCESS_DENIED)
        ReportNotReopened(device, error);
    else
        lost_->failureShown = false;
}

void PortSession::Reopen(const std::string& device, bool connected)
{
    const uint32_t error = OpenDevice(device, connected);
    if (error != 0) {
        ReportNotReopened(device, error);
        return;
    }
    port_.RestoreState(lost_->state);
    const std::string lostDevice = lost_->device;
    StopWaiting();
    emit DeviceBack(lostDevice);
    handshaking_ = port_.GetHandshaking();
    ReadLineStates();
    CloseIfGone(false);
    emit Changed();
}

void PortSession::ReportNotReopened(const std::string& device, uint32_t error)
{
    if (lost_->failureShown)
        return;
    lost_->failureShown = true;
    emit DeviceNotReopened(lost_->device, OpenFailureReason(device, error, CurrentSystemRoots()));
}

void PortSession::StopWaiting()
{
    lost_.reset();
    reconnectTimer_.stop();
}

void PortSession::WatchMappedFolders()
{
    for (const auto& entry : PortEntries()) {
        if (!entry.second.empty() && entry.second[0] == '/')
            deviceWatcher_->WatchFolder(FolderOf(entry.second));
    }
    if (!openedDevice_.empty() && !IsNetworkPath(openedDevice_))
        deviceWatcher_->WatchFolder(FolderOf(openedDevice_));
}

void PortSession::OnDeviceChange()
{
    if (!deviceWatcher_->TakeChanges())
        return;
    const bool lost = CloseIfGone(true);
    if (lost)
        emit Changed();
    TryReconnect();
}
