#include "app/MainDialog.h"

#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "resources/Ids.h"
#include "settings/UniqueFd.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/FarEndProcess.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace { } // namespace

class MainDialogConsole : public MainDialogTest
{
protected:
    // Settings that open the pty's slave as COM2, with extra lines of section Options.
    void MapPty(const std::string& options = "")
    {
        ASSERT_TRUE(pty.IsValid());
        WriteFileBytes(files.settingsFile,
            "[Config]\nPORT=COM2\nVIEWHEX=0\n[Ports]\nCOM2=" + pty.SlavePath() + "\n[Options]\n"
                + options);
    }

    std::string Sent(std::size_t count)
    {
        const std::vector<uint8_t> bytes = pty.Receive(count, kWaitLimit);
        return {bytes.begin(), bytes.end()};
    }

    ConsoleView* Console() { return Child<ConsoleView>(IDC_CONSOLE_VIEW); }

    Pty pty;
};

// Console takes the data view's place; each view keeps its content across switches and gets
// what came while it was hidden when it is shown; the capture file gets the bytes as they came
// and the counters count them; the choice is stored.
TEST_F(MainDialogConsole, SwitchingKeepsBothViewsAndCaptureStaysRaw)
{
    MapPty();
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    EXPECT_FALSE(Action(ID_VIEW_CONSOLE)->isChecked());
    EXPECT_FALSE(Console()->isVisible());
    ASSERT_TRUE(pty.Send("plain\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:7"; }, kWaitLimitMs));
    const std::string dataText = ViewText();
    EXPECT_EQ(dataText, "RX: plain\n\n");

    Action(ID_DATA_STORE_RX)->trigger();
    Action(ID_VIEW_CONSOLE)->trigger();
    EXPECT_TRUE(Console()->isVisible());
    EXPECT_FALSE(Child<DataView>(IDC_DATA_VIEW)->isVisible());
    const std::string stream = "\x1b[01;32muser@board\x1b[00m:~$ ls\r\n\x1b[01;34mbin\x1b[0m\r\n"
                               "progress 10%\rprogress 99%\r\n\x1b[01;32muser@board\x1b[00m:~$ ";
    ASSERT_TRUE(pty.Send(stream));
    const QString counted = QStringLiteral("TX:0 RX:%1").arg(7 + stream.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == counted; }, kWaitLimitMs))
        << Counters().toStdString();
    const ConsoleScreen& screen = Console()->Screen();
    EXPECT_EQ(screen.LineText(0), "plain") << "what came before the console was shown";
    EXPECT_EQ(screen.LineText(1), "user@board:~$ ls");
    EXPECT_EQ(screen.LineText(2), "bin");
    EXPECT_EQ(screen.LineText(3), "progress 99%");
    EXPECT_TRUE(screen.CellAt(1, 0).Has(ConsoleCell::kBold));
    EXPECT_EQ(ViewText(), dataText) << "the hidden data view is left as it was for now";

    Action(ID_DATA_STORE_RX)->trigger();
    EXPECT_EQ(ReadFileBytes(files.captureFile), stream);

    Action(ID_VIEW_CONSOLE)->trigger();
    EXPECT_TRUE(Child<DataView>(IDC_DATA_VIEW)->isVisible());
    const std::string caughtUp = ViewText();
    EXPECT_EQ(caughtUp.rfind("RX: plain\nRX: ", 0), 0u) << caughtUp;
    EXPECT_NE(caughtUp.find("user@board"), std::string::npos) << caughtUp;
    EXPECT_NE(caughtUp.find("progress 99%"), std::string::npos) << caughtUp;
    Action(ID_VIEW_CONSOLE)->trigger();
    EXPECT_EQ(screen.LineText(2), "bin");
    EXPECT_EQ(screen.LineText(4), "user@board:~$");
    EXPECT_EQ(screen.LineText(5), "") << "nothing twice";
    Action(ID_VIEW_CONSOLE)->trigger();
    EXPECT_EQ(ViewText(), caughtUp) << "nothing twice";
    Action(ID_VIEW_CONSOLE)->trigger();

    window.close();
    EXPECT_NE(ReadFileBytes(files.settingsFile).find("\nConsole=1\n"), std::string::npos);
    Open();
    EXPECT_TRUE(Action(ID_VIEW_CONSOLE)->isChecked());
    EXPECT_TRUE(Console()->isVisible());
}

