#include "app/MainDialog.h"

#include "resources/Ids.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/FarEndProcess.h"
#include "tests/support/PtyBridge.h"
#include "tests/support/WaitLimit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The list a modem bring-up runs as: each command waits for its reply; AT+FAIL gets ERROR and
// its wait goes on after its time-out, AT+MUTE gets nothing and its time-out ends the run.
const char kBringUp[] = "CMDTERM=0D\r\n"
                        "CMT=Reset,ATZ\r\n"
                        ";@WAIT=60000,STOP,TEXT:OK\\r\\n\r\n"
                        "CMT=Slow,AT+SLOW\r\n"
                        ";@WAIT=60000,STOP,TEXT:OK\\r\\n\r\n"
                        "CMT=Signal,AT+CSQ\r\n"
                        ";@WAIT=60000,STOP,TEXT:+CSQ: 20\\x2C99\\r\\n\\r\\nOK\\r\\n\r\n"
                        "CMT=Fail,AT+FAIL\r\n"
                        ";@WAIT=500,GO,TEXT:OK\\r\\n\r\n"
                        "CMT=Flood,AT+FLOOD\r\n"
                        ";@WAIT=60000,STOP,TEXT:OK\\r\\n\r\n"
                        "CMT=Mute,AT+MUTE\r\n"
                        ";@WAIT=300,STOP,TEXT:OK\r\n"
                        "CMT=Never,AT+NEVER\r\n";

} // namespace

class MainDialogScriptTest : public MainDialogTest
{
protected:
    // Opens the window on the scripted modem with the command file holding list.
    MainDialog& OpenOnModem(const std::string& list)
    {
        device = modem.ReadLine();
        EXPECT_EQ(device.rfind("/dev/", 0), 0u) << device;
        const std::string commandFile = dir.File("script.tcf");
        WriteFileBytes(commandFile, list);
        WriteFileBytes(files.settingsFile,
            "[Config]\nPORT=COM2\nVIEWHEX=0\nFILE=" + commandFile + "\n[Ports]\nCOM2=" + device
                + "\n");
        MainDialog& window = Open();
        EXPECT_TRUE(window.Port().IsOpen()) << Messages();
        return window;
    }

    // The commands the modem got, in order, once count have come.
    std::vector<std::string> ModemGot(size_t count)
    {
        std::vector<std::string> got;
        while (got.size() < count) {
            const std::string line = modem.ReadLine();
            if (line.empty())
                break;
            got.push_back(line);
        }
        return got;
    }

    FarEndProcess modem {{"python3", RAVELIN_MODEM_SCRIPT}};
    std::string device;
};

// Send All runs the list as a script against the modem: OK, a delayed reply, a reply split over
// reads, ERROR with a time-out that goes on, a flood before the OK, and a time-out that stops the
// run. The receive path goes on throughout: everything is shown, counted and captured.
TEST_F(MainDialogScriptTest, ModemBringUpRunsAsAScript)
{
    MainDialog& window = OpenOnModem(kBringUp);
    Action(ID_DATA_STORE_RX)->trigger();
    Action(ID_COMMAND_SEND_ALL)->trigger();

    EXPECT_EQ(ModemGot(6),
        (std::vector<std::string> {"ATZ", "AT+SLOW", "AT+CSQ", "AT+FAIL", "AT+FLOOD", "AT+MUTE"}));
    const std::string view = ViewText();
    EXPECT_NE(view.find("No \"OK\\r\\n\" after command \"Fail\" within 500 ms: going on"),
        std::string::npos)
        << view.substr(0, 2000);
    EXPECT_NE(view.find("No \"OK\" after command \"Mute\" within 300 ms: run stopped"),
        std::string::npos);
    EXPECT_EQ(view.find("AT+NEVER"), std::string::npos);

    Action(ID_DATA_STORE_RX)->trigger();
    const std::string captured = ReadFileBytes(files.captureFile);
    EXPECT_EQ(captured.size(), window.Counters().rx);
    EXPECT_EQ(captured.size(), 6u + 6u + 21u + 9u + 200006u);
    EXPECT_NE(captured.find("\r\n+CSQ: 20,99\r\n\r\nOK\r\n"), std::string::npos);
    EXPECT_EQ(captured.substr(captured.size() - 6), "\r\nOK\r\n");
}

