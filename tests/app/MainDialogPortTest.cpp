#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminalApp.h"
#include "app/TerminationRequest.h"

#include "controls/DataView.h"
#include "dialogs/DeviceMapDialog.h"
#include "dialogs/PortSelectDialog.h"
#include "resources/Ids.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/PortHolder.h"
#include "serial/platform/PortLockFile.h"
#include "serial/platform/VirtualDevice.h"
#include "serial/platform/VirtualDeviceNames.h"
#include "settings/UniqueFd.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/FakeComPortServer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A far end that hangs up while the window opens its device: from a thread of its own, it closes
// the pty's master a given time after the count-th inotify event of a kind on a path (one named
// so, when the path is a folder), racing with the rest of the window's open. The events place the
// hang-up in the open's steps or after them; the time only spreads it over what follows.
class HangUpOn
{
public:
    HangUpOn(Pty& pty, const std::string& path, uint32_t events, const std::string& name, int count,
        std::chrono::microseconds after)
        : pty_(pty)
        , watch_(::inotify_init1(IN_CLOEXEC))
    {
        // Closes are watched too, so that two opens are never merged into one event.
        ::inotify_add_watch(watch_.Get(), path.c_str(), events | IN_CLOSE);
        thread_ = std::thread([this, events, name, count, after] {
            const auto end = std::chrono::steady_clock::now() + kWaitLimit;
            int seen = 0;
            alignas(inotify_event) char buffer[4096];
            while (seen < count && std::chrono::steady_clock::now() < end) {
                pollfd entry {watch_.Get(), POLLIN, 0};
                if (::poll(&entry, 1, 100) != 1)
                    continue;
                const ssize_t n = ::read(watch_.Get(), buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if ((event->mask & events) && (name.empty() || name == event->name))
                        ++seen;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (seen == count) {
                for (const auto at = std::chrono::steady_clock::now() + after;
                     std::chrono::steady_clock::now() < at;) { }
                pty_.CloseMaster();
            }
            done_.store(true);
        });
    }
    ~HangUpOn() { thread_.join(); }

    // True once the far end hung up, or gave up after the wait limit.
    bool IsDone() const { return done_.load(); }

private:
    Pty& pty_;
    UniqueFd watch_;
    std::atomic<bool> done_ {false};
    std::thread thread_;
};

// How often text holds part.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The devices this process holds whose node has gone ("/dev/pts/7 (deleted)").
std::vector<std::string> DeletedDevicesHeld()
{
    std::vector<std::string> held;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind("/dev/", 0) == 0 && target.find(" (deleted)") != std::string::npos)
            held.push_back(target);
    }
    return held;
}

} // namespace

class MainDialogPortTest : public MainDialogTest
{
protected:
    // Settings that map port to device and open it at start.
    void MapPort(const std::string& port, const std::string& device, const std::string& extra = "")
    {
        WriteFileBytes(files.settingsFile,
            "[Config]\nPORT=" + port + "\n" + extra + "[Ports]\n" + port + "=" + device + "\n");
    }

    bool Checked(int id) { return Child<QCheckBox>(id)->isChecked(); }

    // Options > Reconnect switched off and on again: the window looks for the lost device at
    // once, as on a device change or its retry.
    void LookForTheLostDevice()
    {
        Action(ID_OPTIONS_RECONNECT)->trigger();
        Action(ID_OPTIONS_RECONNECT)->trigger();
    }
};

