#include "app/MainDialog.h"

#include "app/EventRegistry.h"
#include "app/PostedHandOver.h"
#include "app/VirtualKeys.h"
#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/SingleLineEdit.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/PortSelectDialog.h"
#include "dialogs/PortSettingsSheet.h"
#include "dialogs/TransferOptionsDialog.h"
#include "dialogs/UploadWindows.h"
#include "dialogs/ViewOptionsDialog.h"
#include "resources/Ids.h"
#include "serial/DeviceCheck.h"
#include "serial/DeviceDescription.h"
#include "serial/DeviceMap.h"
#include "serial/DeviceWatcher.h"
#include "session/FileUpload.h"
#include "session/KeyTranslation.h"
#include "session/TerminationSignal.h"
#include "settings/Paths.h"
#include "settings/ProgramPaths.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint32_t kQueueBytes = 2048;
constexpr uint32_t kModemLineEvents = EV_CTS | EV_DSR | EV_RLSD;
constexpr uint32_t kDefaultBaudRate = 9600;
constexpr int kDefaultDataBits = 8;
// How often a lost port's device is looked at besides the device-change notifications, ms.
constexpr int kReconnectRetryMs = 1000;

// Template size of the window's client area, pixels (2 per dialog unit).
constexpr int kClientWidth = 842;
constexpr int kClientHeight = 450;
// Smallest size of the window, pixels; its frame comes on top.
constexpr int kMinimumWidth = 450;
constexpr int kMinimumHeight = 400;

// Whether a menu command carries a check mark, and the mark it has until the start-up sets it.
enum class Mark { None, Off, On };

// A command of a menu; identifier 0 stands for a separator.
struct MenuCommand
{
    int id;
    const char* text;
    Mark mark = Mark::None;
};
constexpr MenuCommand kSeparator {0, nullptr};

struct MenuSpec
{
    const char* title;
    std::initializer_list<MenuCommand> commands;
};

// The menu bar, menu by menu. The marks of Data's first three commands are on, as the menu
// resource has them.
const MenuSpec kMenuBar[] = {
    {"&File",
        {
            {ID_FILE_NEW, "&New"},
            kSeparator,
            {ID_FILE_OPEN, "&Open"},
            {ID_FILE_SAVE_AS, "&Save As.."},
            kSeparator,
            {ID_APP_EXIT, "E&xit"},
        }},
    {"&Commands",
        {
            {ID_COMMAND_ADD, "&Add"},
            {ID_COMMAND_EDIT, "&Edit"},
            {ID_COMMAND_DELETE, "&Delete"},
            kSeparator,
            {ID_COMMAND_SEND, "&Send"},
            {ID_COMMAND_SEND_ALL, "Send All"},
            {ID_COMMAND_TERMINATOR, "Terminator"},
        }},
    {"&Data",
        {
            {ID_DATA_CLEAR, "&Clear"},
            {ID_DATA_BREAK, "Break"},
            kSeparator,
            {ID_DATA_HEX_MODE, "Hex Mode", Mark::On},
            {ID_DATA_ASCII_FILTER, "ASCII Filter", Mark::On},
            {ID_DATA_STORE_RX, "Store Rx Data", Mark::On},
            {ID_DATA_TYPE_AS_TEXT, "&Type As Text", Mark::Off},
            kSeparator,
            {ID_DATA_SAVE, "&Save Data File"},
            {ID_DATA_UPLOAD, "Upload File"},
        }},
    {"&Options",
        {
            {ID_OPTIONS_PORT_SELECT, "&Port Select"},
            {ID_OPTIONS_PORT_SETTINGS, "Port &Settings..."},
            {ID_OPTIONS_DEVICES, "&Devices..."},
            kSeparator,
            {ID_OPTIONS_TRANSFER, "&Transfer"},
            {ID_OPTIONS_VIEW, "View"},
            kSeparator,
            {ID_OPTIONS_RECONNECT, "&Reconnect", Mark::On},
        }},
    {"&View",
        {
            {ID_VIEW_CONSOLE, "&Console", Mark::Off},
            {ID_VIEW_BACKSPACE_DEL, "&Backspace Sends DEL", Mark::Off},
        }},
    {"&Help",
        {
            {ID_HELP, "&Manual"},
            kSeparator,
            {ID_APP_ABOUT, "&About Ravelin..."},
        }},
};

