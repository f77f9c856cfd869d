#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

// "View Options": the display switches and the timing mode of TerminalOptions. OK writes them;
// Cancel writes nothing. The caller rebuilds its command list after either.
class ViewOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ViewOptionsDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    QCheckBox* commandData_;
    QCheckBox* commandNumbers_;
    QCheckBox* rxTx_;
    QCheckBox* txData_;
    QCheckBox* colorMode_;
    QComboBox* measureDelays_;
};
