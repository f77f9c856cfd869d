#include "console/ConsoleTextModes.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;
constexpr unsigned char kShiftOut = 0x0E;
constexpr unsigned char kShiftIn = 0x0F;

bool IsFinal(char c)
{
    return c >= 0x40 && c <= 0x7E;
}

bool IsIntermediate(char c)
{
    return c >= 0x20 && c <= 0x2F;
}

// The numeric parameters of a control sequence; an empty one is -1.
std::vector<long> Parameters(std::string_view digits)
{
    std::vector<long> values;
    long value = -1;
    for (const char c : digits) {
        if (c >= '0' && c <= '9') {
            value = std::max(value, 0L) * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            values.push_back(value);
            value = -1;
        }
    }
    values.push_back(value);
    return values;
}

bool Holds(const std::vector<long>& values, long wanted)
{
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

} // namespace

std::size_t ConsoleTextModes::TakeSequence(std::string_view bytes)
{
    BreakUtf8If(utf8Pending_ > 0);
    if (bytes.size() < 2)
        return bytes.size();
    const char kind = bytes[1];
    if (kind == '[') {
        const auto final = std::find_if(bytes.begin() + 2, bytes.end(), IsFinal);
        const std::size_t end = final == bytes.end()
            ? bytes.size()
            : static_cast<std::size_t>(final - bytes.begin()) + 1;
        TakeControlSequence(bytes.substr(2, end - 2));
        return end;
    }
    if (kind == ']' || kind == 'P') {
        // A command string, up to BEL or ST; it sets nothing that matters here.
        for (std::size_t at = 2; at < bytes.size(); ++at) {
            if (bytes[at] == kBel)
                return at + 1;
            if (bytes[at] == kEsc)
                return std::min(at + 2, bytes.size());
        }
        return bytes.size();
    }
    std::size_t at = 1;
    while (at < bytes.size() && IsIntermediate(bytes[at]))
        ++at;
    if (at == bytes.size())
        return at;
    TakeEscape(bytes.substr(1, at - 1), bytes[at]);
    return at + 1;
}

void ConsoleTextModes::TakeControl(unsigned char byte)
{
    if (byte >= 0x80) {
        TakeUtf8(byte);
        return;
    }
    BreakUtf8If(utf8Pending_ > 0);
    if (byte == kShiftOut)
        shiftedIn_ = 1;
    else if (byte == kShiftIn)
        shiftedIn_ = 0;
}

void ConsoleTextModes::TakeUtf8(unsigned char byte)
{
    if (byte < 0xC0) {
        // A continuation byte: none expected, or outside the range that the lead byte allows
        // (an overlong form, a surrogate, beyond U+10FFFF).
        const bool first = utf8Lead_ != 0;
        const bool outOfRange = first
            && ((utf8Lead_ == 0xE0 && byte < 0xA0) || (utf8Lead_ == 0xED && byte >= 0xA0)
                || (utf8Lead_ == 0xF0 && byte < 0x90) || (utf8Lead_ == 0xF4 && byte >= 0x90));
        BreakUtf8If(utf8Pending_ == 0 || outOfRange);
        utf8Pending_ = std::max(utf8Pending_ - 1, 0);
        utf8Lead_ = 0;
        return;
    }
    BreakUtf8If(utf8Pending_ > 0 || byte < 0xC2 || byte > 0xF4);
    utf8Pending_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    utf8Lead_ = byte;
}

void ConsoleTextModes::TakeControlSequence(std::string_view sequence)
{
    // sequence: parameters (with a leading marker), intermediates, the final byte. Only modes
    // and protection matter here; colours, the commonest, are passed over at once.
    if (sequence.empty())
        return;
    const char final = sequence.back();
    if (final != 'h' && final != 'l' && final != 'q')
        return;
    std::string_view parameters = sequence.substr(0, sequence.size() - 1);
    const auto firstIntermediate
        = std::find_if(parameters.begin(), parameters.end(), IsIntermediate);
    const std::string_view intermediates
        = parameters.substr(static_cast<std::size_t>(firstIntermediate - parameters.begin()));
    parameters = parameters.substr(0, parameters.size() - intermediates.size());
    const bool privateMode = !parameters.empty() && parameters.front() == '?';
    const bool marked = !parameters.empty() && parameters.front() >= '<';
    const bool plainForm = !marked && intermediates.empty();
    const std::vector<long> values = Parameters(parameters);
    // A mode or protection is taken as set by anything that may set it, and as cleared only by
    // the one sequence that clears it.
    if (final == 'h' || final == 'l') {
        const bool set = final == 'h';
        if (!privateMode && Holds(values, 4) && (set || plainForm))
            insert_ = set;
        if (privateMode && Holds(values, 69) && (set || intermediates.empty()))
            margins_ = set;
        return;
    }
    if (final == 'q' && intermediates == "\"" && !marked) {
        const long value = values.front();
        protected_ = values.size() != 1 || !(value == -1 || value == 0 || value == 2);
    }
}

void ConsoleTextModes::TakeEscape(std::string_view intermediates, char final)
{
    if (intermediates.empty()) {
        switch (final) {
        case 'c': // a power-up
            Reset();
            break;
        case 'n':
            shiftedIn_ = 2;
            break;
        case 'o':
            shiftedIn_ = 3;
            break;
        case 'N':
        case 'O':
            singleShift_ = true;
            break;
        case 'V':
            guarded_ = true;
            break;
        case 'W':
            guarded_ = false;
            break;
        default:
            break;
        }
        return;
    }
    // A character set into G0-G3 (94 characters), or G1-G3 (96 characters, never ASCII).
    const std::string_view designators = "()*+-./";
    const std::size_t designator = designators.find(intermediates.front());
    if (designator == std::string_view::npos)
        return;
    const std::size_t set = designator < 4 ? designator : designator - 3;
    asciiSets_[set] = designator < 4 && intermediates.size() == 1 && final == 'B';
}
