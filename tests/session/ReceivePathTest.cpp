#include "session/ReceivePath.h"

#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "serial/ComPort.h"
#include "serial/PostTarget.h"
#include "session/Capture.h"
#include "session/ElapsedTime.h"
#include "settings/TerminalOptions.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A port whose driver holds the bytes a test gives it; records reads and echoed writes.
class FakePort : public CComPort
{
public:
    uint32_t ReadStamped(void* buffer, uint32_t length, uint32_t& count, uint32_t,
        std::chrono::steady_clock::time_point& arrival) override
    {
        const auto n = static_cast<uint32_t>(std::min<std::size_t>(length, waiting.size()));
        std::memcpy(buffer, waiting.data(), n);
        waiting.erase(0, n);
        reads.push_back(n);
        count = n;
        // A byte arrives a microsecond after the one before it, counted from firstArrival.
        arrival = firstArrival + std::chrono::microseconds(taken);
        taken += n;
        return 0;
    }
    uint32_t Write(const void* data, uint32_t length, uint32_t* count, OVERLAPPED*,
        uint32_t timeoutMs) override
    {
        written.append(static_cast<const char*>(data), length);
        writeTimeout = timeoutMs;
        if (count)
            *count = length;
        return 0;
    }
    std::string waiting;
    std::chrono::steady_clock::time_point firstArrival = std::chrono::steady_clock::now();
    uint64_t taken = 0;
    std::vector<uint32_t> reads;
    std::string written;
    uint32_t writeTimeout = 0;
};

class FakeWindow : public ReceiveWindow
{
public:
    void RefreshModemLines() override { ++refreshes; }
    void ShowCounters() override { ++counterShows; }
    void CaptureStopped() override { }
    int refreshes = 0;
    int counterShows = 0;
};

// One run of text in one colour, as the view shows it.
struct TextRun
{
    QString text;
    QColor color;
};

// A receive path over a fake port and window, with the view, capture and counters it feeds.
struct ReceiveRig
{
    // The view's text with each line followed by "\n".
    std::string Text()
    {
        std::string text;
        for (int i = 0; i < view.LineCount(); ++i)
            text += view.LineText(i) + "\n";
        return text;
    }

    TerminalOptions options;
    FakePort port;
    DataView view;
    DataDisplay display {view, options};
    ElapsedTime timing;
    CaptureFile capture;
    ByteCounters counters;
    FakeWindow window;
    ReceivePath path {port, display, timing, capture, counters, window, options};
};

class ReceivePathTest : public ::testing::Test, protected ReceiveRig
{
protected:
    void Receive(const std::string& bytes, uint32_t wParam = EV_RXCHAR)
    {
        port.waiting += bytes;
        path.HandleNotification(wParam);
    }

    std::vector<TextRun> Runs()
    {
        view.Flush();
        std::vector<TextRun> runs;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QColor color = fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                    ? fragment.charFormat().foreground().color()
                    : QColor();
                runs.push_back({fragment.text(), color});
            }
        }
        return runs;
    }
};

} // namespace

TEST_F(ReceivePathTest, ShowsChunksInEachDisplayMode)
{
    const struct
    {
        const char* name;
        bool hexMode;
        bool asciiFilter;
        bool labels;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"hex", true, false, true, "A\r", "RX: 41 0D \n\n"},
        {"hex wins over the filter", true, true, false, "\x07", "07 \n\n"},
        {"filter", false, true, true, "A\x07\xE9", "RX: A.\xE9\n\n"},
        {"raw keeps the data's own lines", false, false, true, "abc\r\n", "RX: abc\n\n"},
        {"raw leaves out zero bytes only", false, false, false, std::string("\0ab\0cd", 6),
            "abcd\n"},
    };
    for (const auto& c : cases) {
        view.SetText("");
        options.hexMode = c.hexMode;
        options.showRxTx = c.labels;
        path.SetAsciiFilter(c.asciiFilter);
        Receive(c.bytes);
        EXPECT_EQ(Text(), c.shown) << c.name;
    }
}

