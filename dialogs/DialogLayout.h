#pragma once

#include "resources/Ids.h"

#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QDialog;
class QPushButton;

// Every window of the program is laid out by its template's dialog units: this turns them into
// pixels, the same for the main window, the dialogs and the progress window, and builds
// controls from their template lines.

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

// Creates one radio button for each entry of radios, in order, as children of box and members
// of group, their ids in the group being their positions from 0.
void AddRadios(
    QButtonGroup& group, QWidget* box, QWidget* dialog, const std::vector<ControlSpec>& radios);

// The OK button (IDOK: the default button, accepts) or the Cancel button (IDCANCEL: rejects).
QPushButton* AddDialogButton(QDialog* dialog, const ControlSpec& spec);

// Checks the button whose id is index and clears all others; an index that names no button
// clears them all. The buttons' ids are their positions in the group, from 0.
void CheckRadio(QButtonGroup& group, int index);
