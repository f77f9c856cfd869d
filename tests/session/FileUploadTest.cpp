/*
 * Tests UploadFile by running it against a RecordingPort, which notes each write's size and what
 * the progress window shows at that moment. Each test either passes writes through to an opened
 * pseudo-terminal or ends them with a fixed result code. Upload builds a progress window owned by
 * the fixture's owner widget and hands UploadFile the port, display, timing, counters, receive
 * window, message boxes, delays and options. Tests then check block sizes, bar steps, error
 * reports, the owner's enabled state, counters and that the progress window is gone.
 */
#include "session/FileUpload.h"

#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "dialogs/ProgressDialog.h"
#include "dialogs/UploadWindows.h"
#include "resources/Ids.h"
#include "serial/ComPort.h"
#include "session/ElapsedTime.h"
#include "session/ReceivePath.h"
#include "session/TerminationSignal.h"
#include "settings/TerminalOptions.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Sizes = std::vector<uint32_t>;

// Finds the progress window among top-level widgets by its object name; null means no upload
// window exists, which tests use to check it was closed.
ProgressDialog* FindProgress()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == ObjectName(IDD_PROGRESS))
            return qobject_cast<ProgressDialog*>(widget);
    }
    return nullptr;
}

// A port that records the size of every write and what the progress window shows at that
// moment. Writes go to the real port underneath (a pseudo-terminal, or nothing when it is not
// open), or end with `result` when that is set.
class RecordingPort : public CComPort
{
public:
    // Records the size first, so failed writes are counted too; the bar and message are only
    // recorded while a progress window exists.
    uint32_t Write(const void* data, uint32_t length, uint32_t* count, OVERLAPPED* overlapped,
        uint32_t timeoutMs) override
    {
        sizes.push_back(length);
        if (ProgressDialog* progress = FindProgress()) {
            bars.push_back(
                progress->findChild<QProgressBar*>(ObjectName(IDC_PROGRESS_BAR))->value());
            messages.push_back(
                progress->findChild<QLabel*>(ObjectName(IDC_PROGRESS_MESSAGE))->text());
        }
        // Runs after recording, so a hook that closes the far end or posts a press affects the
        // following writes, not the recorded state of this one.
        if (onWrite)
            onWrite(static_cast<int>(sizes.size()));
        if (result) {
            if (count)
                *count = *result == 0 ? length : 0;
            return Fail(*result);
        }
        // With no result set the write goes to the real port, which may be unopened.
        return CComPort::Write(data, length, count, overlapped, timeoutMs);
    }

    // Unset means writes pass through to CComPort::Write.
    std::optional<uint32_t> result;
    std::function<void(int)> onWrite; // called with the number of the write, from 1
    Sizes sizes;
    std::vector<int> bars;
    QStringList messages;
};

// Counts ShowCounters calls; tests expect one per upload that starts and none when the file is
// refused.
class CountingWindow : public ReceiveWindow
{
public:
    void RefreshModemLines() override { }
    void ShowCounters() override { ++shown; }
    void CaptureStopped() override { }
    int shown = 0;
};

// Presses a control of the progress window from the event queue, as a user would while the
// upload runs; the press is seen at the upload's next cancel check.
void PostToProgress(std::function<void(ProgressDialog&)> press)
{
    // Queued, so the press runs only when the upload next processes events, and the window is
    // looked up again then because it may already be closed.
    QMetaObject::invokeMethod(
        qApp,
        [press] {
            if (ProgressDialog* progress = FindProgress())
                press(*progress);
        },
        Qt::QueuedConnection);
}

QPushButton* CancelButton(ProgressDialog& progress)
{
    return progress.findChild<QPushButton*>(ObjectName(IDCANCEL));
}

class FileUploadTest : public ::testing::Test
{
protected:
    // Shows the owner that each upload's progress window is parented to and whose enabled state
    // the tests check.
    void SetUp() override { owner.show(); }

    // A file of size bytes, every byte value present.
    std::string MakeFile(uint32_t size, const std::string& name = "data.bin")
    {
        std::string bytes(size, '\0');
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        WriteFileBytes(dir.File(name), bytes);
        return dir.File(name);
    }