// With UTF-8 text on, a character split between two reads shows whole, an ill-formed byte as
// '.', and the filter then marks control bytes as in the 8-bit form.
TEST_F(ReceivePathTest, Utf8TextShowsCharactersWholeAcrossReads)
{
    options.hexMode = 0;
    options.showRxTx = 0;
    options.utf8Text = true;
    view.SetUtf8(true);
    Receive("gr\xC3");
    Receive("\xBC\xC3\x9F"
            "e \xE2\x82");
    Receive("\xAC \xFF\r\n");
    EXPECT_EQ(Text(),
        "gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC .\n\n");

    view.SetText("");
    path.SetAsciiFilter(true);
    Receive("\xE2\x82\xAC\x07");
    EXPECT_EQ(Text(), "\xE2\x82\xAC.\n\n");
}

TEST_F(ReceivePathTest, ReadsHundredByteChunksUntilAShortOne)
{
    options.showRxTx = 0;
    Receive(std::string(250, 'x'));
    EXPECT_EQ(port.reads, (std::vector<uint32_t> {100, 100, 50}));
    port.reads.clear();
    Receive(std::string(200, 'y'));
    EXPECT_EQ(port.reads, (std::vector<uint32_t> {100, 100, 0}));
    EXPECT_EQ(counters.rx, 450u);
    EXPECT_EQ(window.counterShows, 2);
}

TEST_F(ReceivePathTest, StatusLinesComeInOrderAndModemEventsRefreshTheLines)
{
    Receive(
        "", PackNotification(EV_BREAK | EV_ERR | EV_RXFLAG | EV_RING | EV_CTS | EV_RLSD, CE_FRAME));
    EXPECT_EQ(Text(),
        "Internal error!\nBreak detected\nLine-status error!\n"
        "Event character has been received\nRing detected\n\n");
    EXPECT_EQ(window.refreshes, 3);
    EXPECT_TRUE(port.reads.empty());
    EXPECT_EQ(window.counterShows, 0);

    Receive("", EV_TXEMPTY);
    EXPECT_TRUE(port.reads.empty());
    EXPECT_EQ(window.counterShows, 0);
}

TEST_F(ReceivePathTest, PausedViewShowsNothingButCountsCapturesAndEchoes)
{
    TempDir dir;
    ASSERT_TRUE(capture.Open(dir.File("rxlog.bin")));
    options.sendEcho = true;
    options.txTimeout = 700;
    display.SetPaused(true);
    Receive("abc", EV_RXCHAR | EV_BREAK);
    Receive(std::string("\0\xFF", 2));
    capture.Close();
    EXPECT_EQ(Text(), "\n");
    EXPECT_EQ(counters.rx, 5u);
    EXPECT_EQ(counters.tx, 5u);
    EXPECT_EQ(port.written, std::string("abc\0\xFF", 5));
    EXPECT_EQ(port.writeTimeout, 700u);
    EXPECT_EQ(ReadFileBytes(dir.File("rxlog.bin")), std::string("abc\0\xFF", 5));
}

TEST_F(ReceivePathTest, ColourModeColoursEachKindOfText)
{
    options.colorMode = true;
    options.measureDelays = MeasureDelays::Absolute;
    Receive("A", EV_RXCHAR | EV_BREAK);
    const std::vector<TextRun> runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Break detected");
    EXPECT_EQ(runs[0].color, QColor(255, 16, 16));
    EXPECT_EQ(runs[1].text, "RX: ");
    EXPECT_EQ(runs[1].color, QColor(0, 0, 0));
    EXPECT_EQ(runs[2].text, "41 ");
    EXPECT_EQ(runs[2].color, QColor(0, 0, 255));
    EXPECT_TRUE(runs[3].text.startsWith(" ["));
    EXPECT_EQ(runs[3].color, QColor(79, 48, 48));
    // The time stamp closes the line: no extra line feed in hex mode.
    EXPECT_EQ(view.LineCount(), 3);

    view.SetText("");
    options.colorMode = false;
    Receive("B");
    for (const TextRun& run : Runs())
        EXPECT_FALSE(run.color.isValid()) << run.text.toStdString();
}

