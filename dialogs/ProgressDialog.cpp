/*
 * Shows a progress window with a Cancel button for a long operation run by its caller. The
 * constructor scales a 32-bit range down by a divisor so that it fits the bar. Create disables the
 * owner, ties the window to the owner's window and centres it there; the destructor enables the
 * owner again. While the work runs, the caller reports progress through SetPosition and polls
 * CheckCancelButton, and both pump events first. The Enter key is swallowed both by the dialog and
 * by the default Cancel button.
 */
#include "dialogs/ProgressDialog.h"

#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"
#include "session/EventPump.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

namespace {

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The divisor is the ceiling of upper / kMaxRange, which keeps upper_ within kMaxRange; for
// example, upper = 3 * kMaxRange + 1 gives a divisor of 4. For an upper at or below kMaxRange the
// divisor keeps its initial value.
ProgressDialog::ProgressDialog(uint32_t lower, uint32_t upper)
    : QDialog(nullptr)
{
    // 64-bit arithmetic: upper + kMaxRange - 1 overflows 32 bits for the largest files.
    if (upper > kMaxRange)
        divisor_ = static_cast<uint32_t>((uint64_t {upper} + kMaxRange - 1) / kMaxRange);
    // Both ends are divided by the same divisor that SetPosition uses, so a position equal to
    // upper fills the bar.
    lower_ = lower / divisor_;
    upper_ = upper / divisor_;

    setObjectName(ObjectName(IDD_PROGRESS));
    setWindowTitle(QStringLiteral("Progress"));
    SetDialogSize(this, 214, 68);

    message_ = AddControl<QLabel>(this, this, {IDC_PROGRESS_MESSAGE, "", 8, 11, 198, 8});
    message_->setAlignment(Qt::AlignCenter);
    message_->setTextFormat(Qt::PlainText);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(ObjectName(IDC_PROGRESS_BAR));
    bar_->setTextVisible(false);
    PlaceControl(bar_, this, 9, 28, 196, 11);
    bar_->setRange(static_cast<int>(lower_), static_cast<int>(upper_));
    bar_->setValue(static_cast<int>(lower_));

    cancel_ = AddControl<QPushButton>(this, this, {IDCANCEL, "Cancel", 81, 47, 51, 15});
    cancel_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
    // A default button clicks itself on Enter; here Enter must do nothing.
    cancel_->installEventFilter(this);

    auto* edit = AddControl<QPlainTextEdit>(this, this, {IDC_PROGRESS_EDIT, "", 9, 42, 196, 12});
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->hide();
}

ProgressDialog::~ProgressDialog()
{
    // The owner first, so that it is enabled before this window goes and can take the focus.
    if (ownerDisabled_ && owner_)
        owner_->setEnabled(true);
}

void ProgressDialog::Create(const QString& caption, QWidget* owner)
{
    // The window is a top-level of its own, not a child of the owner: disabling a widget
    // disables its child windows too.
    owner_ = owner;
    // Only an owner that is enabled is disabled, and this is recorded so that the destructor never
    // enables an owner it did not disable.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        ownerDisabled_ = true;
    }
    setWindowTitle(caption);
    if (owner) {
        // Forces the native window to be created, so that windowHandle() is not null when the
        // transient parent is set.
        winId();
        if (QWindow* ownerWindow = owner->window()->windowHandle())
            windowHandle()->setTransientParent(ownerWindow);
        // Centres the frame on the owner's top-level window, not on the owner widget itself.
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
    activateWindow();
}

void ProgressDialog::SetText(const QString& text)
{
    message_->setText(text);
}

void ProgressDialog::SetPosition(uint32_t position)
{
    PumpMessages();
    // The position is divided by the constructor's divisor to stay within the bar's range.
    bar_->setValue(static_cast<int>(position / divisor_));
}

bool ProgressDialog::CheckCancelButton()
{
    PumpMessages();
    // Read and clear: each cancel is reported once only.
    const bool cancelled = cancelled_;
    cancelled_ = false;
    return cancelled;
}

void ProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape still reaches QDialog and rejects; only Return and Enter are ignored.
    if (IsEnterKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool ProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Swallows Enter before the focused default button can turn it into a click.
    if (watched == cancel_ && IsEnterKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}