TEST_F(MainDialogPortTest, PtyDataIsShownCountedAndCapturedAlsoWhileStopped)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath());
    files.captureFile = dir.File("data/ravelin/rxlog.bin");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    EXPECT_EQ(Label(IDC_COM_LABEL), "COM2");
    EXPECT_FALSE(std::filesystem::exists(dir.File("data"))) << "made before capture starts";

    Action(ID_DATA_STORE_RX)->trigger();
    ASSERT_TRUE(pty.Send("AB\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:3"; }, kWaitLimitMs))
        << Counters().toStdString();
    EXPECT_EQ(ViewText(), "RX: 41 42 0D \n\n");
    EXPECT_EQ(ReadFileBytes(files.captureFile), "AB\r"); // in the file while capture goes on

    Action(ID_DATA_HEX_MODE)->trigger();
    Action(ID_DATA_ASCII_FILTER)->trigger();
    ASSERT_TRUE(pty.Send("C\x07"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:5"; }, kWaitLimitMs));
    EXPECT_EQ(ViewText(), "RX: 41 42 0D \nRX: C.\n\n");

    QTest::mouseClick(Child<QPushButton>(IDC_STOP), Qt::LeftButton);
    ASSERT_TRUE(pty.Send(std::string("\0\xFF", 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:7"; }, kWaitLimitMs));
    EXPECT_EQ(ViewText(), "RX: 41 42 0D \nRX: C.\n\n");

    Action(ID_DATA_STORE_RX)->trigger();
    EXPECT_EQ(ReadFileBytes(files.captureFile), std::string("AB\rC\x07\0\xFF", 7));

    QTest::mouseClick(Child<QPushButton>(ID_DATA_CLEAR), Qt::LeftButton);
    EXPECT_EQ(ViewText(), "\n");
    EXPECT_EQ(Counters(), "");
}

// Counters shown in quick succession are redrawn at most every kCounterInterval, the latest
// figures last; a clear drops a redraw that is still waiting.
TEST_F(MainDialogPortTest, CounterDisplayKeepsUpWithoutRedrawingForEveryChange)
{
    MainDialog& window = Open();
    for (uint32_t rx = 1; rx <= 50; ++rx) {
        window.Counters().rx = rx;
        window.ShowCounters();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:50"; }, kWaitLimitMs))
        << Counters().toStdString();

    window.Counters().rx = 60;
    window.ShowCounters();
    window.ShowCounters();
    QTest::mouseClick(Child<QPushButton>(ID_DATA_CLEAR), Qt::LeftButton);
    QTest::qWait(static_cast<int>(2 * MainDialog::kCounterInterval.count()));
    EXPECT_EQ(Counters(), "");
}

TEST_F(MainDialogPortTest, TimeStampsTellWhenBytesArrivedNotWhenTheWindowGotToThem)
{
    auto modem = VirtualNullModem::Create("window-stamps");
    ASSERT_TRUE(modem);
    MapPort("COM5", modem->Path());
    MainDialog& window = Open();
    // Relative: each stamp is the time since the one before.
    window.ViewAndTransferOptions().measureDelays = MeasureDelays::Relative;
    ASSERT_TRUE(window.Port().IsOpen());

    // A full chunk and, at least 150 ms later, a second one arrive while the window's thread is
    // busy here. The null modem's driver takes each chunk before Send returns, so the time
    // between their arrivals is at least the pause, however late the window reads them.
    modem->Send(std::string(100, 'a'));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    modem->Send("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:101"; }, kWaitLimitMs))
        << Counters().toStdString();

    const std::string text = ViewText();
    const size_t second = text.find("RX: 62 ");
    ASSERT_NE(second, std::string::npos) << text;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + second, "RX: 62 [%lf]", &seconds), 1) << text;
    EXPECT_GE(seconds, 0.150) << text;
}

TEST_F(MainDialogPortTest, CaptureThatCannotWriteStopsAndSaysWhy)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath(), "VIEWHEX=0\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen()) << Messages();
    window.ViewAndTransferOptions().showRxTx = 0;

    // A link planted at the capture file's place is not followed.
    const std::string victim = dir.File("victim");
    WriteFileBytes(victim, "keep");
    std::filesystem::create_symlink(victim, files.captureFile);
    Action(ID_DATA_STORE_RX)->trigger();
    EXPECT_FALSE(Action(ID_DATA_STORE_RX)->isChecked());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0].toStdString(), "Error open " + files.captureFile + " !");
    EXPECT_EQ(messages.details[0], "Too many levels of symbolic links");
    EXPECT_EQ(ReadFileBytes(victim), "keep");

    // A full disk stops the capture with what fitted in the file, said once.
    std::filesystem::remove(files.captureFile);
    Action(ID_DATA_STORE_RX)->trigger();
    ASSERT_TRUE(Action(ID_DATA_STORE_RX)->isChecked());
    const std::string stream(3000, 'x');
    {
        FileSizeLimit full(1000);
        ASSERT_TRUE(pty.Send(stream));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:3000"; }, kWaitLimitMs));
    }
    EXPECT_FALSE(Action(ID_DATA_STORE_RX)->isChecked());
    // The status line follows the data of the visit whose write failed; the reception goes on.
    std::string shown = ViewText();
    const std::string status = "Store Rx Data stopped: error write " + files.captureFile
        + " (File too large); the file holds 1000 bytes\n";
    const auto at = shown.find(status);
    ASSERT_NE(at, std::string::npos);
    shown.erase(at, status.size());
    EXPECT_TRUE(shown == stream + "\n") << "the status line is shown once among the data";
    EXPECT_EQ(ReadFileBytes(files.captureFile), std::string(1000, 'x'));
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(MainDialogPortTest, KeysTypedInTheDataViewGoToThePort)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath());
    ASSERT_TRUE(Open().Port().IsOpen()) << Messages();
    auto* view = Child<DataView>(IDC_DATA_VIEW);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, kWaitLimitMs));
    QTest::keyClick(view, Qt::Key_2, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down); // moves in the view, sends nothing
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Escape);
    const std::vector<uint8_t> sent = pty.Receive(5, kWaitLimit);
    EXPECT_EQ(sent, (std::vector<uint8_t> {'@', 'A', 'A', 9, 27}));
    EXPECT_TRUE(view->hasFocus());
}

// Outside the data view a key sends a command only as its hot key, never as an Alt key and never
// from the command line, where digits and letters are typed.
TEST_F(MainDialogPortTest, HotKeysSendTheirCommandsButNotFromTheCommandLine)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    const std::string commandFile = dir.File("keys.tcf");
    WriteFileBytes(commandFile, "CMD=one,31\r\nCMD=two,32\r\n");
    MapPort("COM2", pty.SlavePath(), "FILE=" + commandFile + "\n");
    Open();
    auto* list = Child<QListWidget>(IDC_COMMAND_LIST);
    auto* line = Child<QLineEdit>(IDC_COMMAND_LINE);
    const struct
    {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {line, Qt::Key_1, Qt::NoModifier}, {list, Qt::Key_1, Qt::AltModifier},
        {list, Qt::Key_2, Qt::NoModifier}, // the only one sent: a byte of any other comes first
    };
    for (const auto& key : keys) {
        key.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return key.focus->hasFocus(); }, kWaitLimitMs));
        QTest::keyClick(key.focus, key.key, key.modifiers);
    }
    EXPECT_EQ(pty.Receive(1, kWaitLimit), (std::vector<uint8_t> {'2'}));
    EXPECT_EQ(line->text(), "1");
}

