#include "app/TerminalApp.h"

#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/ProgramPaths.h"

int TerminalApp::Run()
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    ProgramPath();
    MainDialog window;
    window.exec();
    return 0;
}
