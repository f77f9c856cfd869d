#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Command data is an array of 32-bit tokens: a byte to send, a block mark (wait the block
// delay) or a timed pause. These functions convert token arrays to and from the two text
// forms the user sees: the hex form ("41 42 . P250 0D") and the text form ("AB"), plus two
// display conversions for received byte buffers. They are pure, never fail and never read
// or write outside the counts they are given; counts and limits below 1 mean "nothing".
//
// Hex form input that names no value is skipped: a token that is no hex number ("ZZ", a
// lower-case "p5", "-41") and a "P" without decimal digits store nothing, so a typo never
// turns into a byte the user did not write; parsing goes on at the next blank. A pause longer
// than the 31 bits a token can hold ("P2147483648" and above) is stored as the longest pause,
// 2147483647 ms, rather than wrapping into a byte.

using CommandToken = uint32_t;

// Tokens up to this value are bytes; only their low 8 bits are sent.
constexpr CommandToken kLargestByteToken = 0xFFFFFF;
// Waits the block delay.
constexpr CommandToken kBlockMark = 0x40000000;
// A pause of n milliseconds is kPauseToken + n, n at most kLongestPause.
constexpr CommandToken kPauseToken = 0x80000000;
constexpr CommandToken kLongestPause = 0x7FFFFFFF;

constexpr CommandToken PauseToken(uint32_t milliseconds)
{
    return kPauseToken + (milliseconds > kLongestPause ? kLongestPause : milliseconds);
}

// The value of a hex digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Hex form to tokens. Only blanks separate tokens; "." is a block mark and needs no blank
// around it; "P<decimal>" is a pause; anything else is read as a hex number (optional 0x
// prefix, either case) of which the low 8 bits are kept, so "141" is 0x41. A line feed at the
// start or right after a "." ends the text. Stores at most limit tokens; returns their number.
int ParseHexData(std::string_view text, CommandToken* tokens, int limit);

// Text form to tokens: every character is one byte token, no escapes. Returns
// min(length, limit).
int TextToTokens(std::string_view text, CommandToken* tokens, int limit);

// Tokens to the hex form, blank-separated, without a trailing blank. Replaces out; returns
// count.
int FormatHexData(const CommandToken* tokens, int count, std::string& out);

// The hex form of at most shown tokens; when tokens were left out, ".." follows directly.
// Replaces out; returns the number of tokens formatted.
int FormatHexDataShort(const CommandToken* tokens, int count, int shown, std::string& out);

// Tokens to the text form: bytes below 32 become ".", block marks and pauses are left out.
// Replaces out.
void FormatTextData(const CommandToken* tokens, int count, std::string& out);

// True when every token is a byte of 32 or more (an empty array included), so the data can be
// shown and stored in the text form.
bool IsTextData(const CommandToken* tokens, int count);

// Every byte as two upper-case hex digits and a blank (the trailing blank stays). Replaces
// out; returns length.
int FormatHexBytes(const char* bytes, int length, std::string& out);

// The bytes with every byte below 32 replaced by ".". Replaces out.
void FilterControlBytes(const char* bytes, int length, std::string& out);
