// The main window's command side: the command panel wired to the window, and the command line's
// send.
#include "app/MainDialog.h"

#include "app/CommandPanel.h"
#include "resources/Ids.h"

#include <QLineEdit>
#include <QListWidget>

void MainDialog::ConnectCommands()
{
    commandPanel_ = std::make_unique<CommandPanel>(
        document_, options_, [this] { return session_.Handshaking(); }, *transmit_,
        *controls_.commandList, *this, [this] { return destroyed_; }, folders_);
    for (const auto& [id, handler] : commandPanel_->Handlers())
        ConnectCommand(id, handler);
    ConnectCommand(IDC_SEND_LINE, [this](bool) {
        transmit_->SendCommandLine(
            controls_.commandLine->text().toLatin1().toStdString(), commandLineMode_);
    });
    connect(commandPanel_.get(), &CommandPanel::commandFileShown, this, &MainDialog::SetTitle);
    connect(commandPanel_.get(), &CommandPanel::lineSettingsLoaded, &session_,
        &PortSession::LineSettingsLoaded);
}
