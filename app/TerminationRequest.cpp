#include "app/TerminationRequest.h"

#include <QApplication>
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
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == &window_ || !modal->close())
            break;
    }
    if (window_.close())
        retry_.stop();
    else
        retry_.start();
}
