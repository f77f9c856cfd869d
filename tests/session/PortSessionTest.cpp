#include "session/PortSession.h"

#include "serial/platform/VirtualDevice.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/Ser2Net.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <termios.h>
#include <utility>
#include <vector>

namespace {

// A session on a recorder of its notifications, with what it reported in order: "changed",
// "failed <code> <name>", "gone <device> open=<0|1> read=<bytes>", "back <device>",
// "not reopened <device>".
class PortSessionTest : public ::testing::Test
{
protected:
    PortSessionTest()
    {
        QObject::connect(&session, &PortSession::Changed, [this] { reports.push_back("changed"); });
        QObject::connect(&session, &PortSession::OpenFailed, [this](uint32_t error) {
            reports.push_back("failed " + std::to_string(error) + " " + session.Name());
        });
        QObject::connect(&session, &PortSession::DeviceGone, [this](const std::string& device) {
            // What the port read before its device went must still be there to show.
            char bytes[64] = {};
            uint32_t count = 0;
            session.Port().Read(bytes, sizeof bytes, &count, nullptr, 0);
            reports.push_back("gone " + device + " open=" + std::to_string(session.IsOpen())
                + " read=" + std::string(bytes, count));
        });
        QObject::connect(&session, &PortSession::DeviceBack,
            [this](const std::string& device) { reports.push_back("back " + device); });
        QObject::connect(&session, &PortSession::DeviceNotReopened,
            [this](const std::string& device, const std::string&) {
                reports.push_back("not reopened " + device);
            });
    }

    // The reports since the last call.
    std::vector<std::string> Take() { return std::exchange(reports, {}); }

    TempDir dir; // the device folder the session watches
    PostRecorder target;
    PortSession session {target};
    std::vector<std::string> reports;
};

using Reports = std::vector<std::string>;

} // namespace

// Every operation reports its change once, whatever steps it takes inside; a look that finds
// the device in place reports nothing.
TEST_F(PortSessionTest, EachChangeIsReportedOnce)
{
    auto modem = VirtualNullModem::Create("session-changes");
    ASSERT_TRUE(modem);
    session.Open(modem->Path());
    session.Start(dir.Path());
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(Take(), (Reports {"changed", "changed"}));

    const struct
    {
        const char* what;
        std::function<void()> run;
        size_t changes;
    } cases[] = {
        {"DTR on", [&] { session.SetDtr(true); }, 1},
        {"RTS on", [&] { session.SetRts(true); }, 1},
        {"lines read", [&] { session.ReadLines(); }, 1},
        {"settings dialog", [&] { session.SettingsChanged(); }, 1},
        {"command file", [&] { session.LineSettingsLoaded(0); }, 1},
        {"same port selected", [&] { session.Select("", 19200); }, 1},
        {"device still there", [&] { session.CheckPortGone(); }, 0},
        {"reconnect switched", [&] { session.SetReconnect(false); }, 0},
    };
    for (const auto& c : cases) {
        c.run();
        EXPECT_EQ(Take(), Reports(c.changes, "changed")) << c.what;
    }
    // The lines the user set reached the far end and were set again on Select's new open.
    EXPECT_TRUE(modem->Dtr());
    EXPECT_TRUE(modem->Rts());
}