// Both keyboard modes on the same keys: the fixed key table (capitals, Ctrl ignored, no
// characters beyond it) and Type As Text (what the keyboard produces, control codes, UTF-8).
TEST_F(MainDialogPortTest, TypeAsTextSendsWhatTheKeyboardProduces)
{
    const struct
    {
        bool typeAsText;
        std::vector<uint8_t> sent;
    } modes[] = {
        {false, {'H', 'C', 'Z'}},
        {true, {'h', 0x03, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'z'}},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.typeAsText ? "Type As Text" : "key table");
        Pty pty;
        ASSERT_TRUE(pty.IsValid());
        MapPort("COM2", pty.SlavePath(), mode.typeAsText ? "[Options]\nTypeAsText=1\n" : "");
        MainDialog& window = Open();
        EXPECT_EQ(Action(ID_DATA_TYPE_AS_TEXT)->isChecked(), mode.typeAsText);
        auto* view = Child<DataView>(IDC_DATA_VIEW);
        view->SetText(std::string(200, '\n').c_str());
        view->verticalScrollBar()->setValue(0);
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, kWaitLimitMs));
        const auto type = [view](int key, const QString& text, Qt::KeyboardModifiers modifiers) {
            QTest::sendKeyEvent(QTest::Press, view, static_cast<Qt::Key>(key), text, modifiers);
            QTest::sendKeyEvent(QTest::Release, view, static_cast<Qt::Key>(key), text, modifiers);
        };
        type(Qt::Key_H, "h", Qt::NoModifier);
        type(Qt::Key_C, "\x03", Qt::ControlModifier);
        type(Qt::Key_Eacute, QString::fromUtf8("é"), Qt::NoModifier);
        type(0x20AC, QString::fromUtf8("€"), Qt::NoModifier);
        type(Qt::Key_Down, "", Qt::NoModifier); // moves in the view, sends nothing
        EXPECT_GT(view->verticalScrollBar()->value(), 0);
        type(Qt::Key_Z, "z", Qt::NoModifier);
        EXPECT_EQ(pty.Receive(mode.sent.size(), kWaitLimit), mode.sent);

        // The window's settings keep the mode.
        Action(ID_DATA_TYPE_AS_TEXT)->trigger();
        window.close();
        EXPECT_NE(ReadFileBytes(files.settingsFile)
                      .find(mode.typeAsText ? "TypeAsText=0" : "TypeAsText=1"),
            std::string::npos);
    }
}

TEST_F(MainDialogPortTest, PasteToPortSendsTheClipboardAsTypedCharactersInBothModes)
{
    for (const bool typeAsText : {false, true}) {
        SCOPED_TRACE(typeAsText ? "Type As Text" : "key table");
        Pty pty;
        ASSERT_TRUE(pty.IsValid());
        MapPort("COM2", pty.SlavePath());
        MainDialog& window = Open();
        ASSERT_TRUE(window.Port().IsOpen()) << Messages();
        if (typeAsText)
            Action(ID_DATA_TYPE_AS_TEXT)->trigger();
        QGuiApplication::clipboard()->setText(QString::fromUtf8("ls\r\npwd\n€"));
        auto* view = Child<DataView>(IDC_DATA_VIEW);
        const auto menu = view->CreateContextMenu();
        QAction* paste = menu->findChild<QAction*>(ObjectName(ID_EDIT_PASTE_TO_PORT));
        ASSERT_NE(paste, nullptr);
        emit menu->aboutToShow();
        ASSERT_TRUE(paste->isEnabled());
        paste->trigger();
        const std::vector<uint8_t> sent {'l', 's', '\r', 'p', 'w', 'd', '\r', 0xE2, 0x82, 0xAC};
        EXPECT_EQ(pty.Receive(sent.size(), kWaitLimit), sent);
        EXPECT_EQ(Counters(), "") << "typed characters leave the counter display alone";
        window.close();
    }
}

TEST_F(MainDialogPortTest, TypeAsTextCopiesWithCtrlShiftCAndPastesWithCtrlShiftV)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath(), "[Options]\nTypeAsText=1\n");
    ASSERT_TRUE(Open().Port().IsOpen()) << Messages();
    auto* view = Child<DataView>(IDC_DATA_VIEW);
    view->SetText("OK\n");
    view->selectAll();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, kWaitLimitMs));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "OK\n");
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    const std::vector<uint8_t> sent {'O', 'K', '\r', 0x11};
    EXPECT_EQ(pty.Receive(sent.size(), kWaitLimit), sent);
}

TEST_F(MainDialogPortTest, PtyClosedDuringReceptionClosesThePortWithOneStatusLine)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath());
    files.deviceRoot = "/dev";
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());

    ASSERT_TRUE(pty.Send("hello"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:5"; }, kWaitLimitMs));
    pty.CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Port().IsOpen(); }, kWaitLimitMs));
    EXPECT_EQ(Label(IDC_COM_LABEL), "-");
    EXPECT_EQ(window.PortName(), "COM2");
    const std::string line
        = "COM2: device " + pty.SlavePath() + " is gone; Ravelin opens it again when it is back";
    const std::string text = ViewText();
    EXPECT_NE(text.find("RX: 68 65 6C 6C 6F"), std::string::npos) << text;
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;

    // A new pseudo-terminal takes the freed number: it is another program's device, not this
    // port's coming back.
    Pty next;
    ASSERT_TRUE(next.IsValid());
    ASSERT_TRUE(Action(ID_OPTIONS_RECONNECT)->isChecked());
    LookForTheLostDevice();
    ASSERT_FALSE(window.Port().IsOpen()) << next.SlavePath();
    QTest::mouseClick(Child<QLabel>(IDC_BAUD_LABEL), Qt::LeftButton);
    EXPECT_EQ(messages.boxes.back(), "Open Port, please!");
}

