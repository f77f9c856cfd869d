#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// One line of the session log's text, built from the bytes of the line: printable ASCII and
// valid UTF-8 characters as they are, every other byte as "<0D>"-style hex, and a terminal's
// escape sequences (ESC [ ... final, ESC ] ... BEL or ESC \, ESC and one character) left out.
// A character or a sequence may be split between two calls. What is sent keeps its escape
// sequences, as hex: they are the command's bytes, not a terminal's decoration.
class LogLineBuilder
{
public:
    // stripEscapes: leave out escape sequences (received data) or write them as hex (sent).
    explicit LogLineBuilder(bool stripEscapes = true)
        : stripEscapes_(stripEscapes)
    { }

    // Adds one byte of the line.
    void Put(uint8_t byte);
    // Ends the line: an unfinished character is written as hex; an unfinished escape sequence
    // goes on into the next line. Returns the line's text and starts an empty one.
    std::string Take();
    bool IsEmpty() const { return text_.empty() && utf8_.empty(); }

private:
    enum class State { Text, Escape, Csi, String, StringEscape };

    void PutText(uint8_t byte);
    // Writes the bytes of an unfinished or invalid UTF-8 character as hex.
    void DropCharacter();

    bool stripEscapes_;
    State state_ = State::Text;
    std::string text_;
    std::string utf8_; // the bytes of a character so far
    std::size_t utf8Length_ = 0; // its length by its first byte
};

// A wall-clock time as the log writes it: ISO 8601 local time with milliseconds and the offset
// from UTC, "2026-12-13T12:05:01.123+01:00".
std::string LogTimeStamp(std::chrono::system_clock::time_point time);

// The wall-clock time of a steady-clock time point (the reader thread's arrival stamps), by the
// two clocks' difference now.
std::chrono::system_clock::time_point WallClockOf(std::chrono::steady_clock::time_point time);
