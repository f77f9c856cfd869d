// The main window's console view: a terminal that takes the data view's place when View >
// Console is checked. The receive path feeds it the received bytes (DataDisplay::SetConsole);
// what it sends goes to the port here.
#include "app/MainDialog.h"

#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "controls/FindBar.h"
#include "resources/Ids.h"
#include "settings/TerminalOptions.h"

#include <QAction>

void MainDialog::ConnectConsole()
{
    controls_.console->SetSink(
        [this](const char* bytes, std::size_t size) { SendConsoleBytes(bytes, size); });
}

void MainDialog::ConnectViewMenu()
{
    ConnectCommand(ID_VIEW_CONSOLE, [this](bool checked) {
        options_.console = checked;
        start_.console = false; // the user's choice from now on
        ShowConsole(checked);
    });
    ConnectCommand(ID_VIEW_BACKSPACE_DEL, [this](bool checked) {
        options_.consoleBackspace = checked ? BackspaceCode::Del : BackspaceCode::Bs;
        controls_.console->SetBackspace(options_.consoleBackspace);
    });
}

void MainDialog::ShowConsole(bool on)
{
    controls_.console->SetBackspace(options_.consoleBackspace);
    controls_.FindAction(ID_VIEW_CONSOLE)->setChecked(on);
    controls_.FindAction(ID_VIEW_BACKSPACE_DEL)
        ->setChecked(options_.consoleBackspace == BackspaceCode::Del);
    display_->SetConsole(on ? controls_.console : nullptr);
    controls_.findBar->Close(); // it searched the view that goes
    QWidget* shown = on ? static_cast<QWidget*>(controls_.console) : controls_.dataView;
    QWidget* hidden = on ? static_cast<QWidget*>(controls_.dataView) : controls_.console;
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
