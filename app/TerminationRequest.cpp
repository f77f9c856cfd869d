#include "app/TerminationRequest.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

namespace {

constexpr int kRetryIntervalMs = 200;

} // namespace

TerminationRequest::TerminationRequest(QWidget& window, QObject* parent)
    : QObject(parent)
    , window_(window)
{
    if (!signal_.IsInstalled())
        return;
    notifier_ = new QSocketNotifier(signal_.ReadFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequest::OnSignal);
    retry_.setInterval(kRetryIntervalMs);
    connect(&retry_, &QTimer::timeout, this, &TerminationRequest::CloseAll);
}

void TerminationRequest::OnSignal()
{
    signal_.Drain();
    CloseAll();
}

void TerminationRequest::CloseAll()
{
    // Every modal box and dialog ends first, as if cancelled. The code that opened one goes on
    // when its own event loop returns (the window's start-up step, for the open error), so the
    // window closes on a later try, from the event loop that runs it, and not from under that
    // code. A box that code opens meanwhile is closed by that try.
    bool modalEnded = false;
    while (QPointer<QWidget> modal = QApplication::activeModalWidget()) {
        if (modal == &window_)
            break;
        modalEnded = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal && modal->isVisible())
            break; // it refused: the next try asks again
    }
    if (!modalEnded && window_.close())
        retry_.stop();
    else
        retry_.start();
}
