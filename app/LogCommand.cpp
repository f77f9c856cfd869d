/*
 * Runs Log to File. Turning it on closes any open log, runs the Log File dialog, and opens the
 * session log. Turning it off or any failure clears both the menu check and options.log.on through
 * SetCheck, so the two never disagree. Resume reopens the log when options.log.on is already set,
 * reporting failure in the data view instead of a message box.
 */
#include "app/LogCommand.h"

#include "app/MainWindowControls.h"
#include "controls/DataDisplay.h"
#include "controls/FileFolders.h"
#include "controls/MessageBox.h"
#include "dialogs/LogFileDialog.h"
#include "resources/Ids.h"
#include "session/SessionLog.h"
#include "settings/Paths.h"
#include "settings/ProgramPaths.h"
#include "settings/SafeFile.h"
#include "settings/TerminalOptions.h"

#include <chrono>

LogCommand::LogCommand(Target target)
    : target_(std::move(target))
{ }

void LogCommand::SetCheck(bool on)
{
    target_.controls.SetMenuCheck(kDataMenuPosition, ID_DATA_LOG_TO_FILE, on ? 1 : 0);
    target_.options.log.on = on;
}

void LogCommand::OnLogToFile(bool checked)
{
    target_.log.Close();
    if (!checked) {
        SetCheck(false);
        return;
    }
    // The dialog edits a copy, so Cancel leaves the stored log options as they were.
    LogOptions chosen = target_.options.log;
    LogFileDialog dialog(chosen, target_.folders, &target_.window);
    if (dialog.exec() != QDialog::Accepted) {
        SetCheck(false);
        return;
    }
    target_.options.log = chosen;
    if (!Start()) {
        SetCheck(false);
        const CaptureFile& file = target_.log.File();
        ShowMessageWithDetails(QString::fromLocal8Bit(("Error open " + file.Path() + " !").c_str()),
            QString::fromLocal8Bit(FileErrorText(file.Error()).c_str()));
        return;
    }
    SetCheck(true);
}

void LogCommand::Resume()
{
    if (!target_.options.log.on)
        return;
    if (Start()) {
        SetCheck(true);
        return;
    }
    SetCheck(false);
    const CaptureFile& file = target_.log.File();
    const std::string text
        = "Log to File could not open " + file.Path() + " (" + FileErrorText(file.Error()) + ")\n";
    target_.display.AppendStatus(text.c_str());
}

bool LogCommand::Start()
{
    const LogOptions& options = target_.options.log;
    std::string path = options.file;
    // With no file chosen, a name is made from the port name and the current time. It goes in the
    // last data folder used, or in dataFolder when none is stored.
    if (path.empty()) {
        const std::string& last = target_.folders.Stored().data;
        const std::string& folder = last.empty() ? target_.dataFolder : last;
        path = folder + "/" + LogFileName(target_.portName(), std::chrono::system_clock::now());
    }
    // Missing folders are created before opening, so a new path can be written.
    MakeDirectories(PathDirectory(path));
    if (!target_.log.Open(path, options.append, options.responseTime))
        return false;
    const std::string text = "Log to File: " + path + "\n";
    target_.display.AppendStatus(text.c_str());
    return true;
}

void LogCommand::Stopped()
{
    SetCheck(false);
    target_.display.AppendStatus(WriteStoppedText("Log to File", target_.log.File()).c_str());
}
