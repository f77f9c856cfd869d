#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;

// The two ways the dialogs read a typed number back from an edit.

// The decimal number at the start of text in the manner of atoi: leading white space, an
// optional sign, digits up to the first other character; 0 without digits. Saturates at the
// limits of int instead of overflowing.
int AtoiText(const QString& text);

// Reads an unsigned decimal field from its first 31 characters: optional blanks or tabs, an
// optional plus sign, at least one digit, optional blanks or tabs, nothing else. A value of 0 is
// taken only when the first character after the blanks is the digit 0 ("+0" is refused).
// Values beyond 32 bits saturate. Nothing when the text does not have that form.
std::optional<uint32_t> ParseUnsignedField(const QString& text);

// The value of edit read with ParseUnsignedField when it is at most maximum.
std::optional<uint32_t> UnsignedFieldValue(const QLineEdit* edit, uint32_t maximum);

// UnsignedFieldValue; when there is none, shows message and gives the edit the focus with its
// text selected, so that the user can correct it.
std::optional<uint32_t> ReadUnsignedField(QLineEdit* edit, uint32_t maximum, const char* message);

// The messages of a refused number field.
constexpr char kPositiveIntegerMessage[] = "Please enter a positive integer.";
constexpr char kByteIntegerMessage[] = "Please enter an integer between 0 and 255.";