// The kinds of control of the window's template.
enum class ControlKind {
    Button, // Enter never presses a button of this window
    ToggleButton, // keeps its state: Stop / Run
    ClickButton, // takes the focus from a click only, no tab stop
    LineBox, // check box of a modem line, its text on the left
    Label,
    CentredLabel,
    Counters, // read-only and never focused, like a disabled field, but kept legible
    CommandLine,
    CommandList,
    Frame, // group box drawn behind the controls it surrounds, letting clicks through
    DataView,
    ConsoleView, // hidden until View > Console puts it in the data view's place
};

// A control of the window's template: its kind and its line (dialog units).
struct WindowControl
{
    ControlKind kind;
    ControlSpec spec;
};

// The client area's controls in template order, which is also the tab order.
const WindowControl kWindowControls[] = {
    {ControlKind::Button, {ID_COMMAND_SEND, "Send >", 113, 168, 45, 14}},
    {ControlKind::Button, {ID_COMMAND_EDIT, "Edit", 62, 168, 45, 14}},
    {ControlKind::Button, {ID_COMMAND_ADD, "Add", 11, 168, 45, 14}},
    {ControlKind::Counters, {IDC_COUNTERS, "", 340, 210, 77, 12}},
    {ControlKind::CommandList, {IDC_COMMAND_LIST, "", 11, 17, 148, 144}},
    {ControlKind::Label, {0, "Commands", 15, 8, 35, 9}},
    {ControlKind::Label, {0, "Data", 170, 8, 36, 9}},
    {ControlKind::Frame, {IDC_FRAME, "", 3, 0, 414, 207}},
    {ControlKind::DataView, {IDC_DATA_VIEW, "", 164, 17, 248, 183}},
    {ControlKind::ConsoleView, {IDC_CONSOLE_VIEW, "", 164, 17, 248, 183}},
    {ControlKind::CommandLine, {IDC_COMMAND_LINE, "", 12, 189, 112, 12}},
    {ControlKind::ClickButton, {IDC_SEND_LINE, ">", 145, 189, 13, 11}},
    {ControlKind::Button, {ID_DATA_CLEAR, "Clear", 219, 210, 48, 12}},
    {ControlKind::LineBox, {IDC_DTR, "DTR", 3, 212, 26, 10}},
    {ControlKind::LineBox, {IDC_RTS, "RTS", 31, 212, 26, 10}},
    {ControlKind::LineBox, {IDC_CTS, "CTS", 86, 212, 26, 10}},
    {ControlKind::LineBox, {IDC_DSR, "DSR", 58, 212, 26, 10}},
    {ControlKind::ToggleButton, {IDC_STOP, "Stop", 166, 210, 48, 12}},
    {ControlKind::LineBox, {IDC_CD, "CD", 114, 212, 21, 10}},
    {ControlKind::Label, {IDC_LINE_MODE, "Hex", 127, 189, 15, 11}},
    {ControlKind::CentredLabel, {IDC_COM_LABEL, "COM", 272, 210, 26, 12}},
    {ControlKind::LineBox, {IDC_RI, "RI", 138, 212, 19, 10}},
    {ControlKind::CentredLabel, {IDC_BAUD_LABEL, "", 302, 210, 35, 12}},
};

// How the client area's controls follow its size, in pixels. The frame keeps its side margins
// and its gap to the bottom edge; the data view its top-left corner and its gaps to the right
// and bottom edges; the command list its top and its bottom's gap to the bottom edge.
constexpr int kFrameSideMargin = 7;
constexpr int kFrameBottomGap = 36;
constexpr int kDataViewLeft = 329;
constexpr int kDataViewTop = 34;
constexpr int kDataViewRightGap = 18;
constexpr int kDataViewBottomGap = 49;
constexpr int kCommandListBottomGap = 128;

// The rows of controls below the frame and the command list, each with its top's height above
// the bottom edge, pixels.
struct BottomRow
{
    int top;
    std::initializer_list<int> ids;
};
const BottomRow kBottomRows[] = {
    {114, {ID_COMMAND_ADD, ID_COMMAND_EDIT, ID_COMMAND_SEND}},
    {73, {IDC_COMMAND_LINE, IDC_LINE_MODE, IDC_SEND_LINE}},
    {26, {IDC_DTR, IDC_RTS, IDC_DSR, IDC_CTS, IDC_CD, IDC_RI}},
    {28, {IDC_STOP, ID_DATA_CLEAR, IDC_COM_LABEL, IDC_BAUD_LABEL, IDC_COUNTERS}},
};