namespace {

// Holds back a window's port notifications, noting whether one reported the event character.
class NotificationHold : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != static_cast<QEvent::Type>(DefaultComMessage()))
            return false;
        if (static_cast<PortNotification*>(event)->WParam() & EV_RXFLAG)
            eventChar = true;
        return true;
    }
    bool eventChar = false;
};

} // namespace

// Everything the driver read before the device went reaches the view and the capture file, also
// when far more is waiting than one visit of the receive path reads; then the loss line follows.
TEST_F(MainDialogPortTest, BytesReadBeforeTheDeviceWentAreShownAndCaptured)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath(), "VIEWHEX=0\nVIEWRXTX=0\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    Action(ID_DATA_STORE_RX)->trigger();
    ASSERT_EQ(window.Port().SetEventChar('#', true), 0u);

    // A flood ended by the event character. The window reads none of it before the far end
    // closes: its notifications are held back until the driver has taken the last byte from the
    // kernel, whose buffer the hang-up would empty.
    std::string flood;
    for (int line = 0; flood.size() < 2'000'000; ++line)
        flood += "line " + std::to_string(line) + " of the flood\n";
    flood += "end#";
    NotificationHold hold;
    window.installEventFilter(&hold);
    ASSERT_TRUE(pty.Send(flood));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.eventChar; }, 60000)) << "the event character";
    window.removeEventFilter(&hold);
    pty.CloseMaster();
    window.PostComMessage(DefaultComMessage(), EV_RXCHAR, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Port().IsOpen(); }, 60000));

    EXPECT_EQ(window.Counters().rx, flood.size());
    const std::string captured = ReadFileBytes(files.captureFile);
    EXPECT_TRUE(captured == flood)
        << "the capture holds " << captured.size() << " bytes of " << flood.size();
    const std::string text = ViewText();
    const std::string loss = "end#COM2: device " + pty.SlavePath() + " is gone";
    EXPECT_NE(text.find(loss), std::string::npos) << text.substr(text.size() - 300);
}

// "From Tx" stamps measure from the send before the data came: an echo that came while the send
// ran from its start, a reply after it from its end; none is negative.
TEST_F(MainDialogPortTest, FromTxStampsMeasureFromTheSendTheDataCameDuringOrAfter)
{
    using Clock = std::chrono::steady_clock;
    auto modem = VirtualNullModem::Create("window-from-tx");
    ASSERT_TRUE(modem);
    MapPort("COM5", modem->Path(), "VIEWHEX=0\nVIEWRXTX=0\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    window.ViewAndTransferOptions().measureDelays = MeasureDelays::FromTx;

    // The far end echoes the first byte while the command's pause runs.
    Clock::time_point echoed;
    std::thread farEnd([&] {
        if (modem->WaitForBytes(1, std::chrono::seconds(60))) {
            modem->Send("e");
            echoed = Clock::now();
        }
    });
    Child<QLineEdit>(IDC_COMMAND_LINE)->setText("41 P1000 42");
    const Clock::time_point clicked = Clock::now();
    Child<QPushButton>(IDC_SEND_LINE)->click(); // returns when the send is over
    const Clock::time_point sent = Clock::now();
    farEnd.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Counters().rx == 1; })) << "the echo";
    // The reply 200 ms after the send.
    std::this_thread::sleep_until(sent + std::chrono::milliseconds(200));
    const Clock::time_point replying = Clock::now();
    modem->Send("r");
    const Clock::time_point replied = Clock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Counters().rx == 2; }));
    const std::vector<VirtualNullModem::Chunk> chunks = modem->TakeChunks();
    ASSERT_EQ(chunks.size(), 2u);

    const std::string text = ViewText();
    const auto stamp = [&text](const char* data) {
        double seconds = -1;
        const size_t at = text.find(std::string(data) + " [");
        EXPECT_NE(at, std::string::npos) << data << " in " << text;
        if (at != std::string::npos) {
            EXPECT_EQ(std::sscanf(text.c_str() + at + 1, " [%lf]", &seconds), 1) << text;
        }
        return seconds;
    };
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    constexpr double kPrinted = 1e-6; // six decimals
    const double echo = stamp("e");
    EXPECT_GE(echo, 0.0);
    // From the start, which came after the click, when the echo came before the last byte left.
    if (echoed < chunks[1].when) {
        EXPECT_LE(echo, seconds(echoed - clicked) + kPrinted);
    }
    // From the end, which came after the last byte left and before the click returned.
    const double reply = stamp("r");
    EXPECT_GE(reply, seconds(replying - sent) - kPrinted);
    EXPECT_GE(reply, 0.2 - kPrinted);
    EXPECT_LE(reply, seconds(replied - chunks[1].when) + kPrinted);
}

