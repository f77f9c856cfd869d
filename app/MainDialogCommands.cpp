// The main window's command side: the command panel wired to the window, the command line's
// send and the answers.
#include "app/MainDialog.h"

#include "app/CommandPanel.h"
#include "dialogs/AnswersDialog.h"
#include "resources/Ids.h"
#include "session/AnswerEngine.h"

#include <QLineEdit>
#include <QListWidget>

// Runs in the constructor after transmit_ exists and before WindowKeys, which takes
// *commandPanel_. Each handler goes through ConnectCommand, so a menu action and a button with the
// same id both reach it.
void MainDialog::ConnectCommands()
{
    // The lambdas read the handshake state and destroyed_ each time the panel asks.
    commandPanel_ = std::make_unique<CommandPanel>(
        document_, options_, [this] { return session_.Handshaking(); }, *transmit_,
        *controls_.commandList, *this, [this] { return destroyed_; }, folders_);
    for (const auto& [id, handler] : commandPanel_->Handlers())
        ConnectCommand(id, handler);
    ConnectCommand(IDC_SEND_LINE, [this](bool) {
        // Characters outside Latin-1 become '?' before sending; commandLineMode_ says whether the
        // text is hex (0) or plain text (1).
        transmit_->SendCommandLine(
            controls_.commandLine->text().toLatin1().toStdString(), commandLineMode_);
    });
    ConnectCommand(ID_COMMAND_ANSWERS, [this](bool) { OnAnswers(); });
    ConnectCommand(ID_COMMAND_ANSWERS_ON, [this](bool checked) { answers_->SetOn(checked); });
    connect(commandPanel_.get(), &CommandPanel::commandFileShown, this, &MainDialog::SetTitle);
    connect(commandPanel_.get(), &CommandPanel::lineSettingsLoaded, &session_,
        &PortSession::LineSettingsLoaded);
}

void MainDialog::OnAnswers()
{
    // The dialog edits a copy, so Cancel leaves the command set's answers untouched; only OK moves
    // the copy in.
    std::vector<AnswerRule> rules = document_.Set().answers;
    AnswersDialog dialog(
        rules, [this](size_t index) { return answers_->FiredCount(index); }, this);
    if (dialog.exec() == QDialog::Accepted)
        document_.Set().answers = std::move(rules);
}
