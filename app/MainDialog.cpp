#include "app/MainDialog.h"

#include "app/CommandPanel.h"
#include "app/DataCommands.h"
#include "app/EventRegistry.h"
#include "app/LogCommand.h"
#include "app/PostedHandOver.h"
#include "app/WindowKeys.h"
#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/SingleLineEdit.h"
#include "controls/WindowGeometry.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/PortSelectDialog.h"
#include "dialogs/PortSettingsSheet.h"
#include "dialogs/TransferOptionsDialog.h"
#include "dialogs/ViewOptionsDialog.h"
#include "resources/Ids.h"
#include "serial/DeviceMap.h"
#include "session/AnswerEngine.h"
#include "session/TerminationSignal.h"
#include "settings/Paths.h"
#include "settings/ProgramPaths.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <utility>

MainDialogFiles DefaultMainDialogFiles()
{
    MainDialogFiles files;
    files.settingsFile = SettingsFilePath();
    files.captureFile = CaptureFilePath();
    return files;
}

MainDialog::MainDialog(QWidget* parent)
    : MainDialog(DefaultMainDialogFiles(), parent)
{ }

MainDialog::MainDialog(MainDialogFiles files, QWidget* parent)
    : QDialog(parent)
    , files_(std::move(files))
    , folders_(PathDirectory(files_.captureFile))
{
    RegisterComMessage();
    setObjectName(ObjectName(IDD_MAIN));
    setWindowTitle(QStringLiteral("Ravelin"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/ravelin-32.png"));
    icon.addFile(QStringLiteral(":/icons/ravelin-64.png"));
    setWindowIcon(icon);

    display_ = std::make_unique<DataDisplay>(*controls_.dataView, options_);
    commandSelection_ = std::make_unique<ListBoxSelection>(*controls_.commandList);
    transmit_ = std::make_unique<TransmitEngine>(
        TransmitTarget {transmitPort_, *display_, timing_, counters_, *this, document_.Set(),
            *commandSelection_, messages_},
        options_);
    receive_ = std::make_unique<ReceivePath>(
        session_.Port(), *display_, timing_, capture_, counters_, *this, options_);
    receive_->SetTap(&receiveTap_);
    transmit_->SetReceiveTap(receiveTap_);
    answers_ = std::make_unique<AnswerEngine>(receiveTap_, document_.Set(), *transmit_, *display_);
    dataCommands_ = std::make_unique<DataCommands>(DataCommands::Target {*this, controls_,
        *display_, *receive_, capture_, files_.captureFile, options_, document_, session_.Port(),
        timing_, counters_, *this, messages_, folders_, [this] { ClearCounters(); }});
    logCommand_ = std::make_unique<LogCommand>(
        LogCommand::Target {*this, controls_, *display_, log_, options_, folders_,
            PathDirectory(files_.captureFile), [this] { return session_.Name(); }});
    log_.SetStoppedHandler([this] { logCommand_->Stopped(); });
    receive_->SetLog(&log_);
    transmit_->SetLog(&log_);
    ConnectConsole();
    for (QLabel* label : {controls_.lineModeLabel, controls_.comLabel, controls_.baudLabel})
        label->installEventFilter(this);
    ConnectCommands();
    keys_ = std::make_unique<WindowKeys>(*this, controls_, options_, *transmit_, *commandPanel_);
    ConnectWindowCommands();
    ConnectViewMenu();
    ConnectSession();
    counterTimer_ = new QTimer(this);
    counterTimer_->setSingleShot(true);
    // The wait is the rest of the interval: a coarse timer that fires a little early still
    // redraws then, rather than waking the window once more.
    connect(counterTimer_, &QTimer::timeout, this, &MainDialog::DrawCounters);
    controls_.SizeWindow(this);
    qApp->installEventFilter(this);
}

MainDialog::~MainDialog()
{
    qApp->removeEventFilter(this);
    if (initialized_ && !destroyed_)
        Destroy();
}

void MainDialog::ConnectCommand(int id, const std::function<void(bool)>& handler)
{
    if (QAction* action = controls_.FindAction(id))
        connect(action, &QAction::triggered, this, handler);
    if (QAbstractButton* button = controls_.FindButton(id))
        connect(button, &QAbstractButton::clicked, this, handler);
}

void MainDialog::ConnectWindowCommands()
{
    const auto refreshLines = [this](bool) { session_.ReadLines(); };
    const std::pair<int, std::function<void(bool)>> handlers[] = {
        {ID_APP_EXIT, [this](bool) { close(); }},
        {ID_DATA_TYPE_AS_TEXT, [this](bool checked) { options_.typeAsText = checked; }},
        {ID_DATA_LOG_TO_FILE, [this](bool checked) { logCommand_->OnLogToFile(checked); }},
        {ID_OPTIONS_PORT_SELECT, [this](bool) { OnPortSelect(); }},
        {ID_OPTIONS_PORT_SETTINGS, [this](bool) { OnPortSettings(); }},
        {ID_OPTIONS_DEVICES, [this](bool) { OnDevices(this); }},
        {ID_OPTIONS_TRANSFER, [this](bool) { OnTransferOptions(); }},
        {ID_OPTIONS_VIEW, [this](bool) { OnViewOptions(); }},
        {ID_OPTIONS_RECONNECT,
            [this](bool checked) {
                options_.reconnect = checked;
                session_.SetReconnect(checked);
            }},
        {ID_HELP, [this](bool) { OpenManual(this); }},
        {ID_APP_ABOUT, [this](bool) { OnAbout(); }},
        {IDC_STOP, [this](bool) { OnStopRun(); }},
        {ID_DATA_BREAK, [this](bool) { OnBreak(); }},
        {IDC_DTR, [this](bool) { session_.SetDtr(controls_.dtrBox->isChecked()); }},
        {IDC_RTS, [this](bool) { session_.SetRts(controls_.rtsBox->isChecked()); }},
        // The four indicators show the lines: a click puts the mark back to the line's state.
        {IDC_CTS, refreshLines},
        {IDC_DSR, refreshLines},
        {IDC_CD, refreshLines},
        {IDC_RI, refreshLines},
    };
    for (const auto& [id, handler] : handlers)
        ConnectCommand(id, handler);
    for (const auto& [id, handler] : dataCommands_->Handlers())
        ConnectCommand(id, handler);
}

void MainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    controls_.Layout(width(), height());
}

void MainDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!initialized_) {
        initialized_ = true;
        Initialize();
    }
}

