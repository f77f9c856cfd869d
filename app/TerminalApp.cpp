#include "app/TerminalApp.h"

#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminationRequest.h"
#include "settings/ProgramPaths.h"

#include <QApplication>
#include <QTimer>

int TerminalApp::Run()
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    ProgramPath();
    MainDialog window;

    // Asked to end (logout, kill, Ctrl+C): close whatever dialog is open, then the window, so
    // that its destroy step saves the settings and closes the port. The window refuses while an
    // upload runs; the request is then tried again until the upload is over.
    TerminationRequest termination;
    QTimer retry;
    retry.setInterval(200);
    const auto closeAll = [&window, &retry] {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal == &window || !modal->close())
                break;
        }
        if (!window.close())
            retry.start();
    };
    QObject::connect(&termination, &TerminationRequest::requested, closeAll);
    QObject::connect(&retry, &QTimer::timeout, closeAll);

    window.exec();
    return 0;
}
