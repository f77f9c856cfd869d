/*
 * Routes the main window's key events to the right use before they reach the focused control.
 * Filter passes only key presses and shortcut overrides for this window's widgets to HandleKey.
 * HandleKey tries the find keys first, then leaves keys in the find bar and in the console alone.
 * In the data view, keys go to HandleTextKey with Type As Text on, or else through the fixed
 * virtual-key table. Anywhere else, Esc is swallowed and hot keys send their command. Overrides
 * are accepted but act on nothing, so each key acts once, on its KeyPress.
 */
#include "app/WindowKeys.h"

#include "app/CommandPanel.h"
#include "app/MainWindowControls.h"
#include "app/VirtualKeys.h"
#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "controls/FindBar.h"
#include "session/KeyTranslation.h"
#include "session/TransmitEngine.h"
#include "settings/TerminalOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

WindowKeys::WindowKeys(QWidget& window, MainWindowControls& controls,
    const TerminalOptions& options, TransmitEngine& transmit, CommandPanel& commands)
    : window_(window)
    , controls_(controls)
    , options_(options)
    , transmit_(transmit)
    , commands_(commands)
    , dataFind_(*controls.dataView)
    , consoleFind_(*controls.console)
{
    // Paste to Port from the view's menu takes the same path as Ctrl+V with Type As Text on.
    connect(controls_.dataView, &DataView::pasteToPort, this, &WindowKeys::PasteToPort);
    // The find bar takes room from the views, so showing or hiding it lays the window out again.
    connect(controls_.findBar, &FindBar::visibilityChanged, this,
        [this] { controls_.Layout(window_.width(), window_.height()); });
}

bool WindowKeys::Filter(QObject* watched, QEvent* event)
{
    // Accepting a ShortcutOverride keeps a window shortcut from taking a key that is sent to the
    // port.
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_
        && HandleKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
}

bool WindowKeys::HandleKey(QWidget* target, QKeyEvent* event)
{
    // Each key passes through here once, on its way to the widget that has the focus.
    QWidget* focus = QApplication::focusWidget();
    // The filter sees the event at every widget it passes on its way; only the delivery to the
    // focus widget counts, and Alt keys are left to the menus.
    if (!focus || target != focus || (event->modifiers() & Qt::AltModifier))
        return false;
    // Find keys come first, so Ctrl+F opens the bar before the data view's rule sends it as a
    // byte.
    if (HandleFindKey(focus, event))
        return true;
    if (controls_.findBar->isAncestorOf(focus))
        return false; // the bar's own keys: Enter, Shift+Enter, typing the pattern
    if (focus == controls_.console)
        return false; // a terminal: every key is for the far end

    const int virtualKey = VirtualKeyFromQt(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (focus == controls_.dataView && options_.typeAsText)
        return HandleTextKey(event);
    if (focus == controls_.dataView) {
        if (IsViewNavigationKey(virtualKey))
            return false;
        event->accept();
        // A key with no virtual key (0) is swallowed without sending anything.
        if (event->type() == QEvent::KeyPress && virtualKey != 0) {
            transmit_.SendTypedChar(
                TypedCharacter(virtualKey, event->modifiers() & Qt::ShiftModifier));
        }
        return true;
    }
    if (virtualKey == VK_ESCAPE) {
        event->accept();
        return true;
    }
    // A hot key is taken only when it sent a command; otherwise the focused control gets it.
    if (event->type() == QEvent::KeyPress && focus != controls_.commandLine
        && commands_.SendHotKey(virtualKey)) {
        event->accept();
        return true;
    }
    return false;
}

bool WindowKeys::HandleFindKey(QWidget* focus, QKeyEvent* event)
{
    const Qt::KeyboardModifiers findModifiers = focus == controls_.console
        ? Qt::ControlModifier | Qt::ShiftModifier
        : Qt::ControlModifier;
    // The modifiers must match exactly, so Ctrl+Shift+F in the data view does nothing here.
    const bool find = event->key() == Qt::Key_F && event->modifiers() == findModifiers;
    const bool close = event->key() == Qt::Key_Escape && controls_.findBar->isAncestorOf(focus);
    if (!find && !close)
        return false;
    event->accept();
    if (event->type() != QEvent::KeyPress)
        return true;
    // The console is shown in place of the data view, so when it is visible it is the view that
    // gets searched.
    if (find && controls_.console->isVisible())
        controls_.findBar->Open(consoleFind_, false);
    else if (find)
        controls_.findBar->Open(dataFind_, options_.hexMode != 0);
    else
        controls_.findBar->Close();
    return true;
}

bool WindowKeys::HandleTextKey(QKeyEvent* event)
{
    // Keys that send nothing stay with the view (navigation) or the window (shortcuts like F1).
    const TypedKey key = TranslateTypedKey(event->key(), event->modifiers(), event->text());
    if (key.action == TypedKeyAction::Navigate || key.action == TypedKeyAction::Ignore)
        return false;
    event->accept();
    if (event->type() != QEvent::KeyPress)
        return true;
    switch (key.action) {
    case TypedKeyAction::Copy:
        controls_.dataView->copy();
        break;
    case TypedKeyAction::Paste:
        PasteToPort(QGuiApplication::clipboard()->text());
        break;
    default:
        transmit_.SendTypedText(key.bytes);
        break;
    }
    return true;
}

void WindowKeys::PasteToPort(const QString& text)
{
    transmit_.SendTypedText(PasteBytes(text));
}
