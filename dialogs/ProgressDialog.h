#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless "Progress" window of a file upload: a message line, a progress bar and Cancel.
// While it exists its owner (the main window) is disabled, so no other command can start; the
// upload pumps the event queue through it at every progress step, which keeps received data
// flowing into the data view. Cancel and Esc only raise a flag that the upload polls.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // A bar from lower to upper. The bar's range is kept within 16 bits: above kMaxRange both
    // bounds are divided by the smallest divisor that brings the upper bound down to it.
    ProgressDialog(uint32_t lower, uint32_t upper);
    // Re-enables the owner if Create disabled it.
    ~ProgressDialog() override;

    // Disables owner when it is enabled (re-enabled when this window goes), sets the caption,
    // shows the window centred on owner and activates it. Owner may be null.
    void Create(const QString& caption, QWidget* owner);

    // Puts text into the message line.
    void SetText(const QString& text);
    // Processes waiting events, then moves the bar to position (in the unscaled range).
    void SetPosition(uint32_t position);
    // Processes waiting events, then answers whether Cancel was pressed since the last check,
    // and forgets the press.
    bool CheckCancelButton();

    uint32_t Divisor() const { return divisor_; }

    static constexpr uint32_t kMaxRange = 32700;

public slots:
    // Enter does nothing; Cancel, Esc and the window's close button only raise the flag.
    void accept() override { }
    void reject() override { cancelled_ = true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint32_t lower_;
    uint32_t upper_;
    uint32_t divisor_ = 1;
    bool cancelled_ = false;
    QPointer<QWidget> owner_;
    bool ownerDisabled_ = false;

    QLabel* message_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
