/*
 * Converts a line's raw bytes into log text with a small state machine. Put routes each byte by
 * the escape state. PutText writes printable ASCII directly, gathers UTF-8 characters byte by
 * byte, and writes anything else as <XX> hex. Take flushes a half-built character and hands the
 * text over, keeping the escape state. Further helpers format a wall-clock time and map
 * steady-clock stamps to wall-clock time.
 */
#include "session/LogLine.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;

void AppendHex(uint8_t byte, std::string& text)
{
    std::array<char, 8> hex {};
    std::snprintf(hex.data(), hex.size(), "<%02X>", byte);
    text += hex.data();
}

// The length of a UTF-8 character by its first byte; 0 for a byte that starts none.
std::size_t Utf8Length(uint8_t byte)
{
    // 0xC0, 0xC1 and 0xF5 to 0xFF start no character, so each of them goes out as hex.
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 0;
}

// Whether the second byte of a character is allowed after its first: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, and no C1 control character (U+0080 to U+009F).
bool IsValidSecondByte(uint8_t first, uint8_t second)
{
    // Only these leading bytes restrict the second one; for example E0 80 would be overlong, and
    // ED A0 would be a surrogate.
    switch (first) {
    case 0xC2:
        return second >= 0xA0;
    case 0xE0:
        return second >= 0xA0;
    case 0xED:
        return second <= 0x9F;
    case 0xF0:
        return second >= 0x90;
    case 0xF4:
        return second <= 0x8F;
    default:
        return true;
    }
}

} // namespace

void LogLineBuilder::Put(uint8_t byte)
{
    switch (state_) {
    case State::Text:
        PutText(byte);
        return;
    case State::Escape:
        if (byte == '[')
            state_ = State::Csi;
        else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
            state_ = State::String;
        else if (byte >= 0x30 && byte <= 0x7E)
            state_ = State::Text; // the sequence's last character
        else if (byte < 0x20 || byte > 0x7E) {
            state_ = State::Text; // a control byte ends it and counts as itself
            PutText(byte);
        }
        return; // 0x20 to 0x2F: intermediate characters
    case State::Csi:
        if (byte >= 0x40 && byte <= 0x7E)
            state_ = State::Text;
        else if (byte < 0x20 || byte > 0x3F) {
            state_ = State::Text;
            PutText(byte);
        }
        return;
    case State::String:
        // Inside a string every byte except BEL and ESC is dropped, including the line's content.
        if (byte == kBell)
            state_ = State::Text;
        else if (byte == kEscape)
            state_ = State::StringEscape;
        return;
    case State::StringEscape:
        // ESC \ ends the string; ESC and anything else starts a new sequence.
        state_ = State::Escape;
        // Any byte other than a backslash is processed again in the Escape state, so ESC [ starts
        // a CSI.
        if (byte == '\\')
            state_ = State::Text;
        else
            Put(byte);
        return;
    }
}

void LogLineBuilder::PutText(uint8_t byte)
{
    if (!utf8_.empty()) {
        // From the third byte on, only the range 80 to BF is checked; E2 82 AC is appended as one
        // character once its third byte arrives.
        const bool continues = byte >= 0x80 && byte <= 0xBF
            && (utf8_.size() > 1 || IsValidSecondByte(static_cast<uint8_t>(utf8_[0]), byte));
        if (continues) {
            utf8_ += static_cast<char>(byte);
            if (utf8_.size() == utf8Length_) {
                text_ += utf8_;
                utf8_.clear();
            }
            return;
        }
        // A byte that breaks the character flushes the pending bytes as hex and is then judged on
        // its own: C3 41 gives "<C3>A".
        DropCharacter();
    }
    // With stripping off, ESC falls through to the hex branch and appears as <1B>.
    if (byte == kEscape && stripEscapes_) {
        state_ = State::Escape;
    } else if (byte >= 0x20 && byte <= 0x7E) {
        text_ += static_cast<char>(byte);
    } else if (const std::size_t length = Utf8Length(byte); length != 0) {
        utf8_ += static_cast<char>(byte);
        utf8Length_ = length;
    } else {
        AppendHex(byte, text_);
    }
}

void LogLineBuilder::DropCharacter()
{
    for (const char c : utf8_)
        AppendHex(static_cast<uint8_t>(c), text_);
    utf8_.clear();
}

std::string LogLineBuilder::Take()
{
    DropCharacter();
    std::string line;
    line.swap(text_);
    return line;
}

std::string LogTimeStamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch());
    auto seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(sinceEpoch).count());
    // The floor keeps millis in 0 to 999 before the epoch as well: -1500 ms gives seconds -2 and
    // millis 500.
    const auto millis = static_cast<int>(sinceEpoch.count() - seconds * 1000LL);
    std::tm local {};
    localtime_r(&seconds, &local);
    std::array<char, 32> date {};
    std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff counts seconds east of UTC; -16200 gives 270 minutes, written as "-04:30".
    const long offset = local.tm_gmtoff;
    const long offsetMinutes = (offset < 0 ? -offset : offset) / 60;
    std::array<char, 64> stamp {};
    std::snprintf(stamp.data(), stamp.size(), "%s.%03d%c%02ld:%02ld", date.data(), millis,
        offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return stamp.data();
}

std::chrono::system_clock::time_point WallClockOf(std::chrono::steady_clock::time_point time)
{
    // The steady-clock age of time is taken from the current wall clock, so a change of the system
    // clock since then shifts the result.
    const auto since = std::chrono::steady_clock::now() - time;
    return std::chrono::system_clock::now()
        - std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
}
