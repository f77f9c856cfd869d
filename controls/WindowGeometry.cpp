#include "controls/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The band at a window's top where its title bar sits, and how much of it must be on a screen
// for the window to be moved by it.
constexpr int kTitleBandHeight = 24;
constexpr int kReachableWidth = 80;

QScreen* ScreenHoldingTitleBar(const QRect& rect)
{
    const QRect band(rect.x(), rect.y(), rect.width(), kTitleBandHeight);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersected(band).width() >= kReachableWidth)
            return screen;
    return nullptr;
}

} // namespace

void RestoreWindowPlacement(QWidget& window, const WindowPlacement& placement)
{
    if (placement.width <= 0 || placement.height <= 0)
        return;
    QRect rect(placement.x, placement.y, placement.width, placement.height);
    QScreen* screen = ScreenHoldingTitleBar(rect);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    rect.setSize(rect.size().boundedTo(area.size()));
    if (!ScreenHoldingTitleBar(rect))
        rect.moveCenter(area.center());
    window.setGeometry(rect);
    if (placement.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

WindowPlacement WindowPlacementOf(const QWidget& window)
{
    const bool maximized = window.isMaximized();
    const QRect rect = maximized ? window.normalGeometry() : window.geometry();
    return {rect.x(), rect.y(), rect.width(), rect.height(), maximized};
}