TEST_F(ReceivePathTest, PortErrorReportUsesTheSystemTextOrThePortsOwn)
{
    display.ReportPortError(ERROR_TIMEOUT, "Timeout");
    display.ReportPortError(12345, "");
    const std::string text = Text();
    EXPECT_EQ(text.rfind("Serial port error 1460: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nSerial port error 12345 !\n"), std::string::npos) << text;
}

namespace {

// What a reception leaves behind.
struct ReceptionResult
{
    std::string text;
    uint32_t rx = 0;
    uint32_t tx = 0;
    std::string captured;
    std::string echoed;
};

// Receives stream with a notification for it, then, while that reception may still be under way,
// one that only reports more bytes and one with a break; visits of budget each.
ReceptionResult ReceiveWithBudget(
    const std::string& stream, std::chrono::microseconds budget, const TerminalOptions& options)
{
    TempDir dir;
    ReceiveRig rig;
    rig.options = options;
    rig.path.SetVisitBudget(budget);
    EXPECT_TRUE(rig.capture.Open(dir.File("rxlog.bin")));
    rig.timing.Reset(rig.port.firstArrival - std::chrono::milliseconds(5));

    rig.port.waiting = stream;
    rig.path.HandleNotification(EV_RXCHAR);
    rig.path.HandleNotification(EV_RXCHAR);
    rig.path.HandleNotification(EV_RXCHAR | EV_BREAK);
    // Each pass of the event loop runs one visit.
    while (rig.path.IsReceiving())
        QCoreApplication::processEvents();
    rig.capture.Close();

    ReceptionResult result;
    result.text = rig.Text();
    result.rx = rig.counters.rx;
    result.tx = rig.counters.tx;
    result.captured = ReadFileBytes(dir.File("rxlog.bin"));
    result.echoed = rig.port.written;
    return result;
}

} // namespace

TEST_F(ReceivePathTest, VisitsWithContinuationsEndLikeOneLongVisit)
{
    options.hexMode = 1;
    options.showRxTx = 1;
    options.measureDelays = MeasureDelays::Relative;
    options.colorMode = true;
    options.sendEcho = true;
    std::string stream(1 << 20, '\0');
    std::mt19937 random(12);
    for (char& byte : stream)
        byte = static_cast<char>(random());
    // The last chunk is short, so both readings end the same way.
    stream.resize(stream.size() - 37);

    const ReceptionResult oneVisit = ReceiveWithBudget(stream, std::chrono::hours(1), options);
    const ReceptionResult visits = ReceiveWithBudget(stream, std::chrono::microseconds(0), options);
    EXPECT_EQ(oneVisit.rx, stream.size());
    EXPECT_EQ(oneVisit.tx, stream.size());
    EXPECT_TRUE(oneVisit.captured == stream);
    EXPECT_TRUE(oneVisit.echoed == stream);
    EXPECT_NE(oneVisit.text.find("RX: "), std::string::npos);
    EXPECT_EQ(oneVisit.text.substr(oneVisit.text.size() - 18), "]\nBreak detected\n\n");

    EXPECT_EQ(visits.rx, oneVisit.rx);
    EXPECT_EQ(visits.tx, oneVisit.tx);
    EXPECT_TRUE(visits.captured == oneVisit.captured);
    EXPECT_TRUE(visits.echoed == oneVisit.echoed);
    EXPECT_EQ(visits.text.size(), oneVisit.text.size());
    EXPECT_EQ(visits.text.substr(0, 300), oneVisit.text.substr(0, 300));
    EXPECT_TRUE(visits.text == oneVisit.text) << "view texts differ";
}

