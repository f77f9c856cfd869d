#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Stands between the received bytes and the terminal library's parser, which trusts its input:
// more than 16 parameters in a control sequence overwrite its state, a status request it does not
// know makes it format a length as a text pointer, a repeat with no character before it never
// ends, and a string split between two writes loses its first part. The filter hands on text and
// controls as they come, but holds each escape sequence and string until it is complete and then
// hands it on whole, trimmed to what the library handles, or drops it. A sequence, or a character
// of UTF-8, may be split between calls; the filter keeps what it holds until the next one. Pure:
// bytes in, bytes out.
class ConsoleInputFilter
{
public:
    static constexpr int kMaxParameters = 16; // the library's array of them
    static constexpr int kMaxMarkers = 16; // private markers (<=>?) and intermediates, each
    static constexpr long kMaxParameterValue = 65535;
    static constexpr std::size_t kMaxStringBytes = 4096; // of a command string (OSC, DCS)

    // Appends to out what the library may be given of bytes.
    void Filter(std::string_view bytes, std::string& out);
    // Forgets a sequence begun, as after a power-up.
    void Reset();
    // Where in the filter's output the first sequence ends that may restore a saved cursor
    // (ESC 8, or a mode reset: CSI ? 1048 l and 1049 l); the output's size without one.
    static std::size_t EndOfCursorRestore(std::string_view filtered);

private:
    enum class State {
        kGround,
        kEscape, // after ESC, with intermediates
        kSequence, // a control sequence (ESC [)
        kString, // a command string (ESC ] or ESC P) up to its terminator
        kStringEscape, // ESC in a command string: ST, or the string is cancelled
    };

    // Bytes up to the next ESC.
    void Ground(std::string_view text, std::string& out);
    void Escape(unsigned char byte, std::string& out);
    void Sequence(unsigned char byte, std::string& out);
    void String(unsigned char byte);
    // The digits of the parameter being read go into held_, as the shortest decimal.
    void EndParameterDigits();
    void StartEscape();
    // The sequence held is dropped; the next bytes are text again.
    void Drop();
    // The string held, complete with its terminator, goes out unless the library mishandles it.
    void EndString(std::string_view terminator, std::string& out);

    State state_ = State::kGround;
    std::string held_; // the sequence or string begun, ESC included
    int intermediates_ = 0; // of the escape or control sequence held
    int markers_ = 0;
    int parameters_ = 1; // separators seen + 1
    bool parametersFull_ = false; // further parameter bytes are dropped
    long value_ = 0; // of the parameter being read
    bool digits_ = false; // of the parameter being read, not yet in held_
    bool stringTooLong_ = false; // the string is dropped when it ends
    bool lastCharacterIsAscii_ = false; // the last character handed on, none at first
    std::string utf8Tail_; // a character of UTF-8 begun at the end of the last bytes
};
