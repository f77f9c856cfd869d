#include "session/ReplyWatch.h"

#include "session/TerminationSignal.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <utility>

ReplyWatch::ReplyWatch(ReceiveTap& tap, std::string pattern)
    : tap_(tap)
    , matcher_(std::move(pattern))
    , since_(Clock::now())
{
    tap_.Add(*this);
}

ReplyWatch::~ReplyWatch()
{
    tap_.Remove(*this);
}

WaitOutcome ReplyWatch::Wait(std::chrono::milliseconds timeout)
{
    if (IsTerminationRequested())
        ended_ = true;
    if (!matched_ && !ended_ && timeout.count() > 0) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A termination signal ends the wait even where no window watches the signal's pipe: a
        // copy of the pipe's read end is watched here, and the window's own watch drains it.
        std::unique_ptr<QSocketNotifier> termination;
        UniqueFd pipeCopy(
            TerminationReadFd() >= 0 ? fcntl(TerminationReadFd(), F_DUPFD_CLOEXEC, 0) : -1);
        if (pipeCopy.IsValid()) {
            termination = std::make_unique<QSocketNotifier>(pipeCopy.Get(), QSocketNotifier::Read);
            QObject::connect(termination.get(), &QSocketNotifier::activated, &loop, [this] {
                ended_ = true;
                loop_->quit();
            });
        }
        loop_ = &loop;
        deadline.start(timeout);
        loop.exec();
        loop_ = nullptr;
    }
    if (IsTerminationRequested())
        ended_ = true;
    if (matched_)
        return WaitOutcome::Matched;
    return ended_ ? WaitOutcome::Ended : WaitOutcome::TimedOut;
}

void ReplyWatch::End()
{
    ended_ = true;
    if (loop_)
        loop_->quit();
}

void ReplyWatch::Received(const char* data, std::size_t size, Clock::time_point arrival)
{
    // A chunk whose first byte came before the command was sent is no reply to it.
    if (matched_ || arrival < since_)
        return;
    if (matcher_.Feed(data, size)) {
        matched_ = true;
        if (loop_)
            loop_->quit();
    }
}
