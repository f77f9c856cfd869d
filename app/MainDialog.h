#pragma once

#include "app/CommandFilePortAdapter.h"
#include "app/ListBoxSelection.h"
#include "commands/CommandDocument.h"
#include "controls/MessageBox.h"
#include "serial/ComPort.h"
#include "serial/PostTarget.h"
#include "serial/SerialWnd.h"
#include "session/Capture.h"
#include "session/ElapsedTime.h"
#include "session/ReceivePath.h"
#include "session/TransmitEngine.h"
#include "settings/Settings.h"

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ConsoleView;
class DataDisplay;
class DataView;
class DeviceWatcher;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QSocketNotifier;
class QTimer;

// The files the main window reads and writes, and the device folder it watches; tests point
// them at a folder of their own.
struct MainDialogFiles
{
    std::string settingsFile; // sections Config, Ports and Options
    std::string captureFile; // "Store Rx Data"
    std::string deviceRoot = "/dev"; // serial device nodes that come and go
};

// The files of this process (ProgramPaths.h).
MainDialogFiles DefaultMainDialogFiles();

// The program's only top-level window: command list, data view, command line, modem-line
// controls and status row. It owns the serial port, whose listener thread posts notifications
// into this window's event queue, and runs the receive path on them. Its initialisation step
// (settings, port, command file) runs when it is first shown, its destroy step (settings
// written, port closed) when it closes.
class MainDialog : public QDialog, public PostTarget, public ReceiveWindow
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCounterInterval {100};

    explicit MainDialog(QWidget* parent = nullptr);
    explicit MainDialog(MainDialogFiles files, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Called on the listener thread: posts the notification into this window's queue.
    void PostComMessage(uint32_t message, uint32_t wParam, intptr_t lParam) override;

    // "TX:%lu RX:%lu" in the counter display: at once, or, when it was redrawn less than
    // kCounterInterval ago, that long after the last time, with the figures of then.
    void ShowCounters() override;
    // Reads DSR, CD, RI and CTS into their indicators (CTS and RTS shown on with hardware
    // handshaking); a closed port clears them.
    void RefreshModemLines() override;
    // Clears the Store Rx Data check mark and says in the data view why the capture stopped.
    void CaptureStopped() override;
    // Set the output lines from their check boxes, then refresh the indicators.
    void ApplyDtr();
    void ApplyRts();
    // RTS box and CTS indicator disabled with hardware handshaking.
    void UpdateHandshakeControls();
    // The port's baud rate in the baud label, empty when no port is open; kept as it is when the
    // open port's rate cannot be read.
    void ShowBaudRate();
    // The COM label's text.
    void ShowPortName(const std::string& text);
    // Clears (0), sets (1) or flips (2 and more) the check mark of the menu command id in the
    // menu-bar menu at position; returns 1 when it is checked afterwards, else 0.
    int SetMenuCheck(int position, int id, int value);

    // What the transmit path and the dialogs work on.
    CSerialWnd& Port() { return port_; }
    CommandSet& Commands() { return document_.Set(); }
    DataDisplay& Display() { return *display_; }
    ByteCounters& Counters() { return counters_; }
    // The view and transfer options this window works with (loaded from and saved to the
    // settings file), and the port's handshaking mode as last applied: 0 off, 1 hardware
    // (RTS/CTS), 2 software (XON/XOFF).
    TerminalOptions& ViewAndTransferOptions() { return options_; }
    int32_t Handshaking() const { return handshaking_; }
    const std::string& PortName() const { return portName_; }
    // 0: the command line is in the hex form, 1: it is text.
    int CommandLineMode() const { return commandLineMode_; }
    // Fills the command list box from the commands, one line per command; no line is selected.
    void RebuildCommandList();

    // The selected line of the command list box, -1 for none.
    int SelectedCommand() const { return commandSelection_->Selected(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    // Runs handler when the menu command id is chosen or the window's button id is clicked,
    // with the command's or button's check mark.
    void ConnectCommand(int id, const std::function<void(bool)>& handler);
    // The commands that act on the window, its port and its views (the command list's are
    // connected by ConnectCommands).
    void ConnectWindowCommands();
    // Command data is shown and edited in the hex form.
    bool HexMode() const { return options_.hexMode != 0; }
    QAction* FindAction(int id) const;
    void ApplyLayout(int width, int height);

    void Initialize();
    void Destroy();
    // Writes the settings file with the window's state and the device map.
    void SaveAllSettings();
    // Opens portName_, showing the error message when it fails.
    uint32_t OpenPort();
    // Opens the port by name (a COM name or a device path) with the window as its target.
    uint32_t OpenDevice(const std::string& name);
    // Says on stderr and in the data view that the settings file could not be read.
    void ReportUnreadableSettings();
    void ExtendEventMask();
    // "Ravelin [<file name of path>]".
    void SetTitle(const std::string& path);

    // The command side of the window (MainDialogCommands.cpp).
    void ConnectCommands();
    // Appends the list box line of the command at index.
    void AddCommandLine(int index);
    // Sets whether list lines show command data as text, as the commands and Hex Mode now call
    // for; lines already in the list box keep their form until it is rebuilt.
    void UpdateListShowsText();
    // Loads a command file and shows it: list, baud rate, title, first line selected, line
    // controls. Returns the document's Load result; a file that cannot be read changes nothing.
    bool LoadCommands(const std::string& path);
    // The start-up load of the stored command file; a new set when there is none or it fails.
    void LoadStoredCommands();
    // A new, empty working set, shown.
    void ResetCommands();
    // Before the working set is replaced or the window closes: with unsaved changes, asks
    // "Save changes to <file>?". True to go on (no changes, No, or Yes and saved); false for
    // Cancel or a save that failed or was cancelled.
    bool AskToSaveChanges();
    // Saves to the current file, through Save As when the set was never saved or loaded.
    bool SaveCommands();
    // Save As; true when saved.
    bool SaveCommandsAs();
    void OnNew();
    void OnOpen();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnTerminator();
    // Sends the command of a hot key ("1" to "9", "A" to "D"); true when one was sent.
    bool SendHotKey(int virtualKey);
    void ReadControls();
    void PushValues();

    // The console view in the data view's place (MainDialogConsole.cpp): what it sends goes to
    // the port; the View menu switches it.
    void ConnectConsole();
    void ConnectViewMenu();
    // Shows the console view (on) or the data view, each with its content as it was.
    void ShowConsole(bool on);
    // What the console sends (keys, pastes, answers to the far end's queries) to the port.
    void SendConsoleBytes(const char* bytes, std::size_t size);

    bool HandleKey(QWidget* target, QKeyEvent* event);
    // A key in the data view with Type As Text on; true when it was taken.
    bool HandleTextKey(QKeyEvent* event);
    // Sends text as typed characters, line breaks as CR.
    void PasteToPort(const QString& text);
    void OnDeviceChange();

    // Losing and getting back the open port's device (MainDialogDevices.cpp).
    // Notes the device of the port just opened, for a status line and its return: its path, and
    // its by-id name and link identity as they were before the open.
    void RememberOpenedDevice(const std::string& device, const std::string& byId, uint64_t link);
    // Watches the folders of the mapped device paths besides the device folder.
    void WatchMappedFolders();
    // When the open port's device has gone (hung up, or with lookAtNode its node is missing):
    // shows what arrived before, closes the port, shows "-" and one status line, and waits for
    // the device to come back. Called on every notification and device change, and after every
    // open once the mask is set: from then on a hang-up is told by EV_RLSD or its node going.
    void CheckPortGone(bool lookAtNode = false);
    // Opens the lost port's device again when it is back, as it was set.
    void TryReconnect();
    void OnReconnect(bool checked);
    // Options > Devices... and Port Select's "Devices...": the device map dialog over parent;
    // OK writes [Ports] and applies the map, reopening the port when its own entry changed.
    void OnDevices(QWidget* parent);
    // The informative text of a failed open of portName_: its device path, the reason in the
    // system's terms and what the user can do.
    QString OpenFailureDetails(uint32_t error) const;

    void OnStopRun();
    void OnLineModeClicked();
    void OnHexMode(bool checked);
    void OnAsciiFilter(bool checked);
    void OnStoreRxData(bool checked);
    void OnSaveDataFile();
    void OnClear();
    void OnPortSelect();
    void OnPortSettings();
    void OnTransferOptions();
    void OnViewOptions();
    void OnUploadFile();
    void OnAbout();

    MainDialogFiles files_;
    // Why the settings file could not be read at start (0: read or missing); such a file is
    // not written at the end.
    int settingsReadError_ = 0;
    CSerialWnd port_;
    std::string portName_;
    CommandFilePortAdapter commandFilePort_ {port_};
    CommandDocument document_ {commandFilePort_};
    int commandLineMode_ = 0;
    CaptureFile capture_;
    ByteCounters counters_;
    TerminalOptions options_;
    int32_t handshaking_ = 0; // not stored in the settings file
    ComTransmitPort transmitPort_ {port_};
    // The reference of the data view's elapsed-time stamps.
    ElapsedTime timing_;
    MessageBoxSink messages_;
    // Line states bound to the check boxes DTR, DSR, CTS, RTS, the Stop button, CD and RI.
    int32_t dtr_ = 0;
    int32_t dsr_ = 0;
    int32_t cts_ = 0;
    int32_t rts_ = 0;
    int32_t paused_ = 0;
    int32_t cd_ = 0;
    int32_t ri_ = 0;
    bool initialized_ = false;
    bool destroyed_ = false;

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

    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QListWidget* commandList_ = nullptr;
    DataView* dataView_ = nullptr;
    ConsoleView* console_ = nullptr;
    QLineEdit* commandLine_ = nullptr;
    QLineEdit* counterDisplay_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QPushButton* stop_ = nullptr;
    QCheckBox* dtrBox_ = nullptr;
    QCheckBox* rtsBox_ = nullptr;
    QCheckBox* ctsBox_ = nullptr;
    QCheckBox* dsrBox_ = nullptr;
    QCheckBox* cdBox_ = nullptr;
    QCheckBox* riBox_ = nullptr;
    QLabel* lineModeLabel_ = nullptr;
    QLabel* comLabel_ = nullptr;
    QLabel* baudLabel_ = nullptr;

    std::unique_ptr<DataDisplay> display_;
    std::unique_ptr<ListBoxSelection> commandSelection_;
    std::unique_ptr<TransmitEngine> transmit_;
    std::unique_ptr<ReceivePath> receive_;
    std::unique_ptr<DeviceWatcher> deviceWatcher_;
    std::unique_ptr<QSocketNotifier> deviceNotifier_;
    // While a lost port is watched: looks again now and then, for a device that is back but
    // could not be opened yet (in use, permissions not set yet).
    QTimer* reconnectTimer_ = nullptr;
    // Under a flood the counters change after every visit of the receive path, and redrawing
    // their display that often cost the window more than the data view did.
    QTimer* counterTimer_ = nullptr;
    std::chrono::steady_clock::time_point countersShown_ {};
};
