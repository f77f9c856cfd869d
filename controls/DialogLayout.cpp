/*
 * Converts dialog-unit rectangles and sizes to pixels by one fixed factor, so every window's
 * layout scales the same way.
 */
#include "controls/DialogLayout.h"

#include <QPoint>

void PlaceControl(QWidget* control, QWidget* dialog, int x, int y, int width, int height)
{
    QPoint origin(x * kPixelsPerDialogUnit, y * kPixelsPerDialogUnit);
    QWidget* parent = control->parentWidget();
    // Geometry is relative to the parent, so a group box's offset within dialog is subtracted. A
    // box at (20, 40) px and a control at (15, 30) units, which is (30, 60) px, ends up at (10,
    // 20).
    if (parent && parent != dialog)
        origin -= parent->mapTo(dialog, QPoint(0, 0));
    control->setGeometry(
        origin.x(), origin.y(), width * kPixelsPerDialogUnit, height * kPixelsPerDialogUnit);
}

void SetDialogSize(QWidget* dialog, int width, int height)
{
    dialog->setFixedSize(width * kPixelsPerDialogUnit, height * kPixelsPerDialogUnit);
}