// Keys typed into the console go to the port as a terminal sends them, counted, and are not
// echoed by the program; digits are typed, not hot keys; status lines stand on their own line.
TEST_F(MainDialogConsole, KeysGoToThePortAndStatusLinesShow)
{
    MapPty("Console=1\n"); // Backspace sends DEL unless the settings say BS
    MainDialog& window = Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ConsoleView* console = Console();
    ASSERT_TRUE(console->hasFocus());
    QTest::keyClicks(console, "ls 1");
    QTest::keyClick(console, Qt::Key_Backspace);
    QTest::keyClick(console, Qt::Key_Return);
    QTest::keyClick(console, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(console, Qt::Key_Up);
    QTest::keyClick(console, Qt::Key_F1);
    EXPECT_EQ(Sent(13), "ls 1\x7f\r\x03\x1b[A\x1bOP");
    EXPECT_EQ(window.Counters().tx, 13u);
    EXPECT_EQ(ViewText(), "\n") << "nothing of it in the data view";

    ASSERT_TRUE(pty.Send("$ "));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return console->Screen().LineText(0) == "$"; }, kWaitLimitMs));
    window.Display().AppendStatus("Break detected\n");
    EXPECT_EQ(console->Screen().LineText(1), "Break detected");
    EXPECT_EQ(console->Screen().CellAt(1, 0).fg, qRgb(0xFF, 0x10, 0x10));

    Child<QLineEdit>(IDC_COMMAND_LINE)->setText("41 54"); // hex form
    QTest::mouseClick(Child<QPushButton>(IDC_SEND_LINE), Qt::LeftButton);
    EXPECT_EQ(Sent(2), "AT") << "the command line keeps sending";
    EXPECT_EQ(ViewText(), "\n");

    Action(ID_DATA_CLEAR)->trigger();
    EXPECT_EQ(console->Screen().LineText(0), "");
    EXPECT_EQ(Counters(), "");
}

// Save Data File saves what the console shows and scrolled off, not the hidden data view.
TEST_F(MainDialogConsole, SaveDataFileSavesTheConsoleLines)
{
    MapPty("Console=1\n");
    Open();
    Action(ID_DATA_SAVE)->trigger();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0], "Data list empty!");

    std::string stream;
    for (int i = 0; i < 100; ++i)
        stream += "\x1b[32mline\x1b[0m " + std::to_string(i) + "\r\n";
    stream += "$ ";
    ASSERT_TRUE(pty.Send(stream));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Console()->Screen().LineText(0) != ""; }, kWaitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Counters().endsWith(QString::number(stream.size())); }, kWaitLimitMs));
    const std::string log = dir.File("console.log");
    AnswerFileDialog(log);
    Action(ID_DATA_SAVE)->trigger();
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(ReadFileBytes(log), expected + "$\n");
}

// The whole screen's text, a line feed after each row.
std::string ScreenText(const ConsoleScreen& screen)
{
    std::string text;
    for (int row = 0; row < screen.Rows(); ++row)
        text += screen.LineText(row) + "\n";
    return text;
}

// A real far end: an interactive Python on a terminal of its own behind a pty pair, reached
// through the console view. It evaluates a line and stops a loop on Ctrl+C.
TEST_F(MainDialogConsole, AReplAtTheFarEndAnswersAndStopsOnCtrlC)
{
    FarEndProcess farEnd({"python3", RAVELIN_FAR_END_SCRIPT});
    const std::string device = farEnd.ReadLine();
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;
    WriteFileBytes(files.settingsFile,
        "[Config]\nPORT=COM2\n[Ports]\nCOM2=" + device + "\n[Options]\nConsole=1\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    ConsoleView* console = Console();
    const ConsoleScreen& screen = console->Screen();
    const auto shows = [&](const std::string& text) {
        return QTest::qWaitFor(
            [&] { return ScreenText(screen).find(text) != std::string::npos; }, kWaitLimitMs);
    };
    // The REPL may have printed its first prompt before the port was open, and that prompt is
    // gone then; Enter asks for a new one, as a user at a board's console does.
    QTest::keyClick(console, Qt::Key_Return);
    ASSERT_TRUE(shows(">>>")) << ScreenText(screen);

    QTest::keyClicks(console, "print(6*7)");
    QTest::keyClick(console, Qt::Key_Return);
    ASSERT_TRUE(shows(">>> print(6*7)\n42\n>>>")) << ScreenText(screen);

    QTest::keyClicks(console, "while True: pass");
    QTest::keyClick(console, Qt::Key_Return);
    QTest::keyClick(console, Qt::Key_Return);
    ASSERT_TRUE(shows("\n...\n")) << ScreenText(screen);
    QTest::keyClick(console, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(shows("KeyboardInterrupt\n>>>")) << ScreenText(screen);

    EXPECT_TRUE(farEnd.Finish());
}
