// The main window's start on what the command line chose: a device, a command file, a baud rate
// and the console view for this run, over the stored settings, and the lock that keeps a second
// window from writing over the first one's settings.
#include "app/MainDialog.h"

#include "controls/DataDisplay.h"
#include "serial/SystemErrorText.h"

#include <cstdio>

void MainDialog::LockSettings()
{
    if (settingsLock_.Acquire(files_.settingsFile))
        return;
    settingsLockedElsewhere_ = true;
    const int pid = settingsLock_.HolderPid();
    const std::string holder
        = pid != 0 ? "another Ravelin (process " + std::to_string(pid) + ")" : "another Ravelin";
    const std::string text = "The settings file " + files_.settingsFile + " is in use by " + holder
        + "; this window's settings will not be saved (--settings FILE gives it a file of its "
          "own).\n";
    std::fputs(text.c_str(), stderr);
    display_->AppendStatus(text.c_str());
}

void MainDialog::ApplyStartOptions(StoredSettings& stored)
{
    storedPort_ = stored.port;
    storedConsole_ = options_.console;
    if (!start_.device.empty())
        stored.port = start_.device;
    if (!start_.commandFile.empty())
        stored.file = start_.commandFile;
    if (start_.console)
        options_.console = true;
}

void MainDialog::ApplyStartBaudRate()
{
    if (start_.baudRate == 0 || !session_.IsOpen())
        return;
    CSerialWnd& port = session_.Port();
    const uint32_t error
        = port.SetLineParameters(start_.baudRate, static_cast<uint8_t>(port.GetDataBits()),
            static_cast<uint8_t>(port.GetParity()), static_cast<uint8_t>(port.GetStopBits()));
    session_.SettingsChanged();
    if (error != 0) {
        const std::string text = "The port refused " + std::to_string(start_.baudRate)
            + " baud: " + SystemErrorText(error) + "\n";
        display_->AppendStatus(text.c_str());
    }
}

std::string MainDialog::PortToStore() const
{
    return start_.device.empty() ? session_.Name() : storedPort_;
}

TerminalOptions MainDialog::OptionsToStore() const
{
    TerminalOptions stored = options_;
    if (start_.console)
        stored.console = storedConsole_;
    return stored;
}
