#include "app/TerminalApp.h"

#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminationRequest.h"
#include "settings/ProgramPaths.h"

int TerminalApp::Run()
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    ProgramPath();
    MainDialog window;
    // Asked to end (logout, kill, Ctrl+C): the window closes as if the user closed it.
    TerminationRequest termination(window);
    window.exec();
    return 0;
}
