#pragma once

#include "controls/ConsoleFind.h"
#include "controls/DataViewFind.h"

#include <QObject>

class CommandPanel;
class MainWindowControls;
class QEvent;
class QKeyEvent;
class QString;
class QWidget;
class TransmitEngine;
struct TerminalOptions;

// What a key does in the main window, on its way to the focused control: in the data view it is
// typed to the port (through the fixed key table, or as the keyboard produces it with Type As
// Text on); elsewhere Esc is swallowed and a hot key sends its command. Keys in the console and
// Alt keys are left alone. The data view's Paste to Port goes through here too. Ctrl+F opens the
// find bar over the data view, taken before the view's rule sends it, or over the console shown
// in its place; in the console itself, where Ctrl+F is a control code for the far end, it is
// Ctrl+Shift+F. In the find bar Esc closes it and the view has the keys again.
class WindowKeys : public QObject
{
    Q_OBJECT

public:
    // Everything belongs to window and must outlive this object.
    WindowKeys(QWidget& window, MainWindowControls& controls, const TerminalOptions& options,
        TransmitEngine& transmit, CommandPanel& commands);

    // For the window's application-wide event filter: true when event was a key for one of the
    // window's widgets and was taken here.
    bool Filter(QObject* watched, QEvent* event);

private:
    bool HandleKey(QWidget* target, QKeyEvent* event);
    // Ctrl+F (Ctrl+Shift+F in the console) and Esc in the find bar; true when event was one.
    bool HandleFindKey(QWidget* focus, QKeyEvent* event);
    // A key in the data view with Type As Text on; true when it was taken.
    bool HandleTextKey(QKeyEvent* event);
    // Sends text as typed characters, line breaks as CR.
    void PasteToPort(const QString& text);

    QWidget& window_;
    MainWindowControls& controls_;
    const TerminalOptions& options_;
    TransmitEngine& transmit_;
    CommandPanel& commands_;
    DataViewFind dataFind_;
    ConsoleFind consoleFind_;
};
