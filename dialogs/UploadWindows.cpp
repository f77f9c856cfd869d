/*
 * Wraps a ProgressDialog that exists only between Open and Close, so SetText, SetPosition and
 * IsCancelAsked must be called only in that span, and supplies the file chooser for uploads.
 */
#include "dialogs/UploadWindows.h"

#include "controls/FileFolders.h"
#include "dialogs/ProgressDialog.h"

#include <QFile>
#include <QFileDialog>

std::optional<std::string> ChooseUploadFile(QWidget* parent, FileFolders& folders)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Open"),
        folders.StartFolder(FileKind::Uploads), QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return std::nullopt;
    folders.Chosen(FileKind::Uploads, path);
    // encodeName gives the path in the file system's encoding; Open's decodeName turns such a
    // caption back for display.
    return QFile::encodeName(path).toStdString();
}

UploadProgressWindow::UploadProgressWindow(QWidget* owner)
    : owner_(owner)
{ }

UploadProgressWindow::~UploadProgressWindow() = default;

void UploadProgressWindow::Open(const std::string& caption, uint32_t length)
{
    dialog_ = std::make_unique<ProgressDialog>(0, length);
    // The caption names the file as the file system spells it.
    dialog_->Create(QFile::decodeName(caption.c_str()), owner_);
}

void UploadProgressWindow::SetText(const std::string& text)
{
    dialog_->SetText(QString::fromLocal8Bit(text.c_str()));
}

void UploadProgressWindow::SetPosition(uint32_t position)
{
    dialog_->SetPosition(position);
}

bool UploadProgressWindow::IsCancelAsked()
{
    return dialog_->CheckCancelButton();
}

void UploadProgressWindow::Close()
{
    // Destroying the dialog is what re-enables the owner.
    dialog_.reset();
}
