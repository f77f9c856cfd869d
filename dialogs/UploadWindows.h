#pragma once

#include "session/UploadProgress.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class FileFolders;
class ProgressDialog;
class QWidget;

// The open dialog of "Upload File", starting in the uploads' folder of folders: the chosen
// file's path, nothing when the user cancels.
std::optional<std::string> ChooseUploadFile(QWidget* parent, FileFolders& folders);

// An upload's progress as the "Progress" window shows it (ProgressDialog): Open creates the
// window over its owner, which stays disabled until Close or the end of this object.
class UploadProgressWindow : public UploadProgress
{
public:
    // owner may be null.
    explicit UploadProgressWindow(QWidget* owner);
    ~UploadProgressWindow() override;

    void Open(const std::string& caption, uint32_t length) override;
    void SetText(const std::string& text) override;
    void SetPosition(uint32_t position) override;
    bool IsCancelAsked() override;
    void Close() override;

private:
    QPointer<QWidget> owner_;
    std::unique_ptr<ProgressDialog> dialog_;
};
