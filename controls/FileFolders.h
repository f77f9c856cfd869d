#pragma once

#include "settings/Settings.h"

#include <QString>

#include <string>

// The kinds of files whose dialogs each start in a folder of their own.
enum class FileKind { Commands, Data, Uploads, Devices };

// The folder each kind of file dialog starts in. Qt's file dialog remembers one last folder for
// the whole process, so a device browsed in /dev made /dev the start of the next command file's
// Save As; here each kind keeps the folder of the file last chosen for it. The main window keeps
// one, loaded from and saved to the settings file, and hands it to its file dialogs.
class FileFolders
{
public:
    // dataFolder: where data files start before one was chosen (the capture file's folder).
    explicit FileFolders(std::string dataFolder = {});

    void Load(const DialogFolders& folders) { folders_ = folders; }
    const DialogFolders& Stored() const { return folders_; }

    // The folder a dialog of kind starts in, the first of these that is a folder on disk: the
    // folder of currentFile when it is an absolute path (the current command file), the kind's
    // last folder, its default (the data folder for data files, /dev for devices), home.
    QString StartFolder(FileKind kind, const std::string& currentFile = {}) const;

    // file (an absolute path) was chosen in a dialog of kind: its folder becomes kind's last.
    void Chosen(FileKind kind, const QString& file);

private:
    DialogFolders folders_;
    std::string dataFolder_;
};