// A far end behind a link, restarted 200 times, that hangs up right after the window opens its
// pty. Each time the loss is seen whatever point of the open it hits: the port ends closed, the
// dead pty is not kept open, and a pty that takes the freed number while the old link still
// points at it is not taken for the far end coming back.
TEST_F(MainDialogPortTest, FarEndHangingUpRightAfterTheOpenIsSeenEveryTime)
{
    const std::string link = dir.File("far");
    const std::string next = dir.File("far.next");
    auto far = std::make_unique<Pty>();
    ASSERT_TRUE(far->IsValid());
    std::filesystem::create_symlink(far->SlavePath(), link);
    MapPort("COM3", link);
    files.deviceRoot = "/dev";
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    far->CloseMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Port().IsOpen(); }, kWaitLimitMs));

    const std::string goneLine = "COM3: device " + link + " is gone";
    size_t losses = Occurrences(ViewText(), goneLine);
    std::unique_ptr<Pty> other;
    int numbersTaken = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        other.reset();
        far = std::make_unique<Pty>();
        ASSERT_TRUE(far->IsValid());
        // Even cycles: at the window's open of the device, after its probe. Odd ones: once the
        // open has made the device's lock file, at once or up to 5 ms later.
        const bool inOpen = cycle % 2 == 0;
        HangUpOn hangUp(*far, inOpen ? far->SlavePath() : locks.Path(),
            inOpen ? IN_OPEN : IN_CREATE, inOpen ? "" : LockFileName(far->SlavePath()),
            inOpen ? 2 : 1, std::chrono::microseconds(inOpen ? 0 : cycle / 2 % 50 * 100));
        std::filesystem::create_symlink(far->SlavePath(), next);
        std::filesystem::rename(next, link); // a link made anew: the far end is back
        ASSERT_TRUE(QTest::qWaitFor([&] { return hangUp.IsDone(); }, kWaitLimitMs))
            << "cycle " << cycle;
        ASSERT_FALSE(far->IsValid()) << "cycle " << cycle << ": the window never opened it";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !window.Port().IsOpen() && Label(IDC_COM_LABEL) == "-"; }, kWaitLimitMs))
            << "cycle " << cycle << ": the hang-up went unseen";
        EXPECT_EQ(DeletedDevicesHeld(), std::vector<std::string> {}) << "cycle " << cycle;

        // The old link still points at the freed number; a new pty taking it is not ours. When
        // the far end went before the window had it open, only the times tell: a pty made within
        // the clock tick of the link cannot be told from the far end's own.
        const size_t lossesNow = Occurrences(ViewText(), goneLine);
        const bool wasOpen = lossesNow > losses;
        losses = lossesNow;
        other = std::make_unique<Pty>();
        ASSERT_TRUE(other->IsValid());
        if (other->SlavePath() != far->SlavePath() || !(wasOpen || PointsAtNewerNode(link)))
            continue;
        ++numbersTaken;
        Action(ID_OPTIONS_RECONNECT)->trigger(); // off
        Action(ID_OPTIONS_RECONNECT)->trigger(); // on: looks for the device at once
        ASSERT_FALSE(window.Port().IsOpen()) << "cycle " << cycle << ": opened " << link;
    }
    EXPECT_GT(numbersTaken, 0) << "no freed number was taken again: that case went untested";
}

TEST_F(MainDialogPortTest, TerminationSignalDuringALongPauseClosesTheWindowAndSavesSettings)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    MapPort("COM2", pty.SlavePath());
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    TerminationRequest termination(window);

    // The far end sends SIGTERM once the first byte is out and the ten-minute pause has begun.
    std::thread farEnd([&pty] {
        if (pty.Receive(1, std::chrono::seconds(60)) == std::vector<uint8_t> {0x41})
            kill(getpid(), SIGTERM);
    });
    Child<QLineEdit>(IDC_COMMAND_LINE)->setText("41 P600000 42");
    QTimer::singleShot(0, [this] { Child<QPushButton>(IDC_SEND_LINE)->click(); });
    const bool closed = QTest::qWaitFor([&window] { return !window.isVisible(); }, 60000);
    farEnd.join();

    ASSERT_TRUE(closed);
    EXPECT_FALSE(window.Port().IsOpen());
    const std::string ini = ReadFileBytes(files.settingsFile);
    EXPECT_NE(ini.find("PORT=COM2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("TXTIMEOUT=500"), std::string::npos) << ini;
    EXPECT_TRUE(pty.Receive(1, std::chrono::milliseconds(0)).empty()) << "the rest was sent";
}

// Runs the program on this test's files with real message boxes. atFirstTurn runs at the first
// turn of any event loop. Answers whether the program ended within a minute.
class TerminationTest : public MainDialogPortTest
{
protected:
    bool RunProgram(const std::function<void()>& atFirstTurn)
    {
        SetMessagePresenter(nullptr);
        QTimer::singleShot(0, atFirstTurn);
        bool ended = true;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&ended] {
            ended = false;
            QCoreApplication::exit(1); // leaves every running event loop
        });
        deadline.start(60000);
        TerminalApp().Run(files, StartOptions {});
        SetMessagePresenter(&messages);
        return ended;
    }

    // The text of the modal message box on top, empty when there is none.
    static QString BoxText()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box ? box->text() : QString();
    }
};

// The open error at start comes before the window's own event loop runs: a termination request
// while its box is up ends the box and then the program, with the settings saved.
TEST_F(TerminationTest, RequestDuringTheStartUpOpenErrorEndsTheProgram)
{
    MapPort("COM3", dir.File("missing-device"), "TXTIMEOUT=700\n");
    QString shown;
    ASSERT_TRUE(RunProgram([&shown] {
        shown = BoxText();
        kill(getpid(), SIGTERM);
    })) << "the program went on after the request";
    EXPECT_EQ(shown, "Error open COM3 !");
    const std::string ini = ReadFileBytes(files.settingsFile);
    EXPECT_NE(ini.find("[Options]"), std::string::npos) << "not saved: " << ini;
    EXPECT_NE(ini.find("TXTIMEOUT=700"), std::string::npos) << ini;
}

