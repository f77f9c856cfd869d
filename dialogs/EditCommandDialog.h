#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
struct Command;

// The modal "Edit Command" dialog: edits the name, data, repeat count, checksum and wait for a
// reply of one command, or, in terminator mode, only the data of the common terminator. It works on
// the Command it is given, which the caller passes as a working copy and stores only when exec()
// gives Accepted. The data is shown in the hex form or the text form by the "Hex" check box.
class EditCommandDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's two modes, numbered as its callers pass them.
    static constexpr int kTerminatorMode = 0;
    static constexpr int kCommandMode = 1;

    // hexMode is the view's hex mode: the data starts in the hex form when it is on, or when
    // the data cannot be shown as text.
    EditCommandDialog(int mode, bool hexMode, Command& command, QWidget* parent = nullptr);

    // Stores the edits into the command; in command mode, data without tokens keeps the
    // dialog open with "Enter command data!", and a wait whose pattern does not read with
    // "Enter the reply to wait for!" (the edits stay in the copy).
    void accept() override;

private:
    void OnHexToggled(bool hex);

    int mode_;
    bool hex_;
    Command& command_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* dataEdit_ = nullptr;
    QLineEdit* repeatEdit_ = nullptr;
    QCheckBox* hexBox_ = nullptr;
    QComboBox* checksumBox_ = nullptr;
    QCheckBox* waitBox_ = nullptr;
    QLineEdit* patternEdit_ = nullptr;
    QCheckBox* patternHexBox_ = nullptr;
    QLineEdit* timeoutEdit_ = nullptr;
    QComboBox* onTimeoutBox_ = nullptr;
};
