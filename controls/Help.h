#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

class QWidget;

// The program's manual and the help texts that point users to it or to a remedy.

// The manual for a program in programDir: manual.html beside the program, in the build tree's
// docs folder (programDir/../docs) or installed in programDir/../share/ravelin, whichever
// exists first; the installed place when none does.
QString FindManual(const QString& programDir);

// File URL of this program's manual.
QUrl ManualUrl();

// Makes ManualUrl name path instead of the manual FindManual finds (tests); empty restores it.
void SetManualPath(const QString& path);

// The Help command (F1): shows the manual in the program's own manual window, a child window of
// parent (raised when parent has one open already), so that no web browser is needed. A
// manual that is not there is reported in a message box with its path.
void OpenManual(QWidget* parent);

// Informative text for the message box of a port that failed to open with code (a port-layer
// error code): what the user can do about it. A refused permission is answered from the owner,
// group and mode of devicePath.
QString OpenFailureAdvice(uint32_t code, const std::string& devicePath);
