// The main window's command side: the command panel wired to the window, and the window as
// the transmit engine sees it.
#include "app/MainDialog.h"

#include "app/CommandPanel.h"
#include "terminal/DataDisplay.h"

#include <QLineEdit>
#include <QListWidget>

void MainDialog::ConnectCommands()
{
    commandPanel_ = std::make_unique<CommandPanel>(
        document_, options_, [this] { return session_.Handshaking(); }, transmit_,
        *controls_.commandList, *this, [this] { return destroyed_; });
    for (const auto& [id, handler] : commandPanel_->Handlers())
        ConnectCommand(id, handler);
    connect(commandPanel_.get(), &CommandPanel::commandFileShown, this, &MainDialog::SetTitle);
    connect(commandPanel_.get(), &CommandPanel::lineSettingsLoaded, &session_,
        &PortSession::LineSettingsLoaded);
}

uint32_t MainDialog::WriteByte(uint8_t byte, uint32_t timeoutMs)
{
    session_.Port().Write(&byte, 1, nullptr, nullptr, timeoutMs);
    return session_.Port().LastError();
}

void MainDialog::SendBreak()
{
    session_.Port().SendBreak();
}

void MainDialog::AppendText(const char* text, COLORREF color)
{
    display_->Append(text, color);
}

void MainDialog::AppendLineFeed()
{
    display_->AppendLineFeed();
}

void MainDialog::ReportPortError(uint32_t code)
{
    display_->ReportPortError(code, session_.Port().GetErrorText(code));
}

void MainDialog::Transmitted(std::chrono::steady_clock::time_point start)
{
    display_->Timing().Transmitted(start);
}

void MainDialog::CountTransmitted(uint32_t bytes)
{
    counters_.tx += bytes;
}

int MainDialog::CommandListLines() const
{
    return controls_.commandList->count();
}

int MainDialog::SelectedCommand() const
{
    return commandPanel_->SelectedCommand();
}

void MainDialog::SelectCommand(int index)
{
    controls_.commandList->setCurrentRow(index);
}

std::string MainDialog::CommandLineText() const
{
    return controls_.commandLine->text().toLatin1().toStdString();
}
