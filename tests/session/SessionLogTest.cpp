/*
 * Tests the session log in three layers: LogLineBuilder turns raw bytes into line text,
 * LogTimeStamp and LogFileName format times and names, and SessionLog writes stamped RX and TX
 * lines to a file. Every SessionLog line begins with a wall-clock stamp. Lines strips that stamp
 * after checking it, so the tests compare only the direction, the optional response-time column
 * and the text. UtcZone pins local time to UTC for the duration of a test.
 */
#include "session/SessionLog.h"
#include "session/LogLine.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Local time is UTC in these tests, so that stamps read the same everywhere.
class UtcZone
{
public:
    // The previous TZ is saved before it is overwritten. tzset makes the C library reread the
    // variable, and without it the change would not affect local-time conversion.
    UtcZone()
    {
        if (const char* zone = std::getenv("TZ"))
            old_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        // An empty saved value makes the destructor remove TZ instead of setting it.
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

// Every byte goes through a fresh builder, so no escape state carries over from another case. The
// cast to uint8_t keeps bytes of 0x80 and above from arriving as negative chars.
std::string LineOf(const std::string& bytes)
{
    LogLineBuilder line;
    for (const char c : bytes)
        line.Put(static_cast<uint8_t>(c));
    return line.Take();
}

TEST(LogLineBuilder, PrintableTextStaysOtherBytesAreHexAndEscapesGo)
{
    const struct
    {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ASCII", "OK 42 ~", "OK 42 ~"},
        {"control bytes", std::string("A\0\t\x7F", 4), "A<00><09><7F>"},
        {"UTF-8", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
            "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"lone and invalid bytes", "\xFF\xC3(\xE2\x82", "<FF><C3>(<E2><82>"},
        {"overlong, surrogate, C1 control", "\xC0\xAF\xED\xA0\x80\xC2\x85",
            "<C0><AF><ED><A0><80><C2><85>"},
        {"CSI colour and cursor", "\x1B[1;31mred\x1B[0m\x1B[2K!", "red!"},
        {"OSC title by BEL and by ST",
            "\x1B]0;title\x07"
            "a\x1B]2;t\x1B\\b",
            "ab"},
        {"charset and keypad", "\x1B(Bx\x1B=y", "xy"},
        {"control byte inside CSI counts", "\x1B[1\x08z", "<08>z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineOf(c.bytes), c.text) << c.what;

    // A sequence split between two lines goes on being left out in the next.
    LogLineBuilder line;
    // Escape state survives Take. "\x1B[3" is still an open CSI when the first line is taken, so
    // the "1m" of the next line finishes it and only "b" is left.
    for (const char c : std::string("a\x1B[3"))
        line.Put(static_cast<uint8_t>(c));
    EXPECT_EQ(line.Take(), "a");
    for (const char c : std::string("1mb"))
        line.Put(static_cast<uint8_t>(c));
    EXPECT_EQ(line.Take(), "b");
}

TEST(LogTimeStamp, Iso8601WithMillisecondsAndOffset)
{
    const UtcZone utc;
    // 2026-12-13 12:05:01.123 UTC
    const auto time = std::chrono::system_clock::from_time_t(1797163501) + 123ms + 900us;
    EXPECT_EQ(LogTimeStamp(time), "2026-12-13T12:05:01.123+00:00");
    EXPECT_EQ(LogFileName("COM3", time), "ravelin-2026-12-13-120501-COM3.log");
    // Only the last path component names the file.
    EXPECT_EQ(LogFileName("/dev/serial/by-id/usb-FTDI_A1-if00", time),
        "ravelin-2026-12-13-120501-usb-FTDI_A1-if00.log");
    EXPECT_EQ(
        LogFileName("rfc2217://[::1]:2217", time), "ravelin-2026-12-13-120501-___1__2217.log");
    // An empty port name drops the suffix and its hyphen.
    EXPECT_EQ(LogFileName("", time), "ravelin-2026-12-13-120501.log");
}

// The log's lines without their wall-clock stamps, which are checked apart.
std::vector<std::string> Lines(const std::string& text)
{
    // Matches the stamp and its following space, anchored at the start of the line.
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // When no newline is left, end is npos and substr takes the rest. Then at jumps to the
        // size, which ends the loop. A trailing newline leaves no empty last line.
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        lines.push_back(std::regex_replace(line, stamp, ""));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(SessionLog, LinesOfBothDirectionsWithResponseTimes)
{
    TempDir dir;
    const std::string path = dir.File("session.log");
    SessionLog log;
    // The third argument turns on the response-time column. The second chooses appending over
    // starting anew.
    ASSERT_TRUE(log.Open(path, false, true));
    const Clock::time_point t0 = Clock::now();
    // A receive before any send logs "-" in the column.
    log.Received("boot\r", 5, t0); // before any send: no response time
    log.Received("\nlogin: ", 8, t0 + 1ms);
    log.WriteReceived();
    EXPECT_EQ(Lines(ReadFileBytes(path)), std::vector<std::string>({"RX - boot"}))
        << "an open line waits for its end";

    // A send ends the open line; the answer measures from the send's end.
    log.SentCommand("\x1B@AT\r", 5, t0 + 100ms, t0 + 110ms); // its escapes are its bytes
    // 162 ms minus the send's end at 110 ms gives +0.052.
    log.Received("OK\r", 3, t0 + 162ms);
    // The LF completes the earlier CR, so it makes no line. The next LF ends an empty line at 300
    // - 110 = +0.190. A<FF> keeps the invalid byte as hex, and the CSI is dropped.
    log.Received("\n\nA\x1B[0m\xFF\n", 9, t0 + 300ms); // CR LF split between reads, an empty line
    log.WriteReceived();
    // Typed bytes make one line up to their CR; an answer during a send measures from its start.
    log.SentTyped('\x1B', t0 + 390ms, t0 + 391ms);
    log.SentTyped('l', t0 + 400ms, t0 + 401ms);
    log.SentTyped('s', t0 + 500ms, t0 + 520ms);
    // The answer arrives during the send of 's' (500 to 520 ms), so it measures from that send's
    // start: 510 - 500 = +0.010.
    log.Received("ls", 2, t0 + 510ms);
    log.SentTyped('\r', t0 + 600ms, t0 + 601ms);
    // The typed line ended at the CR, which went out at 601 ms, giving 700 - 601 = +0.099.
    log.Received("$ ", 2, t0 + 700ms);
    // Close writes out the still-open "$ " line.
    log.Close();
    EXPECT_EQ(Lines(ReadFileBytes(path)),
        std::vector<std::string>({"RX - boot", "RX - login: ", "TX <1B>@AT<0D>", "RX +0.052 OK",
            "RX +0.190", "RX +0.190 A<FF>", "RX +0.010 ls", "TX <1B>ls", "RX +0.099 $ "}));
    EXPECT_FALSE(log.IsOpen());
}

TEST(SessionLog, AppendKeepsTheOldLinesAndWithoutResponseTimesThereIsNoColumn)
{
    TempDir dir;
    const std::string path = dir.File("session.log");
    WriteFileBytes(path, "earlier\n");
    SessionLog log;
    ASSERT_TRUE(log.Open(path, true, false));
    log.Received("one\n", 4, Clock::now());
    log.WriteReceived();
    log.Close();
    ASSERT_TRUE(log.Open(path, true, false));
    log.SentCommand("two", 3, Clock::now());
    log.Close();
    const std::string text = ReadFileBytes(path);
    ASSERT_EQ(text.rfind("earlier\n", 0), 0u) << text;
    // The 8 bytes of "earlier\n" carry no stamp, so they are cut off before Lines sees the text.
    EXPECT_EQ(Lines(text.substr(8)), std::vector<std::string>({"RX one", "TX two"}));

    // With append off, opening truncates the file.
    ASSERT_TRUE(log.Open(path, false, false)); // anew
    log.Close();
    EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(SessionLog, FailedWriteStopsTheLogAndSaysHowMuchTheFileHolds)
{
    TempDir dir;
    const std::string path = dir.File("session.log");
    WriteFileBytes(path, std::string(100, 'o'));
    SessionLog log;
    int stops = 0;
    log.SetStoppedHandler([&] { ++stops; });
    ASSERT_TRUE(log.Open(path, true, false));
    {
        // The limit is active only inside this block. 100 old bytes plus 201 new ones exceed 150,
        // so the write stops at 150 bytes.
        FileSizeLimit full(150);
        log.Received(std::string(200, 'x').append("\n").data(), 201, Clock::now());
        log.WriteReceived();
    }
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(WriteStoppedText("Log to File", log.File()),
        "Log to File stopped: error write " + path
            + " (File too large); the file holds 150 bytes\n");
    // A stopped log ignores further data and does not call the handler again.
    log.Received("more\n", 5, Clock::now()); // nothing after the stop
    log.WriteReceived();
    log.Close();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(ReadFileBytes(path).size(), 150u);

    // A place that is no regular file is refused without being opened.
    EXPECT_FALSE(log.Open(dir.Path(), true, false));
    EXPECT_NE(log.File().Error(), 0);
}

} // namespace
