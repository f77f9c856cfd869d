/*
 * Carries out the Data menu's commands on objects the main window owns, all reached through the
 * Target given at construction. Handlers binds each menu identifier to a lambda capturing this, so
 * the object must stay in place while those handlers are connected. The toggles pass the new check
 * state through SetDataMenuCheck and act on the value it returns. Save, Clear and Upload work on
 * whichever of the console and data view is shown.
 */
#include "app/DataCommands.h"

#include "app/MainWindowControls.h"
#include "commands/CommandDocument.h"
#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "controls/FileFolders.h"
#include "controls/MessageBox.h"
#include "dialogs/UploadWindows.h"
#include "resources/Ids.h"
#include "serial/SerialWnd.h"
#include "session/Capture.h"
#include "session/ElapsedTime.h"
#include "session/FileUpload.h"
#include "session/ReceivePath.h"
#include "settings/Paths.h"
#include "settings/ProgramPaths.h"
#include "settings/SafeFile.h"
#include "settings/TerminalOptions.h"

#include <QFileDialog>

#include <optional>

DataCommands::DataCommands(Target target)
    : target_(std::move(target))
{ }

std::vector<DataCommands::Handler> DataCommands::Handlers()
{
    return {
        {ID_DATA_CLEAR, [this](bool) { OnClear(); }},
        {ID_DATA_HEX_MODE, [this](bool checked) { OnHexMode(checked); }},
        {ID_DATA_ASCII_FILTER, [this](bool checked) { OnAsciiFilter(checked); }},
        {ID_DATA_STORE_RX, [this](bool checked) { OnStoreRxData(checked); }},
        {ID_DATA_SAVE, [this](bool) { OnSaveDataFile(); }},
        {ID_DATA_UPLOAD, [this](bool) { OnUploadFile(); }},
    };
}

int DataCommands::SetDataMenuCheck(int id, int value)
{
    return target_.controls.SetMenuCheck(kDataMenuPosition, id, value);
}

void DataCommands::OnHexMode(bool checked)
{
    // Hex Mode keeps the value the menu reports, not the raw checked flag.
    target_.options.hexMode = static_cast<uint8_t>(SetDataMenuCheck(ID_DATA_HEX_MODE, checked));
}

void DataCommands::OnAsciiFilter(bool checked)
{
    target_.receive.SetAsciiFilter(SetDataMenuCheck(ID_DATA_ASCII_FILTER, checked) != 0);
}

void DataCommands::OnStoreRxData(bool checked)
{
    CaptureFile& capture = target_.capture;
    const bool capturing = SetDataMenuCheck(ID_DATA_STORE_RX, checked) != 0;
    // Any running capture is closed first, even when turning capture on, so each toggle starts a
    // new Open.
    capture.Close();
    if (!capturing)
        return;
    // The data folder is made only now, so that a program that never captures leaves none.
    MakeDirectories(PathDirectory(target_.captureFile));
    // On failure the check mark is taken back, so the menu never shows a capture that is not
    // running.
    if (!capture.Open(target_.captureFile)) {
        SetDataMenuCheck(ID_DATA_STORE_RX, 0);
        ShowMessageWithDetails(
            QString::fromLocal8Bit(("Error open " + capture.Path() + " !").c_str()),
            QString::fromLocal8Bit(FileErrorText(capture.Error()).c_str()));
    }
}

void DataCommands::CaptureStopped()
{
    SetDataMenuCheck(ID_DATA_STORE_RX, 0);
    target_.display.AppendStatus(CaptureStoppedText(target_.capture).c_str());
}

void DataCommands::OnSaveDataFile()
{
    // With the console shown, its lines (scrollback and screen) are the data to save.
    std::vector<std::string> text;
    DataView& view = *target_.controls.dataView;
    if (target_.display.Console()) {
        text = target_.controls.console->Screen().Text();
    } else if (const int lines = view.LineCount(); lines >= 2) {
        for (int i = 0; i < lines; ++i)
            text.push_back(view.LineText(i));
    }
    if (text.empty()) {
        ShowMessage("Data list empty!");
        return;
    }
    QFileDialog chooser(&target_.window);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({QStringLiteral("log files (*.log)"), QStringLiteral("All Files (*)")});
    // The filter lists *.log, but a name typed without a suffix gets ".txt".
    chooser.setDefaultSuffix(QStringLiteral("txt"));
    chooser.setDirectory(target_.folders.StartFolder(FileKind::Data));
    chooser.selectFile(QString::fromLocal8Bit(target_.document.Set().logFileName.c_str()));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // The chosen folder is remembered before writing, so a failed write still moves the next
    // dialog's start.
    target_.folders.Chosen(FileKind::Data, chooser.selectedFiles().front());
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

void DataCommands::OnClear()
{
    // Clear resets the counters, the shown view and the elapsed timing together.
    target_.clearCounters();
    if (target_.display.Console())
        target_.controls.console->Clear();
    else
        target_.controls.dataView->SetText("");
    target_.timing.Reset();
}

void DataCommands::OnUploadFile()
{
    if (const std::optional<std::string> path
        = ChooseUploadFile(&target_.window, target_.folders)) {
        const CommandSet& set = target_.document.Set();
        UploadProgressWindow progress(&target_.window);
        // The upload takes its character and block delays from the current command set. The
        // progress window lives only for the duration of this call.
        UploadFile(*path,
            {target_.port, target_.display, target_.timing, target_.counters,
                target_.counterDisplay, progress, target_.messages, set.charDelay, set.blockDelay,
                target_.options});
    }
}