    std::string MakeFifo()
    {
        const std::string path = dir.File("fifo");
        // Fails the test, but still returns the path, if the FIFO cannot be made.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    void Upload(const std::string& path, uint32_t charDelay = 0, uint32_t blockDelay = 0)
    {
        // A new progress window per call, destroyed when Upload returns.
        UploadProgressWindow progress(&owner);
        UploadFile(path,
            {port, display, timing, counters, window, progress, messageBoxes, charDelay, blockDelay,
                options});
    }

    TerminalOptions options;
    TempDir dir;
    MessageRecorder messages;
    MessageBoxSink messageBoxes;
    RecordingPort port;
    DataView view;
    // Declared after view and options, which it uses, so they are built first.
    DataDisplay display {view, options};
    ElapsedTime timing;
    ByteCounters counters;
    CountingWindow window;
    QWidget owner;
};

// The bar holds upper divided by the divisor; the expected divisors are 1 up to 32700 and upper /
// 32700 + 1 above it, for example 100000 / 32700 + 1 = 4, giving 25000.
TEST(ProgressDialogRange, UpperBoundIsScaledIntoSixteenBits)
{
    struct Case
    {
        uint32_t upper;
        uint32_t divisor;
        int maximum;
    };
    const Case cases[] = {
        {1000, 1, 1000},
        {32700, 1, 32700},
        {32701, 2, 16350},
        {100000, 4, 25000},
        {4294967295u, 131345, 32699},
    };
    for (const Case& c : cases) {
        ProgressDialog progress(0, c.upper);
        EXPECT_EQ(progress.Divisor(), c.divisor) << c.upper;
        auto* bar = progress.findChild<QProgressBar*>(ObjectName(IDC_PROGRESS_BAR));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), c.maximum) << c.upper;
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(FileUploadTest, WholeFileReachesAPseudoTerminalInBlocks)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    // Opens the pseudo-terminal's slave end so writes really go through the port.
    ASSERT_EQ(port.Open(pty.SlavePath(), 4096, 4096), 0u);
    const std::string path = MakeFile(100000);
    std::vector<bool> ownerEnabled;
    port.onWrite = [&](int) { ownerEnabled.push_back(owner.isEnabled()); };
    // The far end reads on another thread while Upload blocks this one.
    auto received = std::async(std::launch::async, [&] { return pty.Receive(100000, kWaitLimit); });

    Upload(path);

