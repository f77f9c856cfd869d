/*
 * Runs every pending Qt event once, without waiting for more.
 */
#include "session/EventPump.h"

#include <QCoreApplication>

void PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