// A new control of kind with text, a child of parent.
QWidget* NewControl(ControlKind kind, const char* text, QWidget* parent)
{
    const QString caption = QString::fromLatin1(text);
    switch (kind) {
    case ControlKind::Button:
    case ControlKind::ToggleButton:
    case ControlKind::ClickButton: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        button->setCheckable(kind == ControlKind::ToggleButton);
        if (kind == ControlKind::ClickButton)
            button->setFocusPolicy(Qt::ClickFocus);
        return button;
    }
    case ControlKind::LineBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setLayoutDirection(Qt::RightToLeft);
        return box;
    }
    case ControlKind::Label:
    case ControlKind::CentredLabel: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(
            (kind == ControlKind::Label ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        return label;
    }
    case ControlKind::Counters: {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        return field;
    }
    case ControlKind::CommandLine: {
        auto* edit = new QLineEdit(parent);
        KeepOnOneLine(edit);
        return edit;
    }
    case ControlKind::CommandList: {
        auto* list = new QListWidget(parent);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return list;
    }
    case ControlKind::Frame: {
        auto* frame = new QGroupBox(parent);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        return frame;
    }
    case ControlKind::DataView:
        return new DataView(parent);
    case ControlKind::ConsoleView: {
        auto* console = new ConsoleView(parent);
        console->hide();
        return console;
    }
    }
    return nullptr;
}

template <class Control> Control* FindControl(const QWidget* parent, int id)
{
    return parent->findChild<Control*>(ObjectName(id));
}

// Moves control's top to y, keeping its left edge and size.
void MoveTop(QWidget* control, int y)
{
    if (control)
        control->move(control->x(), y);
}

} // namespace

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

    CreateMenu();
    CreateControls();
    ConnectCommands();
    ConnectWindowCommands();
    ConnectViewMenu();
    display_ = std::make_unique<DataDisplay>(*dataView_, options_);
    commandSelection_ = std::make_unique<ListBoxSelection>(*commandList_);
    transmit_ = std::make_unique<TransmitEngine>(
        TransmitTarget {transmitPort_, *display_, timing_, counters_, *this, document_.Set(),
            *commandSelection_, messages_},
        options_);
    receive_ = std::make_unique<ReceivePath>(
        port_, *display_, timing_, capture_, counters_, *this, options_);
    reconnectTimer_ = new QTimer(this);
    reconnectTimer_->setInterval(kReconnectRetryMs);
    connect(reconnectTimer_, &QTimer::timeout, this, &MainDialog::TryReconnect);
    counterTimer_ = new QTimer(this);
    counterTimer_->setSingleShot(true);
    connect(counterTimer_, &QTimer::timeout, this, &MainDialog::ShowCounters);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kClientWidth, kClientHeight + menuBar_->sizeHint().height());
    qApp->installEventFilter(this);
}

MainDialog::~MainDialog()
{
    qApp->removeEventFilter(this);
    if (initialized_ && !destroyed_)
        Destroy();
}

void MainDialog::CreateMenu()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(ObjectName(IDR_MAIN_MENU));
    for (const MenuSpec& spec : kMenuBar) {
        QMenu* menu = menuBar_->addMenu(QString::fromLatin1(spec.title));
        for (const MenuCommand& command : spec.commands) {
            if (command.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromLatin1(command.text));
            action->setObjectName(ObjectName(command.id));
            action->setCheckable(command.mark != Mark::None);
            action->setChecked(command.mark == Mark::On);
        }
    }
    // F1 opens the manual too, except in the data view with the fixed key table, where F1 is a
    // key to send, which the keyboard rule takes first.
    FindAction(ID_HELP)->setShortcut(QKeySequence::HelpContents);
}

void MainDialog::ConnectCommand(int id, const std::function<void(bool)>& handler)
{
    if (QAction* action = FindAction(id))
        connect(action, &QAction::triggered, this, handler);
    if (auto* button = client_->findChild<QAbstractButton*>(ObjectName(id)))
        connect(button, &QAbstractButton::clicked, this, handler);
}

