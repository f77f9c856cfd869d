/*
 * Reads numbers from edit texts by C-library rules rather than QString's, so the values match what
 * the platform's number fields accept. AtoiText behaves like atoi but clamps to the int range.
 * ParseUnsignedField checks that a whole field is one unsigned number. UnsignedFieldValue adds a
 * maximum, and ReadUnsignedField adds a message and refocuses the field on failure.
 */
#include "dialogs/NumberFields.h"

#include "controls/MessageBox.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace {

// The platform's number fields read at most this many characters of their text.
constexpr int kFieldScanLength = 31;

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// White space as the C library's isspace sees it in the "C" locale.
bool IsCSpace(QChar c)
{
    return IsBlank(c) || (c >= QLatin1Char('\n') && c <= QLatin1Char('\r'));
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

int AtoiText(const QString& text)
{
    int i = 0;
    const int length = text.size();
    while (i < length && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    // A negative number may reach 2147483648, so "-2147483648" gives INT_MIN. Taking the minimum
    // at each digit clamps longer numbers and keeps value from overflowing.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    for (; i < length && IsDigit(text[i]); ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - '0'));
    return static_cast<int>(negative ? -value : value);
}

std::optional<uint32_t> ParseUnsignedField(const QString& field)
{
    // Only the first 31 characters are read, so anything after them, even non-digits, is ignored.
    const QString text = field.left(kFieldScanLength);
    const int length = text.size();
    int i = 0;
    while (i < length && IsBlank(text[i]))
        ++i;
    // The zero is checked before any '+' is skipped, so "0" and "007" give 0 while "+0" is
    // refused.
    const bool startsWithZero = i < length && text[i] == QLatin1Char('0');
    if (i < length && text[i] == QLatin1Char('+'))
        ++i;
    const int firstDigit = i;
    uint64_t value = 0;
    for (; i < length && IsDigit(text[i]); ++i)
        value = std::min<uint64_t>(
            std::numeric_limits<uint32_t>::max(), value * 10 + (text[i].unicode() - '0'));
    if (i == firstDigit)
        return std::nullopt;
    while (i < length && IsBlank(text[i]))
        ++i;
    // Only blanks may follow the digits; any other character refuses the field.
    if (i != length || (value == 0 && !startsWithZero))
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> UnsignedFieldValue(const QLineEdit* edit, uint32_t maximum)
{
    const std::optional<uint32_t> value = ParseUnsignedField(edit->text());
    return value && *value <= maximum ? value : std::nullopt;
}

std::optional<uint32_t> ReadUnsignedField(QLineEdit* edit, uint32_t maximum, const char* message)
{
    const std::optional<uint32_t> value = UnsignedFieldValue(edit, maximum);
    if (value)
        return value;
    ShowMessage("%s", message);
    // Focusing the field and selecting its text lets the user retype the value at once.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return std::nullopt;
}