    const std::vector<uint8_t> bytes = received.get();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadFileBytes(path));
    // 390 blocks of 256 make 99840 bytes, leaving 160 for the last write.
    Sizes expected(390, 256);
    expected.push_back(160);
    EXPECT_EQ(port.sizes, expected);
    // The bar moved after every full block, in quarters: 100000 bytes need a divisor of 4.
    ASSERT_EQ(port.bars.size(), expected.size());
    // Before write i, i full blocks have been sent; with divisor 4, write 2 shows 512 / 4 = 128.
    for (size_t i = 0; i < port.bars.size(); ++i)
        ASSERT_EQ(port.bars[i], static_cast<int>(i * 256 / 4)) << "write " << i;
    // The owner is disabled during every write and enabled again afterwards.
    EXPECT_EQ(ownerEnabled, std::vector<bool>(expected.size(), false));
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(FindProgress(), nullptr);
    EXPECT_EQ(counters.tx, 100000u);
    EXPECT_EQ(window.shown, 1);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(FileUploadTest, BlockSizeAndProgressSteps)
{
    struct Case
    {
        const char* name;
        uint32_t fileSize;
        uint32_t blockSize;
        uint32_t charDelay;
        Sizes sizes;
        std::vector<int> bars; // the bar at each write
    };
    // With a char delay each byte is written alone but the bar still moves per block of 4; a block
    // size of 0 becomes 1, and 5000 is cut to 4096.
    const Case cases[] = {
        {"full blocks and a rest", 1000, 256, 0, {256, 256, 256, 232}, {0, 256, 512, 768}},
        {"char delay sends bytes", 10, 4, 5, Sizes(10, 1), {0, 0, 0, 0, 4, 4, 4, 4, 8, 8}},
        {"block size 0 taken as 1", 3, 0, 0, {1, 1, 1}, {0, 1, 2}},
        {"block size above 4096", 5000, 5000, 0, {4096, 904}, {0, 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so the recorded state is reset before each one.
        port.sizes.clear();
        port.bars.clear();
        port.messages.clear();
        counters.tx = 0;
        // Every write succeeds without a real port.
        port.result = 0;
        options.txBlockSize = c.blockSize;

        Upload(MakeFile(c.fileSize), c.charDelay);

        EXPECT_EQ(port.sizes, c.sizes);
        EXPECT_EQ(port.bars, c.bars);
        EXPECT_EQ(counters.tx, c.fileSize);
        // Far below a second: no speed is shown.
        EXPECT_EQ(port.messages.join(QString()), QString());
    }
}

// A block that fails is reported in the progress window, counted as sent and not repeated; the
// upload runs to the end of the file.
TEST_F(FileUploadTest, FailedBlocksAreReportedCountedAndNotRepeated)
{
    struct Case
    {
        const char* name;
        std::optional<uint32_t> result; // nothing: the real port
        bool ptyClosedAtThirdWrite; // the port is open on a pty whose far end then goes away
        QStringList messages; // at each write, beginning with the report of the block before
    };
    // Each message is checked only as a prefix; in the pty case, writes before the far end closes
    // report nothing.
    const Case cases[] = {
        {"port never open", std::nullopt, false,
            {"", "Position: 0. Error 6 ", "Position: 256. Error 6 ", "Position: 512. Error 6 "}},
        {"time-out", 1460u, false,
            {"", "Position: 0. Error 1460 Timeout", "Position: 256. Error 1460 Timeout",
                "Position: 512. Error 1460 Timeout"}},
        {"device gone", std::nullopt, true, {"", "", "", "Position: 512. Error "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ASSERT_TRUE(pty.IsValid());
        // Only this case opens the port; the others leave it unopened or use a fixed result.
        if (c.ptyClosedAtThirdWrite) {
            ASSERT_EQ(port.Open(pty.SlavePath(), 4096, 4096), 0u);
        }
        // The far end drains what comes until it goes away.
        port.onWrite = [&](int write) {
            // A zero wait drains what has arrived so the pty buffer keeps taking writes.
            pty.Receive(4096, std::chrono::milliseconds(0));
            if (write == 3 && c.ptyClosedAtThirdWrite)
                pty.CloseMaster();
        };
        port.sizes.clear();
        port.messages.clear();
        counters.tx = 0;
        window.shown = 0;
        port.result = c.result;

        Upload(MakeFile(1000));
        // Closing leaves the port unopened for the next case.
        port.Close();

        EXPECT_EQ(port.sizes, (Sizes {256, 256, 256, 232}));
        ASSERT_EQ(port.messages.size(), c.messages.size());
        for (qsizetype i = 0; i < c.messages.size(); ++i) {
            const std::string message = port.messages[i].toStdString();
            EXPECT_EQ(message.rfind(c.messages[i].toStdString(), 0), 0u) << i << ": " << message;
        }
        EXPECT_EQ(counters.tx, 1000u);
        view.Flush();
        EXPECT_EQ(view.toPlainText(), QString()) << "errors go to the progress window";
        EXPECT_EQ(window.shown, 1);
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_EQ(FindProgress(), nullptr);
    }
}

// A block delay of 600000 ms would keep the upload waiting after the first block, so the test only
// ends promptly if SIGTERM stops it.
TEST_F(FileUploadTest, TerminationSignalEndsTheUpload)
{
    // Ten minutes after each block; SIGTERM comes from another thread during the first.
    TerminationSignal termination;
    ASSERT_TRUE(termination.IsInstalled());
    port.result = 0;
    std::thread killer;
    port.onWrite = [&killer](int write) {
        if (write == 1)
            killer = std::thread([] { kill(getpid(), SIGTERM); });
    };

    // Upload returns before the thread is joined, so the signal reached it while the thread was
    // running.
    Upload(MakeFile(1000), 0, 600000);
    killer.join();

    EXPECT_EQ(port.sizes, Sizes {256});
    EXPECT_EQ(window.shown, 1);
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(FileUploadTest, CancelStopsAtTheNextCheckEnterDoesNot)
{
    struct Case
    {
        const char* name;
        std::function<void(ProgressDialog&)> press;
        size_t writes;
    };
    // An 800-byte file in blocks of 100 makes 8 writes; a press posted at write 3 stops cancel
    // cases after that write, while Enter lets all 8 run.
    const Case cases[] = {
        {"Cancel clicked",
            [](ProgressDialog& p) { QTest::mouseClick(CancelButton(p), Qt::LeftButton); }, 3},
        {"Esc", [](ProgressDialog& p) { QTest::keyClick(&p, Qt::Key_Escape); }, 3},
        {"Enter on the window", [](ProgressDialog& p) { QTest::keyClick(&p, Qt::Key_Return); }, 8},
        {"Enter on Cancel",
            [](ProgressDialog& p) { QTest::keyClick(CancelButton(p), Qt::Key_Enter); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.sizes.clear();
        counters.tx = 0;
        port.result = 0;
        options.txBlockSize = 100;
        bool dialogShown = true;
        // Checks that the window is present and visible at every write.
        port.onWrite = [&](int write) {
            dialogShown = dialogShown && FindProgress() && FindProgress()->isVisible();
            if (write == 3)
                PostToProgress(c.press);
        };

        Upload(MakeFile(800));

        EXPECT_EQ(port.sizes.size(), c.writes);
        EXPECT_TRUE(dialogShown);
        EXPECT_EQ(counters.tx, c.writes * 100);
        EXPECT_EQ(FindProgress(), nullptr);
        EXPECT_TRUE(owner.isEnabled());
    }
}

// An empty file gives no message; unopenable paths give one; in every case nothing is written and
// no progress window appears.
TEST_F(FileUploadTest, FilesThatAreNotUploaded)
{
    struct Case
    {
        const char* name;
        std::string path;
        QStringList messages;
    };
    // The files are made by the fixture before the loop runs.
    const Case cases[] = {
        {"empty", MakeFile(0), {}},
        {"missing", dir.File("missing.bin"), {"Error open file!"}},
        {"directory", dir.Path(), {"Error open file!"}},
        {"FIFO, which would wait for a writer", MakeFifo(), {"Error open file!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.texts.clear();
        Upload(c.path);
        EXPECT_EQ(messages.texts, c.messages);
        EXPECT_TRUE(port.sizes.empty());
        EXPECT_EQ(window.shown, 0);
        EXPECT_EQ(FindProgress(), nullptr);
    }
}

// The owner's earlier disabled state is restored rather than switched on.
TEST_F(FileUploadTest, AnOwnerDisabledBeforeStaysDisabled)
{
    port.result = 0;
    owner.setEnabled(false);
    Upload(MakeFile(10));
    EXPECT_EQ(port.sizes, Sizes {10});
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(FileUploadTest, SlowUploadShowsSpeedAndItsDuration)
{
    port.result = 0;
    options.measureDelays = MeasureDelays::Absolute;
    options.txBlockSize = 256;
    view.AppendText("before");

    // Seven blocks with 250 ms after each, so the upload lasts at least 7 × 0.25 = 1.75 s, which
    // the stamp check below relies on.
    Upload(MakeFile(7 * 256), 0, 250);

    // The fifth block ends more than a second after the start; the first block well before.
    ASSERT_EQ(port.messages.size(), 7);
    // At the second write only 250 ms have passed, so no speed is shown yet.
    EXPECT_EQ(port.messages[1], QString());
    const QRegularExpression speed("^Transfer Speed: [1-9][0-9]* b/s$");
    EXPECT_TRUE(speed.match(port.messages[6]).hasMatch()) << port.messages[6].toStdString();
    view.Flush();
    const QRegularExpression stamp("^before\n \\[([0-9]+\\.[0-9]{6})\\]\n$");
    const QRegularExpressionMatch match = stamp.match(view.toPlainText());
    ASSERT_TRUE(match.hasMatch()) << view.toPlainText().toStdString();
    // The absolute stamp after the upload is at least the sum of the block delays.
    EXPECT_GE(match.captured(1).toDouble(), 7 * 0.25);
}

} // namespace