void MainDialog::ConnectWindowCommands()
{
    const auto refreshLines = [this](bool) { RefreshModemLines(); };
    const std::pair<int, std::function<void(bool)>> handlers[] = {
        {ID_APP_EXIT, [this](bool) { close(); }},
        {ID_DATA_CLEAR, [this](bool) { OnClear(); }},
        {ID_DATA_HEX_MODE, [this](bool checked) { OnHexMode(checked); }},
        {ID_DATA_ASCII_FILTER, [this](bool checked) { OnAsciiFilter(checked); }},
        {ID_DATA_STORE_RX, [this](bool checked) { OnStoreRxData(checked); }},
        {ID_DATA_TYPE_AS_TEXT, [this](bool checked) { options_.typeAsText = checked; }},
        {ID_DATA_SAVE, [this](bool) { OnSaveDataFile(); }},
        {ID_DATA_UPLOAD, [this](bool) { OnUploadFile(); }},
        {ID_OPTIONS_PORT_SELECT, [this](bool) { OnPortSelect(); }},
        {ID_OPTIONS_PORT_SETTINGS, [this](bool) { OnPortSettings(); }},
        {ID_OPTIONS_DEVICES, [this](bool) { OnDevices(this); }},
        {ID_OPTIONS_TRANSFER, [this](bool) { OnTransferOptions(); }},
        {ID_OPTIONS_VIEW, [this](bool) { OnViewOptions(); }},
        {ID_OPTIONS_RECONNECT, [this](bool checked) { OnReconnect(checked); }},
        {ID_HELP, [this](bool) { OpenManual(this); }},
        {ID_APP_ABOUT, [this](bool) { OnAbout(); }},
        {IDC_STOP, [this](bool) { OnStopRun(); }},
        {IDC_DTR, [this](bool) { ApplyDtr(); }},
        {IDC_RTS, [this](bool) { ApplyRts(); }},
        // The four indicators show the lines: a click puts the mark back to the line's state.
        {IDC_CTS, refreshLines},
        {IDC_DSR, refreshLines},
        {IDC_CD, refreshLines},
        {IDC_RI, refreshLines},
    };
    for (const auto& [id, handler] : handlers)
        ConnectCommand(id, handler);
}

QAction* MainDialog::FindAction(int id) const
{
    return menuBar_->findChild<QAction*>(ObjectName(id));
}

void MainDialog::CreateControls()
{
    client_ = new QWidget(this);
    for (const auto& [kind, spec] : kWindowControls) {
        QWidget* control = NewControl(kind, spec.text, client_);
        if (spec.id != 0)
            control->setObjectName(ObjectName(spec.id));
        PlaceControl(control, client_, spec.x, spec.y, spec.width, spec.height);
    }
    commandList_ = FindControl<QListWidget>(client_, IDC_COMMAND_LIST);
    dataView_ = FindControl<DataView>(client_, IDC_DATA_VIEW);
    console_ = FindControl<ConsoleView>(client_, IDC_CONSOLE_VIEW);
    commandLine_ = FindControl<QLineEdit>(client_, IDC_COMMAND_LINE);
    counterDisplay_ = FindControl<QLineEdit>(client_, IDC_COUNTERS);
    frame_ = FindControl<QGroupBox>(client_, IDC_FRAME);
    stop_ = FindControl<QPushButton>(client_, IDC_STOP);
    dtrBox_ = FindControl<QCheckBox>(client_, IDC_DTR);
    rtsBox_ = FindControl<QCheckBox>(client_, IDC_RTS);
    ctsBox_ = FindControl<QCheckBox>(client_, IDC_CTS);
    dsrBox_ = FindControl<QCheckBox>(client_, IDC_DSR);
    cdBox_ = FindControl<QCheckBox>(client_, IDC_CD);
    riBox_ = FindControl<QCheckBox>(client_, IDC_RI);
    lineModeLabel_ = FindControl<QLabel>(client_, IDC_LINE_MODE);
    comLabel_ = FindControl<QLabel>(client_, IDC_COM_LABEL);
    baudLabel_ = FindControl<QLabel>(client_, IDC_BAUD_LABEL);
    frame_->lower(); // behind the controls it surrounds; the tab order stays as created

    connect(dataView_, &DataView::pasteToPort, this, &MainDialog::PasteToPort);
    ConnectConsole();
    for (QLabel* label : {lineModeLabel_, comLabel_, baudLabel_})
        label->installEventFilter(this);
}

void MainDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), top);
    client_->setGeometry(0, top, width(), height() - top);
    ApplyLayout(client_->width(), client_->height());
}

void MainDialog::ApplyLayout(int w, int h)
{
    frame_->setGeometry(kFrameSideMargin, 0, w - 2 * kFrameSideMargin, h - kFrameBottomGap);
    dataView_->setGeometry(kDataViewLeft, kDataViewTop, w - kDataViewLeft - kDataViewRightGap,
        h - kDataViewTop - kDataViewBottomGap);
    console_->setGeometry(dataView_->geometry());
    commandList_->setGeometry(commandList_->x(), commandList_->y(), commandList_->width(),
        h - kCommandListBottomGap - commandList_->y());
    for (const BottomRow& row : kBottomRows) {
        for (const int id : row.ids)
            MoveTop(FindControl<QWidget>(client_, id), h - row.top);
    }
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
    if (initialized_ && !destroyed_ && !IsTerminationRequested() && !AskToSaveChanges()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MainDialog::Initialize()
{
    PushValues();
    options_.hexMode = 0;
    receive_->SetAsciiFilter(false);
    document_.Set().charDelay = 0;
    document_.Set().blockDelay = 0;
    counterTimer_->stop();
    counterDisplay_->clear();
    counters_ = ByteCounters();

    StoredSettings stored;
    int readError = 0;
    settingsReadError_
        = LoadSettings(files_.settingsFile, stored, options_, &readError) ? 0 : readError;
    ReportUnreadableSettings();
    portName_ = stored.port;
    document_.Set().filePath = stored.file;
    LoadPortEntries(stored.ports);
    FindAction(ID_OPTIONS_RECONNECT)->setChecked(options_.reconnect);

    const uint32_t openError = OpenPort();
    if (openError != 0)
        portName_.clear();

    LoadStoredCommands();
    UpdateHandshakeControls();
    ExtendEventMask();
    ShowBaudRate();
    ShowPortName(portName_);
    PushValues();
    ApplyRts();
    ApplyDtr();
    RefreshModemLines();
    // Any stored value other than 0 shows and works as hex: the check mark and the mode agree.
    options_.hexMode = static_cast<uint8_t>(
        SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, options_.hexMode != 0 ? 1 : 0));
    SetMenuCheck(kDataMenuPosition, ID_DATA_ASCII_FILTER, 0);
    SetMenuCheck(kDataMenuPosition, ID_DATA_STORE_RX, 0);
    SetMenuCheck(kDataMenuPosition, ID_DATA_TYPE_AS_TEXT, options_.typeAsText ? 1 : 0);
    dataView_->setFont(DataView::DefaultFont());
    ShowConsole(options_.console);

    deviceWatcher_ = std::make_unique<DeviceWatcher>(files_.deviceRoot);
    if (deviceWatcher_->IsValid()) {
        deviceNotifier_
            = std::make_unique<QSocketNotifier>(deviceWatcher_->fd(), QSocketNotifier::Read);
        connect(
            deviceNotifier_.get(), &QSocketNotifier::activated, this, &MainDialog::OnDeviceChange);
        WatchMappedFolders();
    }
    // A hang-up before the watch and the mask with EV_RLSD were in place is told by nothing else.
    CheckPortGone();
}

void MainDialog::Destroy()
{
    destroyed_ = true;
    transmit_->EndRuns();
    reconnectTimer_->stop();
    lost_.reset();
    deviceNotifier_.reset();
    deviceWatcher_.reset();
    capture_.Close();
    SaveAllSettings();
    document_.Set().commands.Clear();
    port_.Close();
}

void MainDialog::SaveAllSettings()
{
    // A settings file that could not be read is never overwritten.
    if (settingsReadError_ != 0)
        return;
    int error = 0;
    if (!SaveSettings(files_.settingsFile,
            StoredSettings {portName_, document_.FilePath(), PortEntries()}, options_, &error)) {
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

uint32_t MainDialog::OpenPort()
{
    const uint32_t error = OpenDevice(portName_);
    if (error != 0) {
        ShowMessageWithDetails(QString::fromLocal8Bit(("Error open " + portName_ + " !").c_str()),
            OpenFailureDetails(error));
    }
    return error;
}

uint32_t MainDialog::OpenDevice(const std::string& name)
{
    // What the path stands for is noted before the open: right after it, the path may name
    // another device already (a far end that closed at once frees its pty number).
    const std::string device = port_.GetDeviceName(name);
    const std::string byId = DescribeDevice(device, CurrentSystemRoots()).byId;
    const uint64_t link = LinkIdentity(device);
    const uint32_t error = port_.OpenWithWindow(name, this, 0, 0, kQueueBytes, kQueueBytes);
    if (error == 0)
        RememberOpenedDevice(device, byId, link);
    else if (error != ERROR_ALREADY_INITIALIZED)
        port_.Close(); // a device that went during the open's set-up left the port open
    return error;
}

void MainDialog::ExtendEventMask()
{
    port_.SetEventMask(port_.GetEventMask() | kModemLineEvents);
}

void MainDialog::SetTitle(const std::string& path)
{
    setWindowTitle(QString::fromLocal8Bit(("Ravelin [" + PathFileName(path) + "]").c_str()));
}

void MainDialog::ReadControls()
{
    dtr_ = dtrBox_->isChecked();
    dsr_ = dsrBox_->isChecked();
    cts_ = ctsBox_->isChecked();
    rts_ = rtsBox_->isChecked();
    paused_ = stop_->isChecked();
    cd_ = cdBox_->isChecked();
    ri_ = riBox_->isChecked();
    display_->SetPaused(paused_ != 0);
}

void MainDialog::PushValues()
{
    dtrBox_->setChecked(dtr_ != 0);
    dsrBox_->setChecked(dsr_ != 0);
    ctsBox_->setChecked(cts_ != 0);
    rtsBox_->setChecked(rts_ != 0);
    stop_->setChecked(paused_ != 0);
    cdBox_->setChecked(cd_ != 0);
    riBox_->setChecked(ri_ != 0);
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
    countersShown_ = now;
    counterDisplay_->setText(QStringLiteral("TX:%1 RX:%2").arg(counters_.tx).arg(counters_.rx));
}

void MainDialog::RefreshModemLines()
{
    ReadControls();
    dsr_ = port_.IsDsrOn();
    cd_ = port_.IsRlsdOn();
    ri_ = port_.IsRingOn();
    if (handshaking_ == 1) {
        cts_ = 1;
        rts_ = 1;
    } else {
        cts_ = port_.IsCtsOn();
    }
    PushValues();
}

void MainDialog::ApplyDtr()
{
    ReadControls();
    port_.SetDtrControl(dtr_ != 0 ? 1 : 0);
    RefreshModemLines();
}

void MainDialog::ApplyRts()
{
    ReadControls();
    if (handshaking_ != 1)
        port_.SetRtsControl(rts_ != 0 ? 1 : 0);
    RefreshModemLines();
}

void MainDialog::UpdateHandshakeControls()
{
    const bool userDriven = handshaking_ != 1;
    rtsBox_->setEnabled(userDriven);
    ctsBox_->setEnabled(userDriven);
}

void MainDialog::ShowBaudRate()
{
    if (!port_.IsOpen()) {
        baudLabel_->clear();
        return;
    }
    // A port whose device has gone, before the window has closed it, or that a failed open left
    // behind, cannot be read (-1): the label keeps the last rate it showed.
    const int32_t rate = port_.GetBaudRate();
    if (rate >= 0)
        baudLabel_->setText(QString::number(static_cast<uint32_t>(rate)));
}

void MainDialog::ShowPortName(const std::string& text)
{
    comLabel_->setText(QString::fromLocal8Bit(text.c_str()));
}

int MainDialog::SetMenuCheck(int position, int id, int value)
{
    const QList<QAction*> menus = menuBar_->actions();
    if (position < 0 || position >= menus.size() || !menus[position]->menu())
        return 0;
    QAction* item = menus[position]->menu()->findChild<QAction*>(ObjectName(id));
    if (!item)
        item = FindAction(id);
    if (!item)
        return 0;
    item->setChecked(value == 0 ? false : value == 1 ? true : !item->isChecked());
    return item->isChecked() ? 1 : 0;
}

void MainDialog::PostComMessage(uint32_t message, uint32_t wParam, intptr_t)
{
    // The user value (lParam) is always 0 for this window and is not looked at.
    auto* notification = new PortNotification(message, wParam);
    HandOver(this);
    QCoreApplication::postEvent(this, notification);
}

bool MainDialog::event(QEvent* event)
{
    TakeOver(this);
    if (event->type() == static_cast<QEvent::Type>(DefaultComMessage())) {
        receive_->HandleNotification(static_cast<PortNotification*>(event)->WParam());
        CheckPortGone();
        return true;
    }
    return QDialog::event(event);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event)
{
    TakeOver(this); // a port notification may come through here first
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lineModeLabel_) {
            OnLineModeClicked();
            return true;
        }
        if (watched == comLabel_) {
            OnPortSelect();
            return true;
        }
        if (watched == baudLabel_) {
            OnPortSettings();
            return true;
        }
    }
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
        return HandleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool MainDialog::HandleKey(QWidget* target, QKeyEvent* event)
{
    // Each key passes through here once, on its way to the widget that has the focus.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || target != focus || (event->modifiers() & Qt::AltModifier))
        return false;
    if (focus == console_)
        return false; // a terminal: every key is for the far end

    const int virtualKey = VirtualKeyFromQt(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (focus == dataView_ && options_.typeAsText)
        return HandleTextKey(event);
    if (focus == dataView_) {
        if (IsViewNavigationKey(virtualKey))
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && virtualKey != 0) {
            transmit_->SendTypedChar(
                TypedCharacter(virtualKey, event->modifiers() & Qt::ShiftModifier));
        }
        return true;
    }
    if (virtualKey == VK_ESCAPE) {
        event->accept();
        return true;
    }
    // A hot key is taken only when it sent a command; otherwise the focused control gets it.
    if (event->type() == QEvent::KeyPress && focus != commandLine_ && SendHotKey(virtualKey)) {
        event->accept();
        return true;
    }
    return false;
}

bool MainDialog::HandleTextKey(QKeyEvent* event)
{
    // Keys that send nothing stay with the view (navigation) or the window (shortcuts like F1).
    const TypedKey key = TranslateTypedKey(event->key(), event->modifiers(), event->text());
    if (key.action == TypedKeyAction::Navigate || key.action == TypedKeyAction::Ignore)
        return false;
    event->accept();
    if (event->type() != QEvent::KeyPress)
        return true;
    switch (key.action) {
    case TypedKeyAction::Copy:
        dataView_->copy();
        break;
    case TypedKeyAction::Paste:
        PasteToPort(QGuiApplication::clipboard()->text());
        break;
    default:
        transmit_->SendTypedText(key.bytes);
        break;
    }
    return true;
}

void MainDialog::PasteToPort(const QString& text)
{
    transmit_->SendTypedText(PasteBytes(text));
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
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void MainDialog::OnDeviceChange()
{
    if (!deviceWatcher_->TakeChanges())
        return;
    CheckPortGone(true);
    TryReconnect();
}

void MainDialog::OnStopRun()
{
    ReadControls();
    stop_->setText(paused_ ? QStringLiteral("Run") : QStringLiteral("Stop"));
    timing_.Reset();
}

void MainDialog::OnLineModeClicked()
{
    commandLineMode_ = commandLineMode_ == 0 ? 1 : 0;
    lineModeLabel_->setText(commandLineMode_ == 1 ? QStringLiteral("ASC") : QStringLiteral("HEX"));
}

// The three Data menu toggles: the menu item has flipped its check mark already when its
// handler runs, so checked is the new state.
void MainDialog::OnHexMode(bool checked)
{
    options_.hexMode
        = static_cast<uint8_t>(SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, checked));
}

void MainDialog::OnAsciiFilter(bool checked)
{
    receive_->SetAsciiFilter(SetMenuCheck(kDataMenuPosition, ID_DATA_ASCII_FILTER, checked) != 0);
}

void MainDialog::OnStoreRxData(bool checked)
{
    const bool capturing = SetMenuCheck(kDataMenuPosition, ID_DATA_STORE_RX, checked) != 0;
    capture_.Close();
    if (!capturing)
        return;
    // The data folder is made only now, so that a program that never captures leaves none.
    MakeDirectories(PathDirectory(files_.captureFile));
    if (!capture_.Open(files_.captureFile)) {
        SetMenuCheck(kDataMenuPosition, ID_DATA_STORE_RX, 0);
        ShowMessageWithDetails(
            QString::fromLocal8Bit(("Error open " + capture_.Path() + " !").c_str()),
            QString::fromLocal8Bit(FileErrorText(capture_.Error()).c_str()));
    }
}

void MainDialog::CaptureStopped()
{
    SetMenuCheck(kDataMenuPosition, ID_DATA_STORE_RX, 0);
    display_->AppendStatus(CaptureStoppedText(capture_).c_str());
}

void MainDialog::OnSaveDataFile()
{
    // With the console shown, its lines (scrollback and screen) are the data to save.
    std::vector<std::string> text;
    if (display_->Console()) {
        text = console_->Screen().Text();
    } else if (const int lines = dataView_->LineCount(); lines >= 2) {
        for (int i = 0; i < lines; ++i)
            text.push_back(dataView_->LineText(i));
    }
    if (text.empty()) {
        ShowMessage("Data list empty!");
        return;
    }
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({QStringLiteral("log files (*.log)"), QStringLiteral("All Files (*)")});
    chooser.setDefaultSuffix(QStringLiteral("txt"));
    chooser.selectFile(QString::fromLocal8Bit(document_.Set().logFileName.c_str()));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    switch (WriteLogFile(chooser.selectedFiles().front().toLocal8Bit().toStdString(), text)) {
    case LogFileResult::Written:
        break;
    case LogFileResult::NotCreated:
        ShowMessage("Error open file!");
        break;
    case LogFileResult::NotWritten:
        ShowMessage("Error write file!");
        break;
    }
}

void MainDialog::OnClear()
{
    counterTimer_->stop();
    counterDisplay_->clear();
    if (display_->Console())
        console_->Clear();
    else
        dataView_->SetText("");
    counters_ = ByteCounters();
    timing_.Reset();
}

void MainDialog::OnPortSelect()
{
    const int32_t oldRate = port_.GetBaudRate();
    const uint32_t rememberedRate
        = oldRate == 0 || oldRate == -1 ? kDefaultBaudRate : static_cast<uint32_t>(oldRate);
    PortSelectDialog dialog(portName_, this);
    dialog.SetDevicesCommand([this](QWidget* parent) { OnDevices(parent); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The user chose a port: a lost one is no longer waited for.
    lost_.reset();
    reconnectTimer_->stop();

    int32_t rate = port_.GetBaudRate();
    const uint32_t baudRate
        = rate == 0 || rate == -1 ? rememberedRate : static_cast<uint32_t>(rate);
    int32_t handshaking = port_.GetHandshaking();
    if (handshaking == -1)
        handshaking = 0;
    int32_t dataBits = port_.GetDataBits();
    if (dataBits == -1)
        dataBits = kDefaultDataBits;

    port_.Close();
    if (!dialog.SelectedPort().empty())
        portName_ = dialog.SelectedPort();
    if (OpenPort() != 0)
        portName_.clear();
    port_.Purge();
    port_.SetLineParameters(baudRate, static_cast<uint8_t>(dataBits), 0, 0);
    port_.SetHandshaking(handshaking);
    ExtendEventMask();
    ShowBaudRate();
    ShowPortName(portName_);
    PushValues();
    ApplyDtr();
    ApplyRts();
    port_.Purge();
    UpdateHandshakeControls();
    CheckPortGone();
}

void MainDialog::OnPortSettings()
{
    if (portName_.empty()) {
        ShowMessage("Select Port, please!");
        return;
    }
    if (!port_.IsOpen()) {
        ShowMessage("Open Port, please!");
        return;
    }
    PortSettingsSheet sheet(port_, this);
    sheet.exec();
    ShowBaudRate();
    port_.Purge();
    handshaking_ = port_.GetHandshaking();
    UpdateHandshakeControls();
    ApplyRts();
    ApplyDtr();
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

void MainDialog::OnUploadFile()
{
    if (const std::optional<std::string> path = ChooseUploadFile(this)) {
        UploadProgressWindow progress(this);
        UploadFile(*path,
            {port_, *display_, timing_, counters_, *this, progress, messages_,
                document_.Set().charDelay, document_.Set().blockDelay, options_});
    }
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
    UpdateListShowsText();
    RebuildCommandList();
}