void MainDialog::done(int result)
{
    if (initialized_ && !destroyed_)
        Destroy();
    QDialog::done(result);
}

void MainDialog::closeEvent(QCloseEvent* event)
{
    // The window is disabled only while a file upload runs on it: closing it then would close
    // the port under the upload, so the window stays until the upload has ended.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Unsaved commands are asked about, except when a termination signal closes the window:
    // then nobody may be there to answer, and the command file is left as it is.
    if (initialized_ && !destroyed_ && !IsTerminationRequested()
        && !commandPanel_->AskToSaveChanges()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MainDialog::Initialize()
{
    options_.hexMode = 0;
    receive_->SetAsciiFilter(false);
    document_.Set().charDelay = 0;
    document_.Set().blockDelay = 0;
    ClearCounters();

    LockSettings();
    StoredSettings stored;
    int readError = 0;
    settingsReadError_
        = LoadSettings(files_.settingsFile, stored, options_, &readError) ? 0 : readError;
    ReportUnreadableSettings();
    ApplyStartOptions(stored);
    RestoreWindowPlacement(*this, stored.window);
    folders_.Load(stored.folders);
    document_.Set().filePath = stored.file;
    LoadPortEntries(stored.ports);
    controls_.FindAction(ID_OPTIONS_RECONNECT)->setChecked(options_.reconnect);
    session_.SetReconnect(options_.reconnect);

    session_.Open(stored.port);
    commandPanel_->LoadStoredCommands();
    ApplyStartBaudRate();
    // Any stored value other than 0 shows and works as hex: the check mark and the mode agree.
    options_.hexMode = static_cast<uint8_t>(
        SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, options_.hexMode != 0 ? 1 : 0));
    SetMenuCheck(kDataMenuPosition, ID_DATA_ASCII_FILTER, 0);
    SetMenuCheck(kDataMenuPosition, ID_DATA_STORE_RX, 0);
    SetMenuCheck(kDataMenuPosition, ID_DATA_TYPE_AS_TEXT, options_.typeAsText ? 1 : 0);
    controls_.dataView->setFont(DataView::DefaultFont());
    controls_.dataView->SetUtf8(options_.utf8Text);
    ShowConsole(options_.console);
    session_.Start(files_.deviceRoot);
    logCommand_->Resume();
}

void MainDialog::Destroy()
{
    destroyed_ = true;
    transmit_->EndRuns();
    capture_.Close();
    log_.Close();
    SaveAllSettings();
    settingsLock_.Release();
    document_.Set().commands.Clear();
    session_.Close();
}

void MainDialog::SaveAllSettings()
{
    // A settings file that could not be read, or that another window holds, is never written.
    if (settingsReadError_ != 0 || settingsLockedElsewhere_)
        return;
    int error = 0;
    if (!SaveSettings(files_.settingsFile,
            StoredSettings {PortToStore(), document_.FilePath(), PortEntries(),
                WindowPlacementOf(*this), folders_.Stored()},
            OptionsToStore(), &error)) {
        // The file keeps what it held. The window may be closing, so standard error is the one
        // place this can be said.
        const std::string text = "The settings could not be saved to " + files_.settingsFile + " ("
            + FileErrorText(error) + ").\n";
        std::fputs(text.c_str(), stderr);
    }
}

void MainDialog::ReportUnreadableSettings()
{
    if (settingsReadError_ == 0)
        return;
    // Said once, at start: the file is left as it is, so nothing is lost by going on with the
    // defaults, and the save at the end is skipped quietly.
    const std::string text = "The settings file " + files_.settingsFile + " could not be read ("
        + FileErrorText(settingsReadError_) + "); the settings will not be saved.\n";
    std::fputs(text.c_str(), stderr);
    display_->AppendStatus(text.c_str());
}

void MainDialog::SetTitle(const std::string& path)
{
    setWindowTitle(QString::fromLocal8Bit(("Ravelin [" + PathFileName(path) + "]").c_str()));
}

void MainDialog::ShowCounters()
{
    if (counterTimer_->isActive())
        return; // the figures go up when it fires
    const auto now = std::chrono::steady_clock::now();
    if (now - countersShown_ < kCounterInterval) {
        counterTimer_->start(
            std::chrono::ceil<std::chrono::milliseconds>(countersShown_ + kCounterInterval - now));
        return;
    }
    DrawCounters();
}

void MainDialog::DrawCounters()
{
    countersShown_ = std::chrono::steady_clock::now();
    controls_.counterDisplay->setText(
        QStringLiteral("TX:%1 RX:%2").arg(counters_.tx).arg(counters_.rx));
}

void MainDialog::ClearCounters()
{
    counterTimer_->stop();
    controls_.counterDisplay->clear();
    counters_ = ByteCounters();
}

void MainDialog::CaptureStopped()
{
    dataCommands_->CaptureStopped();
}

void MainDialog::ShowBaudRate()
{
    if (!session_.IsOpen() && !session_.IsLost()) {
        controls_.baudLabel->clear();
        return;
    }
    // A port whose device has gone, before the window has closed it or while it is waited for,
    // cannot be read (-1): the label keeps the last rate it showed.
    const int32_t rate = session_.Port().GetBaudRate();
    if (rate >= 0)
        controls_.baudLabel->setText(QString::number(static_cast<uint32_t>(rate)));
}

void MainDialog::PostComMessage(uint32_t message, uint32_t wParam, intptr_t)
{
    // The user value (lParam) is always 0 for this window and is not looked at.
    auto* notification = new PortNotification(message, wParam);
    HandOver(notification);
    QCoreApplication::postEvent(this, notification);
}

bool MainDialog::event(QEvent* event)
{
    TakeOver(event);
    if (event->type() == static_cast<QEvent::Type>(DefaultComMessage())) {
        receive_->HandleNotification(static_cast<PortNotification*>(event)->WParam());
        session_.CheckPortGone();
        return true;
    }
    return QDialog::event(event);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event)
{
    TakeOver(event); // a port notification, for this window or another, may come through here
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == controls_.lineModeLabel) {
            OnLineModeClicked();
            return true;
        }
        if (watched == controls_.comLabel) {
            OnPortSelect();
            return true;
        }
        if (watched == controls_.baudLabel) {
            OnPortSettings();
            return true;
        }
    }
    if (keys_->Filter(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void MainDialog::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Esc closes this window. Enter on a focused push button clicks it, as
    // Space does: the buttons are no default buttons, so they leave Enter to the window.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Cancel: a send waiting for a reply ends its wait and its run.
        transmit_->EndWaits();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void MainDialog::OnStopRun()
{
    // Stop ends a wait for a reply at once, and the run with it.
    transmit_->EndWaits();
    const bool paused = controls_.stop->isChecked();
    display_->SetPaused(paused);
    controls_.stop->setText(paused ? QStringLiteral("Run") : QStringLiteral("Stop"));
    timing_.Reset();
}

void MainDialog::OnLineModeClicked()
{
    commandLineMode_ = commandLineMode_ == 0 ? 1 : 0;
    controls_.lineModeLabel->setText(
        commandLineMode_ == 1 ? QStringLiteral("ASC") : QStringLiteral("HEX"));
}

void MainDialog::OnPortSelect()
{
    // The rate as it was before the dialog: the device may go while the dialog is open.
    const int32_t rateBefore = session_.Port().GetBaudRate();
    PortSelectDialog dialog(session_.Name(), this);
    dialog.SetDevicesCommand([this](QWidget* parent) { OnDevices(parent); });
    if (dialog.exec() == QDialog::Accepted) {
        start_.device.clear(); // the user's port from now on
        session_.Select(dialog.SelectedPort(), rateBefore);
    }
}

void MainDialog::OnPortSettings()
{
    if (session_.Name().empty()) {
        ShowMessage("Select Port, please!");
        return;
    }
    if (!session_.IsOpen()) {
        ShowMessage("Open Port, please!");
        return;
    }
    PortSettingsSheet sheet(session_.Port(), this,
        IsRawTcpPort()
            ? QStringLiteral("Raw TCP: these settings are kept, but they do not reach the device.")
            : QString());
    sheet.exec();
    session_.SettingsChanged();
}

void MainDialog::OnTransferOptions()
{
    // The dialog edits signed delays; the command set keeps them as the file stores them.
    auto charDelay = static_cast<int32_t>(document_.Set().charDelay);
    auto blockDelay = static_cast<int32_t>(document_.Set().blockDelay);
    TransferOptionsDialog dialog(charDelay, blockDelay, options_, this);
    dialog.exec();
    document_.Set().charDelay = static_cast<uint32_t>(charDelay);
    document_.Set().blockDelay = static_cast<uint32_t>(blockDelay);
}

void MainDialog::OnAbout()
{
    AboutDialog about(this);
    about.exec();
}

void MainDialog::OnViewOptions()
{
    ViewOptionsDialog dialog(options_, this);
    dialog.exec();
    controls_.dataView->SetUtf8(options_.utf8Text);
    commandPanel_->UpdateListShowsText();
    commandPanel_->RebuildCommandList();
}
