#pragma once

#include "session/TerminationSignal.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;
class QWidget;

// Ends the program cleanly when it is asked to (TerminationSignal): ends every modal message box
// and dialog as if cancelled, then closes the window, so that the window's destroy step saves
// the settings and closes the port. A send or an upload that is waiting ends its wait at once and
// returns to the event loop. The window refuses to close while an upload runs; the request is then
// tried again until the upload is over. One object per process.
class TerminationRequest : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequest(QWidget& window, QObject* parent = nullptr);

private:
    void OnSignal();
    void CloseAll();

    QWidget& window_;
    TerminationSignal signal_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer retry_;
};