// A dialog open on the running window ends too; the window then closes from its own event loop.
TEST_F(TerminationTest, RequestWhileADialogIsOpenEndsItAndTheProgram)
{
    MapPort("COM20", kLoopbackDevice);
    bool sheetOpen = false;
    ASSERT_TRUE(RunProgram([&sheetOpen] {
        auto* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        QTimer::singleShot(0, [&sheetOpen] {
            QWidget* dialog = QApplication::activeModalWidget();
            sheetOpen = dialog && dialog->findChild<QWidget*>(ObjectName(IDD_PORT_SETTINGS));
            kill(getpid(), SIGTERM);
        });
        window->findChild<QAction*>(ObjectName(ID_OPTIONS_PORT_SETTINGS))->trigger();
    })) << "the program went on after the request";
    EXPECT_TRUE(sheetOpen);
    const std::string ini = ReadFileBytes(files.settingsFile);
    EXPECT_NE(ini.find("PORT=COM20"), std::string::npos) << "not saved: " << ini;
}

TEST_F(MainDialogPortTest, ReconnectRestoresEveryPortSetting)
{
    auto modem = VirtualNullModem::Create("window-reconnect");
    ASSERT_TRUE(modem);
    MapPort("COM4", modem->Path());
    MainDialog& window = Open();
    CSerialWnd& port = window.Port();
    ASSERT_TRUE(port.IsOpen());
    ASSERT_EQ(port.SetLineParameters(57600, 7, EVENPARITY, TWOSTOPBITS), 0u);
    ASSERT_EQ(port.SetHandshaking(2), 0u);
    ASSERT_EQ(port.SetDtrControl(0), 0u);
    ASSERT_EQ(port.SetRtsControl(1), 0u);
    ASSERT_EQ(port.SetEventChar('#', true), 0u);
    ASSERT_EQ(port.SetEventMask(port.GetEventMask() | EV_RING), 0u);
    ASSERT_EQ(port.SetReadMode(1), 0u);
    const uint32_t mask = port.GetEventMask();

    modem.reset(); // hangs up and unregisters: the device is gone
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "-"; }, kWaitLimitMs));
    modem = VirtualNullModem::Create("window-reconnect");
    ASSERT_TRUE(modem);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "COM4"; }, kWaitLimitMs));

    EXPECT_TRUE(modem->IsPortOpen());
    EXPECT_EQ(port.GetBaudRate(), 57600);
    EXPECT_EQ(port.GetDataBits(), 7);
    EXPECT_EQ(port.GetParity(), EVENPARITY);
    EXPECT_EQ(port.GetStopBits(), TWOSTOPBITS);
    EXPECT_EQ(port.GetHandshaking(), 2);
    EXPECT_EQ(port.GetEventChar(), '#');
    EXPECT_EQ(port.GetEventMask(), mask);
    EXPECT_FALSE(modem->Dtr());
    EXPECT_TRUE(modem->Rts());
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");
    EXPECT_NE(ViewText().find("COM4: device virtual:window-reconnect is back"), std::string::npos)
        << ViewText();
    // Blocking reads stayed: a read for 2 bytes waits for both.
    modem->Send("x");
    modem->Send("y");
    char bytes[2] = {};
    uint32_t count = 0;
    EXPECT_EQ(port.Read(bytes, 2, &count, nullptr, kWaitLimitMs), 0u);
    EXPECT_EQ(count, 2u);
}

// The getters answer -1 from a port whose device has gone, until the window has closed it: the
// baud label keeps the last rate then, and while reconnects fail, until the port is back.
TEST_F(MainDialogPortTest, BaudLabelKeepsTheLastRateWhileThePortCannotBeRead)
{
    auto modem = VirtualNullModem::Create("window-baud-label");
    ASSERT_TRUE(modem);
    MapPort("COM4", modem->Path());
    MainDialog& window = Open();
    ASSERT_EQ(window.Port().SetLineParameters(57600, 8, NOPARITY, ONESTOPBIT), 0u);
    window.ShowBaudRate();
    ASSERT_EQ(Label(IDC_BAUD_LABEL), "57600");

    modem->HangUp(); // seen by the window only when its event loop runs
    ASSERT_EQ(window.Port().GetBaudRate(), -1);
    window.ShowBaudRate();
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");

    // Back, but held by another port: the reconnect fails until it is let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "-"; }));
    modem.reset();
    modem = VirtualNullModem::Create("window-baud-label");
    ASSERT_TRUE(modem);
    CComPort holder;
    ASSERT_EQ(holder.Open(modem->Path(), 2048, 2048), 0u);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ViewText().find("is back but cannot be opened") != std::string::npos; }));
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");
    holder.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "COM4"; }));
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");
}