namespace {

// The console's lines (scrollback and screen) up to the last one that is not empty, each
// followed by "\n".
std::string ConsoleText(const ConsoleView& console)
{
    std::string text;
    for (const std::string& line : console.Screen().Text())
        text += line + "\n";
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
        text.pop_back();
    return text;
}

} // namespace

// Whichever view is shown, the other one gets the received data and the status lines when it
// is shown again, in the order they came and each once, however often the views switch: the
// console a banner that came while the data view was shown, the data view (with its labels,
// hex form and stamps) what came while the console was.
TEST_F(ReceivePathTest, TheViewShownAgainGetsWhatCameWhileItWasHidden)
{
    ConsoleView console;
    options.hexMode = 0;
    options.showRxTx = 1;
    Receive("Welcome\r\n");
    Receive("", PackNotification(EV_RING, 0));
    display.SetConsole(&console);
    EXPECT_EQ(ConsoleText(console), "Welcome\nRing detected\n") << "the banner";
    Receive("login: ");
    Receive("root\r\n", EV_RXCHAR | EV_BREAK);
    // Stopped, neither view shows what comes.
    display.SetPaused(true);
    Receive("unseen\r\n");
    display.SetPaused(false);
    options.hexMode = 1;
    Receive("#");

    display.SetConsole(nullptr);
    const std::string data = "RX: Welcome\nRing detected\nRX: login: Break detected\nRX: root\n"
                             "RX: 23 \n\n";
    EXPECT_EQ(Text(), data);
    display.SetConsole(&console);
    display.SetConsole(nullptr);
    EXPECT_EQ(Text(), data) << "nothing twice";
    display.SetConsole(&console);
    const std::string consoleText = "Welcome\nRing detected\nlogin:\nBreak detected\nroot\n#\n";
    EXPECT_EQ(ConsoleText(console), consoleText) << "nothing twice";

    // Time stamps are the ones made when the data came.
    options.hexMode = 0;
    options.measureDelays = MeasureDelays::Absolute;
    timing.Reset(port.firstArrival + std::chrono::microseconds(port.taken)
        - std::chrono::milliseconds(1500));
    Receive("ok");
    display.SetConsole(nullptr);
    EXPECT_EQ(Text(), data.substr(0, data.size() - 1) + "RX: ok [1.500000]\n\n");
    EXPECT_EQ(ConsoleText(console), consoleText.substr(0, consoleText.size() - 1) + "ok\n");
}

// More than the journal's bound came while the data view was hidden: it shows what it had, a
// status line for what was dropped, then the newest of what came, without a gap.
TEST(ReceivePathViews, BeyondTheBoundTheNewestShowsAfterANote)
{
    constexpr std::size_t kBound = 4000;
    ReceiveRig rig;
    DataDisplay display(rig.view, rig.options, kBound);
    ReceivePath path(
        rig.port, display, rig.timing, rig.capture, rig.counters, rig.window, rig.options);
    rig.options.hexMode = 0;
    rig.options.showRxTx = 0;
    rig.port.waiting = "before\n";
    path.Drain();
    ConsoleView console;
    display.SetConsole(&console);
    std::string stream;
    for (int i = 0; i < 2000; ++i)
        stream += std::to_string(i) + "\n";
    rig.port.waiting = stream;
    path.Drain();
    display.SetConsole(nullptr);

    const std::string text = rig.Text();
    const std::string head = std::string("before\n") + DataDisplay::kDroppedText;
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string kept = text.substr(head.size(), text.size() - head.size() - 1);
    EXPECT_LE(kept.size(), kBound);
    EXPECT_GE(kept.size(), kBound / 2);
    EXPECT_EQ(stream.substr(stream.size() - kept.size()), kept);
}
