/*
 * Installs a validator that rewrites each edited text with JoinLines and always answers
 * Acceptable, so input is never refused, only changed.
 */
#include "controls/SingleLineEdit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        input = JoinLines(input, &position);
        return Acceptable;
    }
};

} // namespace

QString JoinLines(const QString& text, int* position)
{
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            joined += c;
            continue;
        }
        joined += u' ';
        // A CR LF pair gives one blank, and a cursor past the LF moves back one: "a\r\nb" with
        // cursor 4 gives "a b" with cursor 3.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            if (position && *position > i + 1)
                --*position;
            ++i;
        }
    }
    return joined;
}

void KeepOnOneLine(QLineEdit* edit)
{
    edit->setValidator(new SingleLineValidator(edit));
}
