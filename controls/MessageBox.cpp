/*
 * Routes every message box through one place. When a presenter is installed with
 * SetMessagePresenter, each call hands its text to it and returns its answer. Otherwise a modal
 * QMessageBox is built over the active window, captioned with the executable's base name, and run
 * with exec(). The presenter pointer is the only shared state, and it is read on each call.
 */
#include "controls/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

// Null selects real QMessageBox windows, and each function checks it again at the time of its
// call.
MessagePresenter* presenter = nullptr;

QString Caption()
{
    // completeBaseName drops only the last suffix, so an executable named a.b.exe gives the
    // caption a.b.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

void SetMessagePresenter(MessagePresenter* replacement)
{
    presenter = replacement;
}

void ShowMessageWithDetails(const QString& text, const QString& details)
{
    if (presenter) {
        presenter->Show(text, details);
        return;
    }
    QMessageBox box(
        QMessageBox::Warning, Caption(), text, QMessageBox::Ok, QApplication::activeWindow());
    if (!details.isEmpty())
        box.setInformativeText(details);
    box.exec();
}

void ShowMessage(const char* format, ...)
{
    std::array<char, 16384> text {};
    va_list args;
    va_start(args, format);
    // A longer result is cut at 16383 characters and still ends in a zero byte.
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    ShowMessageWithDetails(QString::fromLocal8Bit(text.data()), QString());
}

bool AskConfirmation(const QString& text)
{
    if (presenter)
        return presenter->Confirm(text);
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Ok | QMessageBox::Cancel,
        QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    // Any result other than Ok, Cancel included, counts as declining.
    return box.exec() == QMessageBox::Ok;
}

Answer AskYesNoCancel(const QString& text)
{
    if (presenter)
        return presenter->AskYesNoCancel(text);
    QMessageBox box(QMessageBox::Question, Caption(), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void MessageBoxSink::ShowMessage(const std::string& text)
{
    // The loader's texts quote bytes of the file, which read as Latin-1 like every text here.
    ShowMessageWithDetails(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), QString());
}
