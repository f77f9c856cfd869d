#include "app/TerminationRequest.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals {SIGTERM, SIGINT, SIGHUP};

// The write end of the self-pipe, for the handler; -1 when no object is listening.
volatile sig_atomic_t pipeWriteFd = -1;

extern "C" void OnTerminationSignal(int)
{
    // Only async-signal-safe calls here: one byte wakes the notifier on the event loop.
    const int savedErrno = errno;
    const char byte = 1;
    if (pipeWriteFd >= 0) [[maybe_unused]]
        const ssize_t written = write(pipeWriteFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationRequest::TerminationRequest(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the default handling stays: the program can still be ended
    readEnd_.Reset(fds[0]);
    writeEnd_.Reset(fds[1]);
    pipeWriteFd = writeEnd_.Get();
    notifier_ = new QSocketNotifier(readEnd_.Get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequest::Drain);

    struct sigaction action
    { };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

TerminationRequest::~TerminationRequest()
{
    if (!notifier_)
        return;
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    pipeWriteFd = -1;
}

void TerminationRequest::Drain()
{
    char bytes[64];
    while (read(readEnd_.Get(), bytes, sizeof bytes) > 0) { }
    emit requested();
}
