#include "console/ConsoleInputFilter.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;

bool IsIntermediate(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x2F;
}

bool IsFinal(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0x7E;
}

// A status request (DCS $ q) that the library answers: the pen, the margins and the cursor
// shape and protection. For any other it formats the request's length where its text belongs
// and reads memory at that address.
bool IsAnsweredRequest(std::string_view request)
{
    for (const char* known : {"m", "r", "s", " q", "\"q"}) {
        if (request == known)
            return true;
    }
    return false;
}

// Where a character of UTF-8 that the text does not finish begins; text.size() without one.
std::size_t StartOfUnfinishedUtf8(std::string_view text)
{
    const std::size_t earliest = text.size() > 3 ? text.size() - 3 : 0;
    for (std::size_t at = text.size(); at > earliest; --at) {
        const auto byte = static_cast<unsigned char>(text[at - 1]);
        if (byte < 0x80)
            break;
        if (byte >= 0xC0) {
            const std::size_t length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            return text.size() - (at - 1) < length ? at - 1 : text.size();
        }
    }
    return text.size();
}

} // namespace

void ConsoleInputFilter::Filter(std::string_view bytes, std::string& out)
{
    // The library drops a character of UTF-8 that one write begins and the next finishes: a
    // character cut by the end of the bytes waits for the rest.
    const std::size_t start = out.size();
    out += utf8Tail_;
    utf8Tail_.clear();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (state_ == State::kGround) {
            // Text and controls go out as they are, up to the next ESC, in one piece.
            const std::size_t end = std::min(bytes.find(kEsc, at), bytes.size());
            Ground(bytes.substr(at, end - at), out);
            if (end < bytes.size())
                StartEscape();
            at = end;
            continue;
        }
        const char c = bytes[at];
        const auto byte = static_cast<unsigned char>(c);
        // Inside a sequence the library acts on these at once, whatever it is reading.
        if (byte == kCan || byte == kSub) {
            Drop(); // they cancel it
            continue;
        }
        if (byte == 0 || byte == kDel)
            continue; // ignored
        if (state_ == State::kStringEscape) {
            if (byte == '\\') {
                EndString("\x1b\\", out);
                continue;
            }
            StartEscape(); // any other escape cancels the string and begins anew
        }
        if (byte == kEsc) {
            if (state_ == State::kString)
                state_ = State::kStringEscape;
            else
                StartEscape();
            continue;
        }
        if (byte == kBel && state_ == State::kString) {
            EndString("\x07", out);
            continue;
        }
        if (byte < 0x20) {
            out += c; // a control amid a sequence is carried out at once and leaves it intact
            continue;
        }
        switch (state_) {
        case State::kEscape:
            Escape(byte, out);
            break;
        case State::kSequence:
            Sequence(byte, out);
            break;
        default:
            String(byte);
            break;
        }
    }
    const std::size_t unfinished
        = start + StartOfUnfinishedUtf8(std::string_view(out).substr(start));
    utf8Tail_.assign(out, unfinished);
    out.resize(unfinished);
}

void ConsoleInputFilter::Reset()
{
    Drop();
    utf8Tail_.clear();
}

std::size_t ConsoleInputFilter::EndOfCursorRestore(std::string_view filtered)
{
    // The output holds whole sequences only, and an ESC only where one begins or in a string's
    // terminator.
    for (std::size_t at = filtered.find(kEsc);
         at != std::string_view::npos && at + 1 < filtered.size();
         at = filtered.find(kEsc, at + 1)) {
        if (filtered[at + 1] == '8')
            return at + 2;
        if (filtered[at + 1] != '[')
            continue;
        const auto final = std::find_if(filtered.begin() + at + 2, filtered.end(),
            [](char c) { return IsFinal(static_cast<unsigned char>(c)); });
        if (final != filtered.end() && *final == 'l')
            return static_cast<std::size_t>(final - filtered.begin()) + 1;
    }
    return filtered.size();
}

void ConsoleInputFilter::Ground(std::string_view text, std::string& out)
{
    // The last character decides whether a repeat may follow; controls leave it as it was.
    const auto character = std::find_if(text.rbegin(), text.rend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != kDel;
    });
    if (character != text.rend())
        lastCharacterIsAscii_ = static_cast<unsigned char>(*character) < 0x80;
    out += text;
}