// The device goes: the session says so while the port is still open with what it read, closes
// the port and waits; the device comes back and is opened set as it was.
TEST_F(PortSessionTest, LostDeviceIsReportedBeforeTheCloseAndReopenedAsItWas)
{
    auto modem = VirtualNullModem::Create("session-lost");
    ASSERT_TRUE(modem);
    const std::string path = modem->Path();
    session.Open(path);
    session.Start(dir.Path());
    ASSERT_TRUE(session.IsOpen());
    ASSERT_EQ(session.Port().SetLineParameters(57600, 7, EVENPARITY, ONESTOPBIT), 0u);
    session.SetDtr(true);
    Take();

    modem->Send("abc");
    ASSERT_TRUE(target.WaitForEvents(EV_RXCHAR)) << "the bytes reached the port";
    modem.reset(); // hangs up and unregisters
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Port().IsDeviceGone(); }, kWaitLimitMs));
    session.CheckPortGone();
    EXPECT_EQ(Take(), (Reports {"gone " + path + " open=1 read=abc", "changed"}));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_TRUE(session.IsLost());
    EXPECT_EQ(session.Name(), path);
    session.CheckPortGone();
    EXPECT_TRUE(Take().empty());

    // Back, but held by another port: said once, however often it is looked at.
    modem = VirtualNullModem::Create("session-lost");
    ASSERT_TRUE(modem);
    CComPort holder;
    ASSERT_EQ(holder.Open(path, 2048, 2048), 0u);
    session.SetReconnect(true);
    session.SetReconnect(true);
    EXPECT_EQ(Take(), Reports {"not reopened " + path});
    holder.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.IsOpen(); }, kWaitLimitMs));
    EXPECT_EQ(Take(), (Reports {"back " + path, "changed"}));
    EXPECT_FALSE(session.IsLost());
    EXPECT_EQ(session.Port().GetBaudRate(), 57600);
    EXPECT_EQ(session.Port().GetDataBits(), 7);
    EXPECT_TRUE(modem->Dtr());
}

// A pseudo-terminal opens by its path; a name that cannot be opened is reported while it is
// still the session's name (for the message), then forgotten, and the old port is closed.
TEST_F(PortSessionTest, PtyOpensByPathAndAFailedSelectForgetsTheName)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    session.Open(pty.SlavePath());
    ASSERT_TRUE(session.IsOpen());
    ASSERT_TRUE(pty.Send("x"));
    EXPECT_TRUE(target.WaitForEvents(EV_RXCHAR));
    Take();

    const std::string gone = dir.File("gone");
    session.Select(gone, 9600);
    EXPECT_EQ(Take(), (Reports {"failed 2 " + gone, "changed"}));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(session.Name(), "");
    EXPECT_FALSE(session.IsLost());
}

// A port on another machine opens without blocking the window's queue, is lost when the server
// stops, and connects again, set as it was, when the server is back.
TEST_F(PortSessionTest, NetworkPortIsLostWithItsServerAndReconnectsAsItWas)
{
    Pty pty;
    Ser2Net server(pty.SlavePath());
    ASSERT_TRUE(server.IsRunning()) << "ser2net did not start (scripts/setup.sh installs it)";
    const std::string path = server.Rfc2217Path();
    // The window's timers keep running while the port connects.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    session.Open(path);
    ticker.stop();
    session.Start(dir.Path());
    ASSERT_TRUE(session.IsOpen());
    EXPECT_GT(ticks, 0);
    ASSERT_EQ(session.Port().SetLineParameters(57600, 7, EVENPARITY, ONESTOPBIT), 0u);
    session.SetDtr(true);
    Take();

    server.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Port().IsDeviceGone(); }, kWaitLimitMs));
    session.CheckPortGone();
    EXPECT_EQ(Take(), (Reports {"gone " + path + " open=1 read=", "changed"}));
    EXPECT_TRUE(session.IsLost());

    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.IsOpen(); }, kWaitLimitMs));
    EXPECT_EQ(Take(), (Reports {"back " + path, "changed"}));
    EXPECT_EQ(session.Port().GetBaudRate(), 57600);
    EXPECT_EQ(session.Port().GetDataBits(), 7);
    termios attributes {};
    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &attributes), 0);
    EXPECT_EQ(cfgetospeed(&attributes), speed_t(B57600));
}

TEST_F(PortSessionTest, NetworkPortThatRefusesIsReportedAndForgotten)
{
    const std::string path = "rfc2217://127.0.0.1:" + std::to_string(FreeTcpPort());
    session.Open(path);
    EXPECT_EQ(Take(), (Reports {"failed 1225 " + path, "changed"}));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_TRUE(session.Name().empty());
}
