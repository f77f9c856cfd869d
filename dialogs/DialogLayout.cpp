/*
 * Turns template rectangles given in dialog units into pixel geometry, and builds radio groups and
 * OK/Cancel buttons from template lines. Every placement goes through PlaceControl, so a control
 * inside a group box still lands where the template's dialog-relative coordinates put it.
 */
#include "dialogs/DialogLayout.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>

void PlaceControl(QWidget* control, QWidget* dialog, int x, int y, int width, int height)
{
    QPoint origin(x * kPixelsPerDialogUnit, y * kPixelsPerDialogUnit);
    QWidget* parent = control->parentWidget();
    // setGeometry takes the parent's coordinates, so the box's offset in the dialog is taken off:
    // a radio at (20, 30) units is pixel (40, 60), and in a box at pixel (14, 20) it becomes (26,
    // 40).
    if (parent && parent != dialog)
        origin -= parent->mapTo(dialog, QPoint(0, 0));
    control->setGeometry(
        origin.x(), origin.y(), width * kPixelsPerDialogUnit, height * kPixelsPerDialogUnit);
}

void SetDialogSize(QWidget* dialog, int width, int height)
{
    dialog->setFixedSize(width * kPixelsPerDialogUnit, height * kPixelsPerDialogUnit);
}

void AddRadios(
    QButtonGroup& group, QWidget* box, QWidget* dialog, const std::vector<ControlSpec>& radios)
{
    for (const ControlSpec& spec : radios)
        group.addButton(
            AddControl<QRadioButton>(box, dialog, spec), static_cast<int>(group.buttons().size()));
}

QPushButton* AddDialogButton(QDialog* dialog, const ControlSpec& spec)
{
    auto* button = AddControl<QPushButton>(dialog, dialog, spec);
    if (spec.id == IDOK) {
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    } else {
        // Any id other than IDOK, not only IDCANCEL, gets a button that rejects.
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    }
    return button;
}

void CheckRadio(QButtonGroup& group, int index)
{
    // An exclusive group keeps one button checked; lift that while clearing.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons())
        button->setChecked(group.id(button) == index);
    group.setExclusive(true);
}
