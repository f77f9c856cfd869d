#pragma once

#include "controls/LinkLabel.h"

#include <QDialog>

class QPaintEvent;

// The project's mail address, shown in the About box and offered as its "mailto:" link.
constexpr char kProjectMailAddress[] = "ravelin@example.org";

// The Help menu's modal About box: the program's name, version and notice painted on a grey
// background, the logo, a link to the program's manual and one to the project's mail address.
// Its caller constructs it, runs it with exec() and discards it.
class AboutDialog : public QDialog
{
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LinkLabel manualLink_;
    LinkLabel mailLink_;
};
