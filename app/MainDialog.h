#pragma once

#include "app/CommandFilePortAdapter.h"
#include "app/CommandLine.h"
#include "app/ListBoxSelection.h"
#include "app/MainWindowControls.h"
#include "commands/CommandDocument.h"
#include "controls/FileFolders.h"
#include "controls/MessageBox.h"
#include "serial/PostTarget.h"
#include "session/Capture.h"
#include "session/ElapsedTime.h"
#include "session/PortSession.h"
#include "session/ReceivePath.h"
#include "session/ReceiveTap.h"
#include "session/SessionLog.h"
#include "session/TransmitEngine.h"
#include "settings/Settings.h"
#include "settings/SettingsLock.h"

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AnswerEngine;
class CommandPanel;
class DataCommands;
class DataDisplay;
class LogCommand;
class QTimer;
class WindowKeys;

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
// controls and status row. Its port session's listener thread posts notifications into this
// window's event queue; the window runs the receive path on them and shows what the session
// reports. Its initialisation step (settings, port, command file) runs when it is first shown,
// its destroy step (settings written, port closed) when it closes.
class MainDialog : public QDialog, public PostTarget, public ReceiveWindow
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCounterInterval {40};

    explicit MainDialog(QWidget* parent = nullptr);
    explicit MainDialog(MainDialogFiles files, QWidget* parent = nullptr);
    ~MainDialog() override;

    // What the command line chose for this run; given before the window is first shown.
    void SetStartOptions(StartOptions start) { start_ = std::move(start); }

    // Called on the listener thread: posts the notification into this window's queue.
    void PostComMessage(uint32_t message, uint32_t wParam, intptr_t lParam) override;

    // "TX:%lu RX:%lu" in the counter display: at once, or, when it was redrawn less than
    // kCounterInterval ago, that long after the last time, with the figures of then.
    void ShowCounters() override;
    // Reads DSR, CD, RI and CTS into their indicators (CTS and RTS shown on with hardware
    // handshaking); a closed port clears them.
    void RefreshModemLines() override { session_.ReadLines(); }
    // Clears the Store Rx Data check mark and says in the data view why the capture stopped.
    void CaptureStopped() override;
    // The port's baud rate in the baud label, empty when no port is open or waited for; kept as
    // it is when the port's rate cannot be read.
    void ShowBaudRate();
    // As MainWindowControls::SetMenuCheck.
    int SetMenuCheck(int position, int id, int value)
    {
        return controls_.SetMenuCheck(position, id, value);
    }

    // What the transmit path and the dialogs work on.
    CSerialWnd& Port() { return session_.Port(); }
    CommandSet& Commands() { return document_.Set(); }
    DataDisplay& Display() { return *display_; }
    ByteCounters& Counters() { return counters_; }
    // The view and transfer options this window works with (loaded from and saved to the
    // settings file).
    TerminalOptions& ViewAndTransferOptions() { return options_; }
    const std::string& PortName() const { return session_.Name(); }
    // 0: the command line is in the hex form, 1: it is text.
    int CommandLineMode() const { return commandLineMode_; }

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
    // Runs handler when the menu command id is chosen or the window's button id is clicked,
    // with the command's or button's check mark.
    void ConnectCommand(int id, const std::function<void(bool)>& handler);
    // The commands that act on the window, its port and its views (the command list's are
    // connected by ConnectCommands).
    void ConnectWindowCommands();

    void Initialize();
    void Destroy();
    // Writes the settings file with the window's state and the device map.
    void SaveAllSettings();
    // Says on stderr and in the data view that the settings file could not be read.
    void ReportUnreadableSettings();

    // The command line's choices over the stored settings (MainDialogStart.cpp).
    // Locks the settings file; when another window holds it, says so and keeps this window's
    // settings out of it.
    void LockSettings();
    // Puts the command line's device, command file and console view in place of the stored
    // ones, remembering those to store them again at the end.
    void ApplyStartOptions(StoredSettings& stored);
    // Sets the command line's baud rate on the open port (after the command file's settings).
    void ApplyStartBaudRate();
    // The port and options to store: the stored ones where the command line chose for this run
    // and the user has not changed its choice since.
    std::string PortToStore() const;
    TerminalOptions OptionsToStore() const;
    // The counters and their display back to none.
    void ClearCounters();
    // Redraws the counter display now.
    void DrawCounters();
    // "Ravelin [<file name of path>]".
    void SetTitle(const std::string& path);

    // Makes the command panel and wires it to the window (MainDialogCommands.cpp), with the
    // answers.
    void ConnectCommands();
    // Commands > Answers...: the dialog edits the command set's answers, shown with their counts.
    void OnAnswers();

    // The console view in the data view's place (MainDialogConsole.cpp): what it sends goes to
    // the port; the View menu switches it.
    void ConnectConsole();
    void ConnectViewMenu();
    // Shows the console view (on) or the data view, each with its content as it was.
    void ShowConsole(bool on);
    // What the console sends (keys, pastes, answers to the far end's queries) to the port.
    void SendConsoleBytes(const char* bytes, std::size_t size);

    // The port session as the window shows it (MainDialogDevices.cpp).
    void ConnectSession();
    // The COM label (the port's name, "-" when it is not open), the baud label, the handshake
    // controls and the modem lines, after each change of the port.
    void ShowPortState();
    // Options > Devices... and Port Select's "Devices...": the device map dialog over parent;
    // OK writes [Ports] and applies the map, reopening the port when its own entry changed.
    void OnDevices(QWidget* parent);
    // The informative text of a failed open of the session's port: its device path, the reason in
    // the system's terms and what the user can do.
    QString OpenFailureDetails(uint32_t error) const;
    // The device the session's port stands for: a COM name's entry in the device map, else the
    // path it was opened by (empty for an unmapped name).
    std::string SessionDevice() const;
    // Whether that device is a raw TCP connection: data only, with no line settings, modem lines
    // or break reaching the device.
    bool IsRawTcpPort() const;
    // Data > Break: sends a break, or says why a raw TCP connection cannot.
    void OnBreak();

    void OnStopRun();
    void OnLineModeClicked();
    void OnPortSelect();
    void OnPortSettings();
    void OnTransferOptions();
    void OnViewOptions();
    void OnAbout();

    MainDialogFiles files_;
    // What the command line chose; an item is cleared when the user changes it in the window.
    StartOptions start_;
    // The stored values that the command line's choices stand in for.
    std::string storedPort_;
    bool storedConsole_ = false;
    SettingsLock settingsLock_;
    // True when another window holds the settings file: this one does not write it.
    bool settingsLockedElsewhere_ = false;
    // Why the settings file could not be read at start (0: read or missing); such a file is
    // not written at the end.
    int settingsReadError_ = 0;
    PortSession session_ {*this};
    CommandFilePortAdapter commandFilePort_ {session_.Port()};
    CommandDocument document_ {commandFilePort_};
    int commandLineMode_ = 0;
    CaptureFile capture_;
    SessionLog log_; // Data > Log to File
    ByteCounters counters_;
    TerminalOptions options_;
    ComTransmitPort transmitPort_ {session_.Port()};
    // The reference of the data view's elapsed-time stamps.
    ElapsedTime timing_;
    MessageBoxSink messages_;
    // Where each kind of file dialog starts (kept in the settings file).
    FileFolders folders_;
    bool initialized_ = false;
    bool destroyed_ = false;

    MainWindowControls controls_ {this};

    std::unique_ptr<CommandPanel> commandPanel_;
    std::unique_ptr<DataDisplay> display_;
    std::unique_ptr<ListBoxSelection> commandSelection_;
    // The received chunks as the waits for a reply and the answers see them; before the engines
    // that use it, so it outlives them.
    ReceiveTap receiveTap_;
    std::unique_ptr<TransmitEngine> transmit_;
    // Commands > Answers: what the window answers received data with.
    std::unique_ptr<AnswerEngine> answers_;
    std::unique_ptr<ReceivePath> receive_;
    // What a key does in the window; the window's event filter hands every key to it.
    std::unique_ptr<WindowKeys> keys_;
    std::unique_ptr<DataCommands> dataCommands_;
    std::unique_ptr<LogCommand> logCommand_;
    // Under a flood the counters change after every visit of the receive path, and redrawing
    // their display that often cost the window more than the data view did.
    QTimer* counterTimer_ = nullptr;
    std::chrono::steady_clock::time_point countersShown_ {};
};
