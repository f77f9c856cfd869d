#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Follows, in the byte stream that the terminal library reads, what decides how it prints a
// character of printable ASCII: the character sets and shifts, insert mode, left and right
// margins and character protection. While all of them are as after a power-up, the library
// stores such a character as it is, in the cell under the cursor, with the current pen, and
// moves the cursor one cell on: the screen may then store a run of them itself, which costs a
// fraction of handing each to the library. Where a sequence might change one of them in a way
// that is not certain, the modes count as changed until a sequence brings them back for sure,
// so a doubt costs speed, never a wrong cell. Pure: bytes in, a verdict out.
class ConsoleTextModes
{
public:
    // The length of the escape sequence or command string at the start of bytes, which begins
    // with ESC and is whole (as the input filter hands them on), after taking in what it sets.
    std::size_t TakeSequence(std::string_view bytes);
    // A byte outside a sequence that is not printable ASCII: a control, DEL or a byte of UTF-8.
    void TakeControl(unsigned char byte);
    // Printable ASCII given to the library: a single shift applied to its first character.
    void TakeCharacter()
    {
        singleShift_ = false;
        BreakUtf8If(utf8Pending_ > 0);
    }
    // The end of a write to the library, which drops a character of UTF-8 that it cuts.
    void TakeEndOfWrite() { BreakUtf8If(utf8Pending_ > 0); }
    // Everything as after a power-up.
    void Reset() { *this = ConsoleTextModes(); }

    // UTF-8 that was not well formed came: until a power-up the library prints everything.
    bool Utf8Broken() const { return utf8Broken_; }
    // Printable ASCII is stored as it is, one cell each.
    bool Plain() const
    {
        return asciiSets_[shiftedIn_] && !singleShift_ && !insert_ && !margins_ && !protected_
            && !guarded_ && !utf8Broken_ && utf8Pending_ == 0;
    }

private:
    void TakeControlSequence(std::string_view sequence);
    void TakeEscape(std::string_view intermediates, char final);
    void TakeUtf8(unsigned char byte);
    void BreakUtf8If(bool broken) { utf8Broken_ = utf8Broken_ || broken; }

    std::array<bool, 4> asciiSets_ {true, true, true, true}; // G0-G3 hold ASCII
    std::size_t shiftedIn_ = 0; // the set that printable ASCII is taken from
    bool singleShift_ = false; // the next character comes from G2 or G3
    // UTF-8 that was not well formed leaves the library's decoder in a state in which it puts
    // replacement characters into later text depending on how its reads of text are cut. From
    // then on, until a power-up, every character goes to the library.
    bool utf8Broken_ = false;
    int utf8Pending_ = 0; // continuation bytes to come
    unsigned char utf8Lead_ = 0; // of the character being read
    bool insert_ = false; // characters push the rest of the line right
    bool margins_ = false; // left and right margins may apply
    bool protected_ = false; // characters are stored protected (by attribute)
    bool guarded_ = false; // characters are stored protected (by area)
};