// Stop and Cancel (Esc) end a wait at once, and its run: the next command is not sent, and the
// modem's next command is the one the command line sends. Stop pauses the view, so only Cancel's
// status line shows.
TEST_F(MainDialogScriptTest, StopAndCancelEndTheWaitAndTheRun)
{
    OpenOnModem("CMDTERM=0D\r\nCMT=Mute,AT+MUTE\r\n;@WAIT=600000,STOP,TEXT:OK\r\n"
                "CMT=Never,AT+NEVER\r\n");
    auto* stop = Child<QPushButton>(IDC_STOP);
    // The first events processed after the send are the wait's.
    QTimer::singleShot(
        0, [&] { QTest::keyClick(Child<QWidget>(IDC_COMMAND_LIST), Qt::Key_Escape); });
    Action(ID_COMMAND_SEND_ALL)->trigger();
    EXPECT_NE(ViewText().find("Wait for \"OK\" after command \"Mute\" ended"), std::string::npos)
        << ViewText();

    QTimer::singleShot(0, [&] { QTest::mouseClick(stop, Qt::LeftButton); });
    Action(ID_COMMAND_SEND_ALL)->trigger();
    QTest::mouseClick(stop, Qt::LeftButton); // Run again

    Child<QLineEdit>(IDC_COMMAND_LINE)->setText("41 54 0D"); // AT, in the hex form
    QTest::mouseClick(Child<QPushButton>(IDC_SEND_LINE), Qt::LeftButton);
    EXPECT_EQ(ModemGot(3), (std::vector<std::string> {"AT+MUTE", "AT+MUTE", "AT"}));
}

// Ravelin answering Ravelin: two windows on the two ends of a pseudo-terminal bridge, one running
// a list that waits for replies, the other answering by command name and by bytes. The exchange
// completes, and each window's capture holds exactly what the other sent.
TEST_F(MainDialogScriptTest, RavelinAnswersRavelin)
{
    namespace fs = std::filesystem;
    const std::string a = dir.File("a");
    const std::string b = dir.File("b");
    const PtyBridge bridge(a, b, "raw,echo=0,");
    ASSERT_TRUE(bridge.IsRunning()) << "socat is missing: scripts/setup.sh installs it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(a) && fs::exists(b); }, kWaitLimitMs));

    const std::string list = dir.File("list.tcf");
    WriteFileBytes(list,
        "CMDTERM=0D\r\nCMT=Hello,HELLO\r\n;@WAIT=60000,STOP,TEXT:WORLD\\r\r\n"
        "CMT=Ask,VER?\r\n;@WAIT=60000,STOP,TEXT:V1.0\\r\r\n");
    WriteFileBytes(files.settingsFile, "[Config]\nPORT=" + a + "\nFILE=" + list + "\n");
    MainDialog& runner = Open();
    ASSERT_TRUE(runner.Port().IsOpen()) << Messages();

    TempDir otherDir;
    MainDialogFiles otherFiles {
        otherDir.File("ravelin.INI"), otherDir.File("rxlog.bin"), otherDir.Path()};
    const std::string answers = otherDir.File("answers.tcf");
    WriteFileBytes(answers,
        "CMDTERM=0D\r\nCMT=World,WORLD\r\n"
        ";@ANSWER=ON,TEXT:HELLO\\r,CMD:World\r\n"
        ";@ANSWER=ON,TEXT:VER?\\r,TEXT:V1.0\r\n");
    WriteFileBytes(otherFiles.settingsFile, "[Config]\nPORT=" + b + "\nFILE=" + answers + "\n");
    MainDialog answerer(otherFiles);
    answerer.show();
    ASSERT_TRUE(answerer.Port().IsOpen());
    const auto action
        = [](MainDialog& window, int id) { return window.findChild<QAction*>(ObjectName(id)); };
    action(answerer, ID_COMMAND_ANSWERS_ON)->trigger();
    action(answerer, ID_DATA_STORE_RX)->trigger();
    Action(ID_DATA_STORE_RX)->trigger();

    Action(ID_COMMAND_SEND_ALL)->trigger();
    EXPECT_EQ(ViewText().find("No \""), std::string::npos) << ViewText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.Counters().rx == 11; }, kWaitLimitMs));
    Action(ID_DATA_STORE_RX)->trigger();
    action(answerer, ID_DATA_STORE_RX)->trigger();
    // The answer by bytes gets the answerer's terminator too.
    EXPECT_EQ(ReadFileBytes(files.captureFile), "WORLD\rV1.0\r");
    EXPECT_EQ(ReadFileBytes(otherFiles.captureFile), "HELLO\rVER?\r");
    EXPECT_EQ(answerer.Counters().tx, 11u);
    answerer.close();
}
