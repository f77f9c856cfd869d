#include "app/MainWindowControls.h"

#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "controls/FindBar.h"
#include "controls/SingleLineEdit.h"
#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <initializer_list>

namespace {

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
            kSeparator,
            {ID_COMMAND_ANSWERS, "Ans&wers..."},
            {ID_COMMAND_ANSWERS_ON, "Answers &On", Mark::Off},
        }},
    {"&Data",
        {
            {ID_DATA_CLEAR, "&Clear"},
            {ID_DATA_BREAK, "Break"},
            kSeparator,
            {ID_DATA_HEX_MODE, "Hex Mode", Mark::On},
            {ID_DATA_ASCII_FILTER, "ASCII Filter", Mark::On},
            {ID_DATA_STORE_RX, "Store Rx Data", Mark::On},
            {ID_DATA_LOG_TO_FILE, "&Log to File...", Mark::Off},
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

MainWindowControls::MainWindowControls(QWidget* window)
{
    CreateMenu(window);
    CreateControls(window);
}

void MainWindowControls::SizeWindow(QWidget* window) const
{
    window->setMinimumSize(kMinimumWidth, kMinimumHeight);
    window->resize(kClientWidth, kClientHeight + menuBar->sizeHint().height());
}

void MainWindowControls::CreateMenu(QWidget* window)
{
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(ObjectName(IDR_MAIN_MENU));
    for (const MenuSpec& spec : kMenuBar) {
        QMenu* menu = menuBar->addMenu(QString::fromLatin1(spec.title));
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

void MainWindowControls::CreateControls(QWidget* window)
{
    client = new QWidget(window);
    for (const auto& [kind, spec] : kWindowControls) {
        QWidget* control = NewControl(kind, spec.text, client);
        if (spec.id != 0)
            control->setObjectName(ObjectName(spec.id));
        PlaceControl(control, client, spec.x, spec.y, spec.width, spec.height);
    }
    commandList = FindControl<QListWidget>(client, IDC_COMMAND_LIST);
    dataView = FindControl<DataView>(client, IDC_DATA_VIEW);
    console = FindControl<ConsoleView>(client, IDC_CONSOLE_VIEW);
    commandLine = FindControl<QLineEdit>(client, IDC_COMMAND_LINE);
    counterDisplay = FindControl<QLineEdit>(client, IDC_COUNTERS);
    frame = FindControl<QGroupBox>(client, IDC_FRAME);
    stop = FindControl<QPushButton>(client, IDC_STOP);
    dtrBox = FindControl<QCheckBox>(client, IDC_DTR);
    rtsBox = FindControl<QCheckBox>(client, IDC_RTS);
    ctsBox = FindControl<QCheckBox>(client, IDC_CTS);
    dsrBox = FindControl<QCheckBox>(client, IDC_DSR);
    cdBox = FindControl<QCheckBox>(client, IDC_CD);
    riBox = FindControl<QCheckBox>(client, IDC_RI);
    lineModeLabel = FindControl<QLabel>(client, IDC_LINE_MODE);
    comLabel = FindControl<QLabel>(client, IDC_COM_LABEL);
    baudLabel = FindControl<QLabel>(client, IDC_BAUD_LABEL);
    findBar = new FindBar(client);
    frame->lower(); // behind the controls it surrounds; the tab order stays as created
}

void MainWindowControls::Layout(int width, int height)
{
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width, top);
    client->setGeometry(0, top, width, height - top);
    const int w = client->width();
    const int h = client->height();
    frame->setGeometry(kFrameSideMargin, 0, w - 2 * kFrameSideMargin, h - kFrameBottomGap);
    const int viewWidth = w - kDataViewLeft - kDataViewRightGap;
    const int barHeight = findBar->isHidden() ? 0 : findBar->sizeHint().height();
    const int viewHeight = h - kDataViewTop - kDataViewBottomGap - barHeight;
    dataView->setGeometry(kDataViewLeft, kDataViewTop, viewWidth, viewHeight);
    findBar->setGeometry(kDataViewLeft, kDataViewTop + viewHeight, viewWidth, barHeight);
    console->setGeometry(dataView->geometry());
    commandList->setGeometry(commandList->x(), commandList->y(), commandList->width(),
        h - kCommandListBottomGap - commandList->y());
    for (const BottomRow& row : kBottomRows) {
        for (const int id : row.ids)
            MoveTop(FindControl<QWidget>(client, id), h - row.top);
    }
}

QAction* MainWindowControls::FindAction(int id) const
{
    return menuBar->findChild<QAction*>(ObjectName(id));
}

QAbstractButton* MainWindowControls::FindButton(int id) const
{
    return client->findChild<QAbstractButton*>(ObjectName(id));
}

int MainWindowControls::SetMenuCheck(int position, int id, int value)
{
    const QList<QAction*> menus = menuBar->actions();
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