void ConsoleInputFilter::Escape(unsigned char byte, std::string& out)
{
    if (IsIntermediate(byte)) {
        // The library keeps 15 of them; more would only grow what is held.
        if (intermediates_++ < kMaxMarkers)
            held_ += static_cast<char>(byte);
        return;
    }
    if (byte >= 0x80) {
        Drop(); // the library takes ESC and a byte of UTF-8 for a C1 control
        return;
    }
    // The library begins a control sequence or a command string at these bytes whatever
    // intermediates came before them; they go on without those.
    if (byte == '[') {
        StartEscape();
        held_ += '[';
        state_ = State::kSequence;
        markers_ = 0;
        parameters_ = 1;
        parametersFull_ = false;
        value_ = 0;
        digits_ = false;
        return;
    }
    if (byte == ']' || byte == 'P') {
        StartEscape();
        held_ += static_cast<char>(byte);
        state_ = State::kString;
        stringTooLong_ = false;
        return;
    }
    held_ += static_cast<char>(byte);
    out += held_;
    Drop();
}

void ConsoleInputFilter::Sequence(unsigned char byte, std::string& out)
{
    if (IsFinal(byte)) {
        EndParameterDigits();
        // The library repeats the last character by its width: after a character of no width,
        // or before any, it repeats for ever. A character of ASCII always has a width (that is
        // what the common emitters repeat); after any other the repeat is dropped.
        const bool repeat = byte == 'b' && markers_ == 0 && intermediates_ == 0;
        if (!repeat || lastCharacterIsAscii_) {
            held_ += static_cast<char>(byte);
            out += held_;
        }
        Drop();
        return;
    }
    if (IsIntermediate(byte)) {
        EndParameterDigits();
        if (intermediates_++ < kMaxMarkers)
            held_ += static_cast<char>(byte);
        return;
    }
    if (byte >= 0x80 || intermediates_ > 0) {
        Drop(); // the library ends a sequence here and drops the byte with it
        return;
    }
    if (parametersFull_)
        return;
    if (byte >= '0' && byte <= '9') {
        // Kept as the shortest decimal of a value no larger than the limit: leading zeros and
        // extra digits are dropped, and the library's arithmetic on parameters cannot overflow.
        // Written out when the parameter ends.
        value_ = std::min(value_ * 10 + (byte - '0'), kMaxParameterValue);
        digits_ = true;
        return;
    }
    if (byte == ';' || byte == ':') {
        // The library stores parameters in an array of 16 without a bound check: a 17th
        // overwrites its parser's state. Like later versions of it, the rest is ignored.
        EndParameterDigits();
        if (parameters_ == kMaxParameters) {
            parametersFull_ = true;
            return;
        }
        ++parameters_;
    } else if (markers_++ >= kMaxMarkers) { // < = > ?
        return;
    }
    EndParameterDigits();
    held_ += static_cast<char>(byte);
    value_ = 0;
}

void ConsoleInputFilter::EndParameterDigits()
{
    if (!digits_)
        return;
    std::array<char, 8> text {};
    char* end = std::to_chars(text.data(), text.data() + text.size(), value_).ptr;
    held_.append(text.data(), static_cast<std::size_t>(end - text.data()));
    digits_ = false;
}

void ConsoleInputFilter::String(unsigned char byte)
{
    if (held_.size() - 2 >= kMaxStringBytes)
        stringTooLong_ = true;
    else
        held_ += static_cast<char>(byte);
}

void ConsoleInputFilter::StartEscape()
{
    held_.assign(1, static_cast<char>(kEsc));
    state_ = State::kEscape;
    intermediates_ = 0;
}

void ConsoleInputFilter::Drop()
{
    held_.clear();
    state_ = State::kGround;
}

void ConsoleInputFilter::EndString(std::string_view terminator, std::string& out)
{
    const std::string_view content = std::string_view(held_).substr(2);
    const bool unanswered
        = held_[1] == 'P' && content.substr(0, 2) == "$q" && !IsAnsweredRequest(content.substr(2));
    // A string longer than the limit is dropped whole rather than cut: cut, it would mean
    // something else.
    if (!stringTooLong_ && !unanswered) {
        out += held_;
        out += terminator;
    }
    Drop();
}
