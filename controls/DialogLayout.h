#pragma once

#include "resources/Ids.h"

#include <QString>
#include <QWidget>

// Every window of the program is laid out by its template's dialog units: this turns them into
// pixels, the same for the main window, the dialogs and the progress window.

// Pixels per dialog unit, on both axes.
constexpr int kPixelsPerDialogUnit = 2;

// Gives control the rectangle (x, y, width, height), in dialog units measured from the top-left
// corner of dialog, also when control sits inside a group box of dialog placed the same way.
void PlaceControl(QWidget* control, QWidget* dialog, int x, int y, int width, int height);

// Fixes the size of a dialog or property page from its template size in dialog units.
void SetDialogSize(QWidget* dialog, int width, int height);

// A control of a dialog template: identifier (0 for none), text and rectangle in dialog units.
struct ControlSpec
{
    int id;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

// Creates a control of dialog from its template line, as a child of parent (dialog itself, or
// a group box of dialog that frames it), named by its identifier. Control is any widget built
// from a text and a parent: a label, edit, check box, radio or push button, group box.
template <class Control>
Control* AddControl(QWidget* parent, QWidget* dialog, const ControlSpec& spec)
{
    auto* control = new Control(QString::fromLatin1(spec.text), parent);
    if (spec.id != 0)
        control->setObjectName(ObjectName(spec.id));
    PlaceControl(control, dialog, spec.x, spec.y, spec.width, spec.height);
    return control;
}
