// The main window's console view: a terminal that takes the data view's place when View >
// Console is checked. The receive path feeds it the received bytes (DataDisplay::SetConsole);
// what it sends goes to the port here.
#include "app/MainDialog.h"

#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "resources/Ids.h"
#include "settings/TerminalOptions.h"

#include <QAction>
#include <QMenuBar>

void MainDialog::ConnectConsole()
{
    console_->SetSink(
        [this](const char* bytes, std::size_t size) { SendConsoleBytes(bytes, size); });
}

void MainDialog::ConnectViewMenu()
{
    ConnectCommand(ID_VIEW_CONSOLE, [this](bool checked) {
        options_.console = checked;
        ShowConsole(checked);
    });
    ConnectCommand(ID_VIEW_BACKSPACE_DEL, [this](bool checked) {
        options_.consoleBackspace = checked ? BackspaceCode::Del : BackspaceCode::Bs;
        console_->SetBackspace(options_.consoleBackspace);
    });
}

void MainDialog::ShowConsole(bool on)
{
    console_->SetBackspace(options_.consoleBackspace);
    menuBar_->findChild<QAction*>(ObjectName(ID_VIEW_CONSOLE))->setChecked(on);
    menuBar_->findChild<QAction*>(ObjectName(ID_VIEW_BACKSPACE_DEL))
        ->setChecked(options_.consoleBackspace == BackspaceCode::Del);
    display_->SetConsole(on ? console_ : nullptr);
    QWidget* shown = on ? static_cast<QWidget*>(console_) : dataView_;
    QWidget* hidden = on ? static_cast<QWidget*>(dataView_) : console_;
    const bool hadFocus = hidden->hasFocus();
    hidden->hide();
    shown->show();
    if (hadFocus || on)
        shown->setFocus();
}

void MainDialog::SendConsoleBytes(const char* bytes, std::size_t size)
{
    // Sent as typed text; its echo into the data view is left out while the console is shown.
    transmit_->SendTypedText(std::string_view(bytes, size));
    ShowCounters();
}
