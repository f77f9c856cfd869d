#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

// The program's manual and the help texts that point users to it or to a remedy.

// The manual for a program in programDir: manual.html beside the program, in the build tree's
// docs folder (programDir/../docs) or installed in programDir/../share/ravelin, whichever
// exists first; the installed place when none does.
QString FindManual(const QString& programDir);

// File URL of this program's manual.
QUrl ManualUrl();

// The Help command (F1): opens the manual through OpenLinkTarget; a failure is shown in a
// message box with the manual's path.
void OpenManual();

// Informative text for the message box of a port that failed to open with code (a port-layer
// error code): the reason and what the user can do about it.
QString OpenFailureAdvice(uint32_t code);
