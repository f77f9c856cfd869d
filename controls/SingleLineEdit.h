#pragma once

#include <QString>

class QLineEdit;

// Keeps a one-line edit on one line: a line break that reaches it (pasted, or set as its text)
// becomes a blank, a CR LF pair one blank. Without this, a pasted break stays in the text, where
// it cuts hex data short and splits a command's line in the command file.
void KeepOnOneLine(QLineEdit* edit);

// text with each LF, CR or CR LF replaced by one blank; position (a cursor in text) is moved
// with it.
QString JoinLines(const QString& text, int* position = nullptr);