// A pty behind a link in a folder of the test: a new pty takes the old path by a new link.
TEST_F(MainDialogPortTest, ReconnectWaitsForTheOptionAndForAFreeDevice)
{
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->IsValid());
    const std::string link = dir.File("modem");
    std::filesystem::create_symlink(first->SlavePath(), link);
    MapPort("COM3", link);
    WriteFileBytes(
        files.settingsFile, ReadFileBytes(files.settingsFile) + "[Options]\nReconnect=0\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    EXPECT_FALSE(Action(ID_OPTIONS_RECONNECT)->isChecked());
    ASSERT_EQ(window.Port().SetLineParameters(19200, 8, NOPARITY, ONESTOPBIT), 0u);

    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "-"; }, kWaitLimitMs));
    EXPECT_NE(ViewText().find("COM3: device " + link + " is gone\n"), std::string::npos)
        << ViewText();

    // The device comes back, held by another port: with the option off nothing happens.
    Pty second;
    ASSERT_TRUE(second.IsValid());
    const std::string next = dir.File("modem.next");
    std::filesystem::create_symlink(second.SlavePath(), next);
    std::filesystem::rename(next, link);
    CComPort holder;
    ASSERT_EQ(holder.Open(second.SlavePath(), 2048, 2048), 0u);
    const std::string refused = "COM3: device " + link
        + " is back but cannot be opened: it is already open in this program";
    QCoreApplication::processEvents(); // the device change: the link renamed into place
    EXPECT_EQ(Label(IDC_COM_LABEL), "-");
    EXPECT_EQ(ViewText().find(refused), std::string::npos) << ViewText();

    // Switched on, the return is seen at once; the port is in use: one status line, and it is
    // watched again until it is free.
    Action(ID_OPTIONS_RECONNECT)->trigger();
    ASSERT_NE(ViewText().find(refused), std::string::npos) << ViewText();
    LookForTheLostDevice();
    EXPECT_EQ(Label(IDC_COM_LABEL), "-");
    holder.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label(IDC_COM_LABEL) == "COM3"; }, kWaitLimitMs));
    const std::string text = ViewText();
    EXPECT_EQ(text.find(refused), text.rfind(refused)) << text;
    EXPECT_NE(text.find("COM3: device " + link + " is back\n"), std::string::npos) << text;
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "19200");
    EXPECT_EQ(window.Port().GetBaudRate(), 19200);

    window.close();
    const std::string settings = ReadFileBytes(files.settingsFile);
    EXPECT_NE(settings.find("\nReconnect=1\n"), std::string::npos) << settings;
    const std::string config = settings.substr(0, settings.find("\n[", 1));
    EXPECT_EQ(std::count(config.begin(), config.end(), '='), 9) << settings;
}

TEST_F(MainDialogPortTest, ModemLinesBreaksAndLineErrorsOfAnRfc2217Server)
{
    FakeComPortServer server;
    MapPort("COM5", server.Path());
    ASSERT_TRUE(Open().Port().IsOpen());
    ASSERT_TRUE(server.HasClient());
    const struct
    {
        int id;
        uint8_t state; // NOTIFY-MODEMSTATE: the line on, with its delta bit
    } lines[] = {{IDC_CTS, 0x11}, {IDC_DSR, 0x22}, {IDC_CD, 0x88}};
    for (const auto& line : lines) {
        server.NotifyModemState(line.state);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Checked(line.id); }, kWaitLimitMs)) << line.id;
        server.NotifyModemState(line.state & 0x0F);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Checked(line.id); }, kWaitLimitMs)) << line.id;
    }
    server.NotifyLineState(0x10);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ViewText().find("Break detected\n") != std::string::npos; }, kWaitLimitMs))
        << ViewText();
    server.NotifyLineState(0x08);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ViewText().find("Line-status error!\n") != std::string::npos; }, kWaitLimitMs))
        << ViewText();
}

TEST_F(MainDialogPortTest, ModemLinesBreaksAndLineErrorsOfTheNullModem)
{
    auto modem = VirtualNullModem::Create("window-lines");
    ASSERT_NE(modem, nullptr);
    MapPort("COM5", modem->Path());
    Open();
    ASSERT_TRUE(modem->IsPortOpen());
    EXPECT_FALSE(modem->Dtr());

    const struct
    {
        int id;
        std::function<void(bool)> set;
    } lines[] = {
        {IDC_CTS, [&](bool on) { modem->SetCts(on); }},
        {IDC_DSR, [&](bool on) { modem->SetDsr(on); }},
        {IDC_CD, [&](bool on) { modem->SetCd(on); }},
    };
    for (const auto& line : lines) {
        line.set(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Checked(line.id); }, kWaitLimitMs)) << line.id;
        line.set(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Checked(line.id); }, kWaitLimitMs)) << line.id;
    }
    // Ring is not in the window's event mask: its indicator follows at the next refresh.
    modem->SetRing(true);
    modem->SetCd(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Checked(IDC_RI) && Checked(IDC_CD); }, kWaitLimitMs));

    for (const int indicator : {IDC_CTS, IDC_DSR, IDC_CD, IDC_RI}) {
        const bool lineState = Checked(indicator);
        QTest::mouseClick(Child<QCheckBox>(indicator), Qt::LeftButton);
        EXPECT_EQ(Checked(indicator), lineState) << indicator;
    }
    QTest::mouseClick(Child<QCheckBox>(IDC_DTR), Qt::LeftButton);
    EXPECT_TRUE(modem->Dtr());
    QTest::mouseClick(Child<QCheckBox>(IDC_RTS), Qt::LeftButton);
    EXPECT_TRUE(modem->Rts());

    QTest::mouseClick(Child<QPushButton>(ID_DATA_CLEAR), Qt::LeftButton);
    modem->SendBreak();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ViewText().find("Break detected\n") != std::string::npos; }, kWaitLimitMs))
        << ViewText();
    modem->InjectErrors(CE_FRAME);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ViewText().find("Line-status error!\n") != std::string::npos; }, kWaitLimitMs))
        << ViewText();
    EXPECT_NE(ViewText().find("Internal error!\n"), std::string::npos);
}

