#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLineEdit;
struct TerminalOptions;

// "Transfer Options": the main window's character and block delays, and the write time-out,
// upload block size and echo switch of TerminalOptions. OK writes them all, or, when a number
// field is refused, nothing, and the dialog stays open for a correction; Cancel writes nothing.
class TransferOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // charDelay and blockDelay (milliseconds) and options belong to the caller and must outlive
    // the dialog.
    TransferOptionsDialog(
        int32_t& charDelay, int32_t& blockDelay, TerminalOptions& options, QWidget* parent);

    void accept() override;

private:
    int32_t& charDelay_;
    int32_t& blockDelay_;
    TerminalOptions& options_;
    QLineEdit* charDelayEdit_;
    QLineEdit* blockDelayEdit_;
    QLineEdit* timeoutEdit_;
    QLineEdit* blockSizeEdit_;
    QCheckBox* sendEcho_;
};
