/*
 * Builds the log options dialog with Qt layouts and writes the choice into the caller's LogOptions
 * only on OK. An empty file name stands for the dated name, so the radio buttons start from
 * whether log.file is empty. The path edit is enabled only while "This file" is chosen. Typing a
 * path or picking one with Browse selects "This file". accept turns a relative name into one
 * inside the data folder.
 */
#include "dialogs/LogFileDialog.h"

#include "controls/FileFolders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

LogFileDialog::LogFileDialog(LogOptions& log, FileFolders& folders, QWidget* parent)
    : QDialog(parent)
    , log_(log)
    , folders_(folders)
{
    setObjectName(QStringLiteral("LogFileDialog"));
    setWindowTitle(QStringLiteral("Log to File"));
    dated_ = new QRadioButton(QStringLiteral("&Name from date, time and port, in the data folder"));
    dated_->setObjectName(QStringLiteral("dated"));
    chosen_ = new QRadioButton(QStringLiteral("&This file:"));
    chosen_->setObjectName(QStringLiteral("chosen"));
    path_ = new QLineEdit(QString::fromLocal8Bit(log.file.c_str()));
    path_->setObjectName(QStringLiteral("path"));
    path_->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    append_ = new QCheckBox(QStringLiteral("&Add to the file when it exists (else start it anew)"));
    append_->setObjectName(QStringLiteral("append"));
    append_->setChecked(log.append);
    responseTime_
        = new QCheckBox(QStringLiteral("&Response time: each received line with the time since "
                                       "the last send"));
    responseTime_->setObjectName(QStringLiteral("responseTime"));
    responseTime_->setChecked(log.responseTime);
    (log.file.empty() ? dated_ : chosen_)->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* grid = new QGridLayout;
    grid->addWidget(dated_, 0, 0, 1, 3);
    grid->addWidget(chosen_, 1, 0);
    grid->addWidget(path_, 1, 1);
    grid->addWidget(browse, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(append_);
    layout->addWidget(responseTime_);
    layout->addWidget(buttons);

    // The lambda runs once now to set the edit's first state, then on each toggle of chosen_.
    // Choosing dated_ also unchecks chosen_, because both radios end up in the dialog and are
    // auto-exclusive.
    const auto follow = [this] { path_->setEnabled(chosen_->isChecked()); };
    connect(chosen_, &QRadioButton::toggled, this, follow);
    follow();
    // textEdited fires only on typing, not on setText, so OnBrowse checks the radio itself.
    connect(path_, &QLineEdit::textEdited, this, [this] { chosen_->setChecked(true); });
    connect(browse, &QPushButton::clicked, this, &LogFileDialog::OnBrowse);
    connect(buttons, &QDialogButtonBox::accepted, this, &LogFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LogFileDialog::reject);
}

void LogFileDialog::OnBrowse()
{
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // The log is added to or started anew as chosen here, not replaced by the file dialog.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.setNameFilters({QStringLiteral("log files (*.log)"), QStringLiteral("All Files (*)")});
    chooser.setDefaultSuffix(QStringLiteral("log"));
    chooser.setDirectory(folders_.StartFolder(FileKind::Data));
    // A cancelled chooser leaves both the path and the folder as they were.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    folders_.Chosen(FileKind::Data, chooser.selectedFiles().front());
    path_->setText(chooser.selectedFiles().front());
    chosen_->setChecked(true);
}

void LogFileDialog::accept()
{
    // Trimming keeps stray spaces from making a name look relative or from ending up in the file
    // name.
    const std::string path = path_->text().trimmed().toLocal8Bit().toStdString();
    // Only an absolute path is kept; a name without a folder goes into the data folder.
    if (chosen_->isChecked() && !path.empty() && path[0] != '/') {
        const std::string folder = folders_.StartFolder(FileKind::Data).toLocal8Bit().toStdString();
        log_.file = folder + "/" + path;
    } else {
        // With the dated choice the file is stored empty whatever the edit holds, which is how the
        // dated name is recorded.
        log_.file = chosen_->isChecked() ? path : std::string();
    }
    log_.append = append_->isChecked();
    log_.responseTime = responseTime_->isChecked();
    QDialog::accept();
}
