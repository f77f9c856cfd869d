#pragma once

#include "serial/platform/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in a terminal) into a Qt
// signal on the user-interface thread, so that the program can close its window and save its
// settings instead of dying on the spot. One object per process; the handlers stay installed
// until it goes.
class TerminationRequest : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequest(QObject* parent = nullptr);
    ~TerminationRequest() override;

signals:
    void requested();

private:
    void Drain();

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};
