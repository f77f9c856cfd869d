#include "app/TerminalApp.h"

#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminationRequest.h"

#include <csignal>

int TerminalApp::Run()
{
    return Run(DefaultMainDialogFiles());
}

int TerminalApp::Run(const MainDialogFiles& files)
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the capture, log
    // and file saves report, instead of the signal ending the program with everything unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    MainDialog window(files);
    // Asked to end (logout, kill, Ctrl+C): the window closes as if the user closed it.
    TerminationRequest termination(window);
    window.exec();
    return 0;
}
