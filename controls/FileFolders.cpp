/*
 * Keeps one last folder per kind of file dialog and picks the folder each dialog opens in. Chosen
 * writes the folder of an absolute chosen file into that kind's slot of the DialogFolders record.
 * StartFolder reads that slot back as the second of its three candidates.
 */
#include "controls/FileFolders.h"

#include "settings/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>
#include <utility>

namespace {

// The kind's last folder, for a const or a changeable folders record.
template <class Folders> auto& LastFolder(Folders& folders, FileKind kind)
{
    // Devices, and any value outside the four listed kinds, lands on the devices folder below, so
    // every path returns a reference.
    switch (kind) {
    case FileKind::Commands:
        return folders.commands;
    case FileKind::Data:
        return folders.data;
    case FileKind::Uploads:
        return folders.uploads;
    case FileKind::Devices:
        break;
    }
    return folders.devices;
}

} // namespace

FileFolders::FileFolders(std::string dataFolder)
    : dataFolder_(std::move(dataFolder))
{ }

QString FileFolders::StartFolder(FileKind kind, const std::string& currentFile) const
{
    // Only an absolute path counts; an empty or relative currentFile gives an empty candidate,
    // which the loop skips.
    const bool hasFolder = !currentFile.empty() && currentFile[0] == '/';
    std::string fallback; // home, after the loop
    if (kind == FileKind::Data)
        fallback = dataFolder_;
    else if (kind == FileKind::Devices)
        fallback = "/dev";
    // The first candidate that is non-empty and an existing directory wins. For example, with kind
    // Commands, an empty currentFile and no last folder, all three are empty, so the result is
    // home.
    for (const std::string& folder : {hasFolder ? PathDirectory(currentFile) : std::string(),
             LastFolder(folders_, kind), fallback}) {
        if (!folder.empty() && QFileInfo(QFile::decodeName(folder.c_str())).isDir())
            return QFile::decodeName(folder.c_str());
    }
    return QDir::homePath();
}

void FileFolders::Chosen(FileKind kind, const QString& file)
{
    const QFileInfo info(file);
    // A relative name leaves the last folder unchanged. The folder is stored with the file-name
    // encoding, so StartFolder's decodeName gives the same text back.
    if (info.isAbsolute())
        LastFolder(folders_, kind) = QFile::encodeName(info.absolutePath()).toStdString();
}
