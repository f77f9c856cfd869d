// The main window's command side: the command panel wired to the window, and the window as
// the transmit engine sees it.
#include "app/MainDialog.h"

#include "app/CommandPanel.h"
#include "terminal/DataDisplay.h"

#include <QLineEdit>
#include <QListWidget>

void MainDialog::ConnectCommands()
{
    commandPanel_ = std::make_unique<CommandPanel>(document_, options_, handshaking_, transmit_,
        *commandList_, *this, [this] { return destroyed_; });
    for (const auto& [id, handler] : commandPanel_->Handlers())
        ConnectCommand(id, handler);
    connect(commandPanel_.get(), &CommandPanel::commandFileShown, this, &MainDialog::SetTitle);
    connect(commandPanel_.get(), &CommandPanel::lineSettingsLoaded, this, [this] {
        ShowBaudRate();
        UpdateHandshakeControls();
        RefreshModemLines();
    });
}

uint32_t MainDialog::WriteByte(uint8_t byte, uint32_t timeoutMs)
{
    port_.Write(&byte, 1, nullptr, nullptr, timeoutMs);
    return port_.LastError();
}

void MainDialog::SendBreak()
{
    port_.SendBreak();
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
    display_->ReportPortError(code, port_.GetErrorText(code));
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
    return commandList_->count();
}

int MainDialog::SelectedCommand() const
{
    return commandPanel_->SelectedCommand();
}

void MainDialog::SelectCommand(int index)
{
    commandList_->setCurrentRow(index);
}

std::string MainDialog::CommandLineText() const
{
    return commandLine_->text().toLatin1().toStdString();
}
