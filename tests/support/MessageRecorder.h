#pragma once

#include "controls/MessageBox.h"

#include <QString>
#include <QStringList>

// Stands in for the screen's message boxes while it lives: records each message and answers
// every confirmation with `confirm` and every Yes/No/Cancel question with `answer`.
class MessageRecorder : public MessagePresenter
{
public:
    MessageRecorder() { SetMessagePresenter(this); }
    ~MessageRecorder() override { SetMessagePresenter(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Show(const QString& text, const QString& detail) override
    {
        texts << text;
        details << detail;
        boxes << text;
    }
    bool Confirm(const QString& text) override
    {
        questions << text;
        boxes << text;
        return confirm;
    }

    Answer AskYesNoCancel(const QString& text) override
    {
        questions << text;
        boxes << text;
        return answer;
    }

    QStringList texts; // the text of each message, in order
    QStringList details; // the informative text of each message, empty when none
    QStringList questions;
    QStringList boxes; // messages and questions alike, in the order they came
    bool confirm = true;
    Answer answer = Answer::No;
};
