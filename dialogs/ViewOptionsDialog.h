#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
struct TerminalOptions;

// "View Options": the display switches and the timing mode of the caller's TerminalOptions
// (which must outlive the dialog). OK writes them; Cancel writes nothing. The caller rebuilds
// its command list after either.
class ViewOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ViewOptionsDialog(TerminalOptions& options, QWidget* parent = nullptr);

    void accept() override;

private:
    TerminalOptions& options_;
    QCheckBox* commandData_;
    QCheckBox* commandNumbers_;
    QCheckBox* rxTx_;
    QCheckBox* txData_;
    QCheckBox* colorMode_;
    QCheckBox* utf8Text_;
    QComboBox* measureDelays_;
};
