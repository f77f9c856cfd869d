#pragma once

#include "commands/MessageSink.h"

#include <QString>

class QWidget;

// The program's modal message boxes, captioned with the executable's base name: plain messages
// (warning icon, OK) and confirmations (question icon, OK and Cancel). Every message box of
// app/ and dialogs/, and every message of the session (MessageBoxSink), goes through here, so
// tests can answer them without a modal loop.

// A printf-style message, formatted into at most 16383 characters.
void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A plain message with a second, informative text under it (the reason for a failure).
void ShowMessageWithDetails(const QString& text, const QString& details);

// Asks text with OK and Cancel; true when the user chose OK.
bool AskConfirmation(const QString& text);

enum class Answer { Yes, No, Cancel };

// Asks text with Yes, No and Cancel (question icon, Yes the default); closing the box is Cancel.
Answer AskYesNoCancel(const QString& text);

// Receives every message box instead of the screen; tests install one.
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;
    virtual void Show(const QString& text, const QString& details) = 0;
    virtual bool Confirm(const QString& text) = 0;
    virtual Answer AskYesNoCancel(const QString& text) = 0;
};

// Installs presenter (not owned) in place of real message boxes; nullptr restores them.
void SetMessagePresenter(MessagePresenter* presenter);

// The message sink of the command file's loader and the session's engines: each message as a
// plain message box.
class MessageBoxSink : public MessageSink
{
public:
    void ShowMessage(const std::string& text) override;
};
