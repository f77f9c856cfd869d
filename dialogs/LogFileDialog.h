#pragma once

#include "settings/TerminalOptions.h"

#include <QDialog>

class FileFolders;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// Data > Log to File...: where the session log goes (a name made of date, time and port in the
// data folder, or a file the user chooses), whether an existing file is added to, and whether
// received lines give the response time. OK puts the choice into the options given.
class LogFileDialog : public QDialog
{
    Q_OBJECT

public:
    // log and folders belong to the caller; Browse... starts in and updates the data folder.
    LogFileDialog(LogOptions& log, FileFolders& folders, QWidget* parent = nullptr);

    void accept() override;

private:
    void OnBrowse();

    LogOptions& log_;
    FileFolders& folders_;
    QRadioButton* dated_;
    QRadioButton* chosen_;
    QLineEdit* path_;
    QCheckBox* append_;
    QCheckBox* responseTime_;
};