TEST_F(MainDialogPortTest, HardwareHandshakingShowsRtsAndCtsCheckedAndDisabled)
{
    auto modem = VirtualNullModem::Create("window-handshake");
    ASSERT_NE(modem, nullptr);
    const std::string commandFile = dir.File("hardware.tcf");
    WriteFileBytes(commandFile, "BAUD=19200\nHANDSHAKING=1\n");
    MapPort("COM5", modem->Path(), "FILE=" + commandFile + "\n");
    MainDialog& window = Open();
    EXPECT_EQ(window.windowTitle(), "Ravelin [hardware.tcf]");
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "19200");
    for (const int id : {IDC_RTS, IDC_CTS}) {
        EXPECT_TRUE(Checked(id)) << id;
        EXPECT_FALSE(Child<QCheckBox>(id)->isEnabled()) << id;
    }
    modem->SetDsr(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Checked(IDC_DSR); }, kWaitLimitMs));
    EXPECT_TRUE(Checked(IDC_RTS));
    EXPECT_TRUE(Checked(IDC_CTS));
}

TEST_F(MainDialogPortTest, PortSelectReopensKeepingTheBaudRate)
{
    auto first = VirtualNullModem::Create("window-select-a");
    auto second = VirtualNullModem::Create("window-select-b");
    ASSERT_TRUE(first && second);
    WriteFileBytes(files.settingsFile,
        "[Config]\nPORT=COM5\nFILE=" + dir.File("fast.tcf") + "\n[Ports]\nCOM5=" + first->Path()
            + "\nCOM6=" + second->Path() + "\n");
    WriteFileBytes(dir.File("fast.tcf"), "BAUD=57600\nDATABITS=7\nPARITY=2\nSTOPBITS=2\n");
    MainDialog& window = Open();
    ASSERT_EQ(Label(IDC_BAUD_LABEL), "57600");

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PortSelectDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* preselected = dialog->findChild<QRadioButton*>(ObjectName(IDC_PORT_COM1 + 4));
        ASSERT_NE(preselected, nullptr);
        EXPECT_TRUE(preselected->isChecked());
        dialog->findChild<QRadioButton*>(ObjectName(IDC_PORT_COM1 + 5))->setChecked(true);
        dialog->accept();
    });
    QTest::mouseClick(Child<QLabel>(IDC_COM_LABEL), Qt::LeftButton);
    EXPECT_EQ(window.PortName(), "COM6");
    EXPECT_EQ(Label(IDC_COM_LABEL), "COM6");
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "57600");
    EXPECT_FALSE(first->IsPortOpen());
    EXPECT_TRUE(second->IsPortOpen());
    // A port change keeps the rate and the data bits but sets no parity and one stop bit.
    EXPECT_EQ(window.Port().GetBaudRate(), 57600);
    EXPECT_EQ(window.Port().GetDataBits(), 7);
    EXPECT_EQ(window.Port().GetParity(), NOPARITY);
    EXPECT_EQ(window.Port().GetStopBits(), ONESTOPBIT);
}

TEST_F(MainDialogPortTest, DeviceMapWritesPortsAtOnceAndMovesTheOpenPortToItsNewDevice)
{
    Pty first;
    Pty second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    MapPort("COM3", first.SlavePath());
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    ASSERT_EQ(window.Port().SetLineParameters(19200, 8, NOPARITY, ONESTOPBIT), 0u);

    QTimer::singleShot(0, [&second] {
        auto* dialog = qobject_cast<DeviceMapDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* table = dialog->findChild<QTableWidget*>(ObjectName(IDC_DEVMAP_TABLE));
        table->item(2, 1)->setText(QString::fromStdString(second.SlavePath()));
        dialog->accept();
    });
    Action(ID_OPTIONS_DEVICES)->trigger();

    EXPECT_NE(
        ReadFileBytes(files.settingsFile).find("COM3=" + second.SlavePath()), std::string::npos);
    ASSERT_TRUE(window.Port().IsOpen());
    EXPECT_EQ(Label(IDC_COM_LABEL), "COM3");
    EXPECT_EQ(window.Port().GetBaudRate(), 19200);
    ASSERT_TRUE(second.Send("xy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:2"; }, kWaitLimitMs));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(MainDialogPortTest, OpenFailureNamesTheDeviceAndTheReason)
{
    Pty held;
    ASSERT_TRUE(held.IsValid());
    OtherProgram other(held.SlavePath(), OtherProgram::Hold::OpenFile);
    ASSERT_TRUE(other.IsReady());
    const struct
    {
        std::string port;
        std::string device; // empty: COM15 has no entry
        std::string details;
    } cases[] = {
        {"COM3", dir.File("gone"), "Device " + dir.File("gone") + ": it does not exist."},
        {"COM3", "/dev/null", "Device /dev/null: it is not a terminal device."},
        {"COM3", held.SlavePath(),
            "Device " + held.SlavePath() + ": it is in use by otherprog ("
                + std::to_string(other.Pid()) + ")."},
        {"COM15", "", "COM15 names no device."},
    };
    for (const auto& c : cases) {
        MapPort(c.port, c.device);
        Open().close(); // closed before the next case writes its settings
        ASSERT_FALSE(messages.boxes.isEmpty()) << c.device;
        EXPECT_EQ(messages.boxes.back().toStdString(), "Error open " + c.port + " !");
        EXPECT_EQ(messages.details.back().toStdString().rfind(c.details + "\n\n", 0), 0u)
            << messages.details.back().toStdString();
    }
}
