#pragma once

#include "serial/PostTarget.h"
#include "serial/SerialWnd.h"
#include "session/NetworkConnect.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DeviceWatcher;
class QSocketNotifier;

// The modem lines as the window shows them: DTR and RTS as the user set them, the inputs as last
// read from the port (CTS and RTS read as on with hardware handshaking).
struct ModemLines
{
    bool dtr = false;
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool cd = false;
    bool ri = false;
};

// The main window's serial port without the window: which port is open on which device, with
// which handshaking and output lines. It notices when the open port's device goes away and, while
// reconnecting is on, opens it again, set as it was, when it is back (a port on another machine:
// when it connects again). Network ports connect off the window thread. The window tells it what
// the user chose and shows what it reports: Changed after each change of the port, its settings
// or its lines, once per change; the other signals for what the user is told.
class PortSession : public QObject
{
    Q_OBJECT

public:
    // target receives the port's notifications (posted into the window's queue).
    explicit PortSession(PostTarget& target);
    ~PortSession() override;

    // What the transmit path, the receive path and the dialogs work on.
    CSerialWnd& Port() { return port_; }
    bool IsOpen() const { return port_.IsOpen(); }
    // The COM name or device path chosen; empty when none could be opened.
    const std::string& Name() const { return name_; }
    // True while a port whose device went away is waited for.
    bool IsLost() const { return lost_.has_value(); }
    // 0 off, 1 hardware (RTS/CTS), 2 software (XON/XOFF): the port's handshaking as last applied.
    int32_t Handshaking() const { return handshaking_; }
    const ModemLines& Lines() const { return lines_; }
    // The device that the device map gives Name(); empty for a path or an unmapped name.
    std::string MappedDevice() const;

    // The start, in two steps around the command file's load: opens name, forgetting it when it
    // cannot be opened; then extends the event mask by the modem lines, sets DTR and RTS, watches
    // the device folder deviceRoot (and the mapped devices' folders) and looks for a device that
    // went meanwhile.
    void Open(const std::string& name);
    void Start(const std::string& deviceRoot);
    // Closes the port and stops watching and waiting, without a notification: the window closes.
    void Close();

    // Port Select chose name (empty: the same port again): reopens the port with the rate, data
    // bits and handshaking it had (rateBefore: its rate before the dialog, 0 or -1 when unknown),
    // no parity and one stop bit, and the lines as they were. A name that cannot be opened is
    // forgotten. A lost port is no longer waited for.
    void Select(const std::string& name, int32_t rateBefore);
    // After the port settings dialog: reads the handshaking back and sets the lines again.
    void SettingsChanged();
    // A command file set the line settings, with handshaking mode.
    void LineSettingsLoaded(int32_t handshaking);
    // After the device map changed (deviceBefore: MappedDevice() before): watches its folders,
    // and when the port's own entry changed, opens the open or lost port on its new device, set
    // as it was.
    void FollowMap(const std::string& deviceBefore);

    // The output lines, as the user set them; the lines are read again after.
    void SetDtr(bool on);
    void SetRts(bool on);
    // Reads the input lines (on a modem-line event, or to undo a click on an indicator).
    void ReadLines();

    // When the open port's device has gone (hung up, or its node went missing): closes the port
    // and waits for it to come back. Called on every port notification.
    void CheckPortGone();
    // Whether a lost device is opened again when it is back; on: looks at once.
    void SetReconnect(bool on);

signals:
    void Changed();
    // Opening Name() failed with error (a port layer code).
    void OpenFailed(uint32_t error);
    // The device of the open port has gone. Sent before the port closes: what it read before
    // is still in its queue, to be shown first.
    void DeviceGone(const std::string& device);
    // The lost device is back and open again.
    void DeviceBack(const std::string& device);
    // The lost device is back but could not be opened, for reason; said once until it goes again.
    void DeviceNotReopened(const std::string& device, const std::string& reason);

private:
    // Opens name_, reporting a failure.
    uint32_t OpenNamed();
    // Opens a COM name or device path, noting the device it opened. A network port is connected
    // first, with the window painting meanwhile, unless connected says it has been.
    uint32_t OpenDevice(const std::string& name, bool connected = false);
    void ExtendEventMask();
    // Sets RTS (unless handshaking drives it) and DTR as lines_ has them, then reads the lines.
    void ApplyLines();
    void ReadLineStates();
    // The open port's device gone (or, with lookAtNode, its node missing): closes the port as
    // CheckPortGone says. True when it closed it.
    bool CloseIfGone(bool lookAtNode);
    // Opens the lost port's device again when it is back, as it was set.
    void TryReconnect();
    // The lost network port's connect attempt ended with error.
    void NetworkReconnected(const std::string& device, uint32_t error);
    // Opens the lost port's device (back, or connected) and restores its state.
    void Reopen(const std::string& device, bool connected);
    // Tells once, until the device goes again, that it is back but could not be opened.
    void ReportNotReopened(const std::string& device, uint32_t error);
    void StopWaiting();
    void WatchMappedFolders();
    void OnDeviceChange();

    PostTarget& target_;
    CSerialWnd port_;
    std::string name_;
    int32_t handshaking_ = 0; // not stored in the settings file
    ModemLines lines_;
    bool reconnect_ = true;

    // The device the open port was opened by, and its stable /dev/serial/by-id name.
    std::string openedDevice_;
    std::string openedById_;
    // A pseudo-terminal never comes back: a new one can only be put at the old path by a new link.
    bool openedPseudoTerminal_ = false;
    uint64_t openedLink_ = 0; // LinkIdentity of openedDevice_
    // A port whose device went away while it was open.
    struct LostPort
    {
        std::string device;
        std::string byId; // when set, the device is known by it when it comes back
        bool pseudoTerminal = false;
        uint64_t link = 0; // a pseudo-terminal is back only when this link has been made anew
        PortState state;
        bool failureShown = false; // its return was reported as not openable
    };
    std::optional<LostPort> lost_;

    std::unique_ptr<DeviceWatcher> deviceWatcher_;
    std::unique_ptr<QSocketNotifier> deviceNotifier_;
    // While a lost port is watched: looks again now and then, for a device that is back but
    // could not be opened yet (in use, permissions not set yet).
    QTimer reconnectTimer_;
    NetworkConnect networkConnect_;
};
