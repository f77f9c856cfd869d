#include "app/TerminalApp.h"

#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminationRequest.h"
#include "settings/ProgramPaths.h"

#include <csignal>

int TerminalApp::Run()
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the capture, log
    // and file saves report, instead of the signal ending the program with everything unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    ProgramPath();
    MainDialog window;
    // Asked to end (logout, kill, Ctrl+C): the window closes as if the user closed it.
    TerminationRequest termination(window);
    window.exec();
    return 0;
}
