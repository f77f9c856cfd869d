#include "app/MainDialog.h"
#include "controls/DataView.h"
#include "dialogs/LogFileDialog.h"
#include "resources/Ids.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

class MainDialogLogTest : public MainDialogTest
{
protected:
    // Settings with port COM2 on the pty, in text mode, and options of section [Options].
    void Settings(const Pty& pty, const std::string& options)
    {
        WriteFileBytes(files.settingsFile,
            "[Config]\nPORT=COM2\nVIEWHEX=0\n[Options]\n" + options
                + "[Ports]\nCOM2=" + pty.SlavePath() + "\n");
    }
    // Types keys into the data view, which sends them.
    void Type(const std::vector<Qt::Key>& keys)
    {
        auto* view = Child<DataView>(IDC_DATA_VIEW);
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, kWaitLimitMs));
        for (const Qt::Key key : keys)
            QTest::keyClick(view, key);
    }
};

struct LogEntry
{
    long long msOfDay; // the stamp's time of day in milliseconds
    std::string rest; // direction, response time and text
};

std::vector<LogEntry> Entries(const std::string& text)
{
    static const std::regex line(
        R"((\d{4}-\d\d-\d\dT(\d\d):(\d\d):(\d\d)\.(\d{3})[+-]\d\d:\d\d) (.*))");
    std::vector<LogEntry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string one = text.substr(at, end - at);
        std::smatch m;
        EXPECT_TRUE(std::regex_match(one, m, line)) << one;
        if (!m.empty())
            entries.push_back(
                {((std::stoll(m[2]) * 60 + std::stoll(m[3])) * 60 + std::stoll(m[4])) * 1000
                        + std::stoll(m[5]),
                    m[6]});
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return entries;
}

// A log left on starts again with the window and appends; each line is stamped with the time its
// bytes arrived (the reader thread's), however late the window reads them.
TEST_F(MainDialogLogTest, LogLeftOnStartsAgainAppendsAndStampsArrivalTimes)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    const std::string log = dir.File("logs/board.log");
    Settings(pty, "LogToFile=1\nLogFile=" + log + "\nLogAppend=1\nLogResponseTime=1\n");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen()) << Messages();
    EXPECT_TRUE(Action(ID_DATA_LOG_TO_FILE)->isChecked());
    EXPECT_NE(ViewText().find("Log to File: " + log + "\n"), std::string::npos) << ViewText();

    Type({Qt::Key_A, Qt::Key_T, Qt::Key_Return});
    ASSERT_EQ(pty.Receive(3, kWaitLimit).size(), 3u);
    // Both answers arrive while the window's thread is busy here; the first fills the window's
    // first read (100 bytes), so that the second starts a read of its own, stamped with its own
    // arrival.
    const std::string first = std::string(98, 'a') + "\r\n";
    ASSERT_TRUE(pty.Send(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pty.Send("\x1B[1mdone\x1B[0m\xFF\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:3 RX:115"; }, kWaitLimitMs))
        << Counters().toStdString();
    window.close();

    std::vector<LogEntry> entries = Entries(ReadFileBytes(log));
    ASSERT_EQ(entries.size(), 3u) << ReadFileBytes(log);
    EXPECT_EQ(entries[0].rest, "TX AT");
    EXPECT_TRUE(std::regex_match(entries[1].rest, std::regex(R"(RX \+0\.\d{3} a{98})")))
        << entries[1].rest;
    EXPECT_TRUE(std::regex_match(entries[2].rest, std::regex(R"(RX \+0\.\d{3} done<FF>)")))
        << entries[2].rest;
    EXPECT_LE(entries[0].msOfDay, entries[1].msOfDay);
    // The window read both lines at once, 300 ms after the first came; the listener thread may
    // have taken the first a little late on a loaded machine.
    EXPECT_GE(entries[2].msOfDay - entries[1].msOfDay, 200);
    EXPECT_TRUE(ReadFileBytes(files.settingsFile).find("LogToFile=1\n") != std::string::npos);

    // Started again, the log goes on in the same file.
    Open();
    ASSERT_TRUE(Action(ID_DATA_LOG_TO_FILE)->isChecked());
    ASSERT_TRUE(pty.Send("again\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:6"; }, kWaitLimitMs));
    Action(ID_DATA_LOG_TO_FILE)->trigger(); // off: the log ends here
    ASSERT_TRUE(pty.Send("late\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:11"; }, kWaitLimitMs));
    entries = Entries(ReadFileBytes(log));
    ASSERT_EQ(entries.size(), 4u) << ReadFileBytes(log);
    EXPECT_EQ(entries[3].rest, "RX - again");
}

TEST_F(MainDialogLogTest, DialogStartsADatedLogAndAFullDiskStopsItWithAStatusLine)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    Settings(pty, "");
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen()) << Messages();
    EXPECT_FALSE(Action(ID_DATA_LOG_TO_FILE)->isChecked());

    // Cancel leaves the log off.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<LogFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    Action(ID_DATA_LOG_TO_FILE)->trigger();
    EXPECT_FALSE(Action(ID_DATA_LOG_TO_FILE)->isChecked());

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<LogFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QRadioButton*>(QStringLiteral("dated"))->setChecked(true);
        dialog->accept();
    });
    Action(ID_DATA_LOG_TO_FILE)->trigger();
    ASSERT_TRUE(Action(ID_DATA_LOG_TO_FILE)->isChecked()) << Messages();
    // In the data folder (the capture file's), named after the date, the time and the port.
    std::string log;
    const std::regex name(R"(ravelin-\d{4}-\d\d-\d\d-\d{6}-COM2\.log)");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        if (std::regex_match(entry.path().filename().string(), name))
            log = entry.path().string();
    }
    ASSERT_FALSE(log.empty());

    {
        FileSizeLimit full(100);
        ASSERT_TRUE(pty.Send(std::string(300, 'x') + "\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Counters() == "TX:0 RX:301"; }, kWaitLimitMs));
    }
    EXPECT_FALSE(Action(ID_DATA_LOG_TO_FILE)->isChecked()) << ViewText() << ReadFileBytes(log);
    const std::string status = "Log to File stopped: error write " + log
        + " (File too large); the file holds 100 bytes\n";
    EXPECT_NE(ViewText().find(status), std::string::npos) << ViewText();
    EXPECT_EQ(ReadFileBytes(log).size(), 100u);
    window.close();
    EXPECT_TRUE(ReadFileBytes(files.settingsFile).find("LogToFile=0\n") != std::string::npos);
}

} // namespace
