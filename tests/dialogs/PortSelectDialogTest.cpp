#include "dialogs/PortSelectDialog.h"
#include "controls/FileFolders.h"
#include "dialogs/DeviceMapDialog.h"
#include "serial/ComPort.h"
#include "serial/DeviceMap.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/FakeProc.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <sys/inotify.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <map>
#include <string>
#include <vector>

namespace {

QString Label(QWidget& dialog, int n)
{
    return Find<QRadioButton>(dialog, IDC_PORT_COM1 + n - 1)->text();
}

// COM1..COM20 mapped to test devices only: COM1 and COM3 free ptys, COM2 a pty that another
// program has locked, COM5 a free pty that the dialog preselects, COM7 a directory (no terminal
// device: missing), COM20 the loopback plug that a port of this program holds, every other
// number a path that does not exist.
class PortSelectWithDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            free1_.IsValid() && held2_.IsValid() && free3_.IsValid() && current5_.IsValid());
        ASSERT_FALSE(folder_.Path().empty());
        std::map<unsigned, std::string> entries;
        for (unsigned n = 1; n <= 20; ++n)
            entries[n] = folder_.File("missing-COM" + std::to_string(n));
        entries[1] = free1_.SlavePath();
        entries[2] = held2_.SlavePath();
        entries[3] = free3_.SlavePath();
        entries[5] = current5_.SlavePath();
        entries[7] = folder_.Path();
        entries[20] = "loopback";
        LoadPortEntries(entries);

        holder_ = std::make_unique<OtherProgram>(held2_.SlavePath(), OtherProgram::Hold::Flock);
        ASSERT_TRUE(holder_->IsReady());
        ASSERT_EQ(loopback_.Open("loopback", 2048, 2048), 0u);
    }
    void TearDown() override { LoadPortEntries({}); }

    Pty free1_;
    Pty held2_;
    Pty free3_;
    Pty current5_;
    TempDir folder_;
    std::unique_ptr<OtherProgram> holder_;
    CComPort loopback_;
};

TEST_F(PortSelectWithDevices, LabelsTellFreeUsedAndMissingPorts)
{
    PortSelectDialog dialog("COM5", nullptr);
    EXPECT_EQ(dialog.objectName(), "138");
    EXPECT_EQ(dialog.windowTitle(), "COM port selection");
    dialog.show();

    std::vector<QString> expected(21);
    for (int n = 1; n <= 20; ++n)
        expected[n] = QString("COM%1").arg(n);
    expected[1] += " +";
    expected[2] += " (used)";
    expected[3] += " +";
    expected[20] += " (used)";
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(Label(dialog, n), expected[n]) << n;

    // Beside each button: its device, what it is, and why it cannot be opened (shortened in
    // the middle to fit, whole in the tool tip).
    const auto device = [&](int n) {
        auto* label = Find<QLabel>(dialog, IDC_PORT_DEVICE1 + n - 1);
        EXPECT_FALSE(label->text().isEmpty()) << n;
        return label->toolTip().toStdString();
    };
    const std::string holder = "otherprog (" + std::to_string(holder_->Pid()) + ")";
    EXPECT_EQ(device(1), free1_.SlavePath() + "; pseudo-terminal");
    EXPECT_EQ(device(2), held2_.SlavePath() + "; in use by " + holder);
    EXPECT_EQ(device(5), current5_.SlavePath() + "; pseudo-terminal");
    EXPECT_EQ(device(7), folder_.Path() + "; not a terminal device");
    EXPECT_EQ(device(9), folder_.File("missing-COM9") + "; missing");
    EXPECT_EQ(device(20), "loopback plug; open in Ravelin");

    // Confirming without a change returns the preselected port.
    EXPECT_TRUE(IsChecked(dialog, IDC_PORT_COM1 + 4));
    Click(dialog, IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedPort(), "COM5");
}

TEST(PortSelect, ProbesEachPortOnceAndLeavesThePreselectedOnePlain)
{
    std::vector<std::string> probed;
    const auto probe = [&probed](const std::string& name) {
        probed.push_back(name);
        return name == "COM4" ? ProbeResult::OtherFailure : ProbeResult::InUse;
    };
    PortSelectDialog dialog("COM4", nullptr, probe);
    EXPECT_TRUE(probed.empty()) << "probes only when it opens";
    EXPECT_EQ(Label(dialog, 1), "COM &1");
    EXPECT_EQ(Label(dialog, 10), "COM 1&0");
    dialog.show();
    dialog.hide();
    dialog.show();
    ASSERT_EQ(probed.size(), 20u);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(probed[n - 1], "COM" + std::to_string(n));
    EXPECT_EQ(Label(dialog, 4), "COM4");
    EXPECT_EQ(Label(dialog, 3), "COM3 (used)");
    // Two digits and the mark fit: "COM20 (used)" is not clipped to "COM20 (use".
    for (int n = 1; n <= 20; ++n) {
        const auto* button = Find<QRadioButton>(dialog, IDC_PORT_COM1 + n - 1);
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    }
}

TEST(PortSelect, ChoosingAButtonReturnsItsName)
{
    PortSelectDialog dialog(
        "COM2", nullptr, [](const std::string&) { return ProbeResult::Missing; });
    dialog.show();
    Click(dialog, IDC_PORT_COM1 + 11);
    EXPECT_FALSE(IsChecked(dialog, IDC_PORT_COM1 + 1));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedPort(), "COM12");
}

TEST(PortSelect, EscapeAndCloseBoxCancelWithoutAName)
{
    for (bool byEscape : {true, false}) {
        PortSelectDialog dialog(
            "COM3", nullptr, [](const std::string&) { return ProbeResult::Free; });
        dialog.show();
        Click(dialog, IDC_PORT_COM1 + 6);
        if (byEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.SelectedPort(), "");
    }
}

TEST_F(PortSelectWithDevices, DevicesButtonRunsTheDeviceMapAndLooksAgain)
{
    PortSelectDialog dialog("COM1", nullptr);
    auto* button = Find<QPushButton>(dialog, IDC_PORT_DEVICES);
    EXPECT_FALSE(button->isEnabled()) << "no command, no button";
    QWidget* parent = nullptr;
    dialog.SetDevicesCommand([&](QWidget* owner) {
        parent = owner;
        LoadPortEntries({{9, free3_.SlavePath()}});
    });
    dialog.show();
    EXPECT_EQ(Label(dialog, 9), "COM9");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(parent, &dialog);
    EXPECT_EQ(Label(dialog, 9), "COM9 +");
    EXPECT_EQ(Find<QLabel>(dialog, IDC_PORT_DEVICE1 + 8)->text().toStdString(),
        free3_.SlavePath() + "; pseudo-terminal");
}

// Who holds each port is asked of the processes' descriptors, which a busy machine has tens of
// thousands of: the dialog reads them once for all its ports, and the device map it runs once
// for all its rows.
TEST(PortSelect, ReadsTheProcessesOnceForAllPorts)
{
    Pty ptys[3];
    FakeProc proc;
    TempDir locks;
    const std::string pid = "4000001";
    proc.AddProcess(std::stoi(pid), "someone", {{"/dev/null"}});
    SystemRoots roots;
    roots.proc = proc.Path();
    roots.lockDirs = {locks.Path()};
    SetSystemRoots(roots);
    LoadPortEntries({{1, ptys[0].SlavePath()}, {2, ptys[1].SlavePath()}, {3, ptys[2].SlavePath()}});
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const int folder = ::inotify_add_watch(watch, proc.Path().c_str(), IN_OPEN | IN_ONLYDIR);
    ASSERT_GE(folder, 0);
    // The process's own folder is watched too: the kernel merges an event into the one before
    // it when they are alike, and a look opens this folder's "fd" between two of the other.
    ASSERT_GE(
        ::inotify_add_watch(watch, (proc.Path() + "/" + pid).c_str(), IN_OPEN | IN_ONLYDIR), 0);
    // Opens of the process folder itself: one per look through the processes.
    const auto looks = [watch, folder] {
        alignas(inotify_event) char events[4096];
        int count = 0;
        ssize_t n;
        while ((n = ::read(watch, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                count += event->wd == folder && event->len == 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    };

    PortSelectDialog dialog("COM1", nullptr);
    FileFolders folders;
    dialog.SetDevicesCommand([&folders](QWidget* owner) { DeviceMapDialog map(owner, folders); });
    dialog.show();
    EXPECT_EQ(Label(dialog, 2), "COM2 +");
    EXPECT_EQ(looks(), 1) << "Port Select";
    Click(dialog, IDC_PORT_DEVICES);
    EXPECT_EQ(looks(), 2) << "the device map, then Port Select again";

    ::close(watch);
    LoadPortEntries({});
    SetSystemRoots({});
}

// Ports on other machines, each answering one of the probe's codes. The fake probe holds every
// answer back until all of them have started: they run at once, off the window thread, and the
// dialog shows "checking..." meanwhile.
TEST(PortSelect, NetworkPortsShowTheirAddressAndTheStateOfTheirProbe)
{
    const struct
    {
        unsigned n;
        std::string device;
        uint32_t code;
        std::string label;
        std::string summary;
    } ports[] = {
        {3, "rfc2217://rack1:2001", ERROR_SUCCESS, "COM3 +", "RFC 2217 at rack1:2001; reachable"},
        {4, "tcp://10.0.0.7:2002", ERROR_CONNECTION_REFUSED, "COM4 ?",
            "raw TCP at 10.0.0.7:2002; refused"},
        {5, "rfc2217://rack1:2003", ERROR_ACCESS_DENIED, "COM5 (used)",
            "RFC 2217 at rack1:2003; in use"},
        {6, "rfc2217://[fd00::5]:2004", ERROR_TIMEOUT, "COM6 ?",
            "RFC 2217 at [fd00::5]:2004; no answer"},
        {7, "tcp://nowhere.invalid:2005", ERROR_FILE_NOT_FOUND, "COM7",
            "raw TCP at nowhere.invalid:2005; host unknown"},
    };
    std::map<unsigned, std::string> entries;
    std::map<std::string, uint32_t> codes;
    for (const auto& port : ports) {
        entries[port.n] = port.device;
        codes[port.device] = port.code;
    }
    LoadPortEntries(entries);

    // Shared with the probes, which may outlive a failed test by a wait limit.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        size_t started = 0;
        bool released = false;
    };
    const auto gate = std::make_shared<Gate>();
    const auto probe = [gate, codes](const std::string& path) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->started;
        gate->changed.notify_all();
        if (!gate->changed.wait_for(lock, kWaitLimit, [&] { return gate->released; }))
            return ERROR_GEN_FAILURE; // shows as "unreachable"
        return codes.at(path);
    };
    std::vector<std::string> namesProbed;
    PortSelectDialog dialog(
        "COM1", nullptr,
        [&namesProbed](const std::string& name) {
            namesProbed.push_back(name);
            return ProbeResult::Missing;
        },
        probe);
    dialog.show();
    const auto summary = [&dialog](unsigned n) {
        return Find<QLabel>(dialog, IDC_PORT_DEVICE1 + static_cast<int>(n) - 1)
            ->toolTip()
            .toStdString();
    };
    for (const auto& port : ports) {
        EXPECT_EQ(
            summary(port.n), port.summary.substr(0, port.summary.find(';')) + "; checking...");
        EXPECT_EQ(
            std::count(namesProbed.begin(), namesProbed.end(), "COM" + std::to_string(port.n)), 0)
            << "a port on another machine is not probed on the window thread";
    }
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        EXPECT_TRUE(gate->changed.wait_for(lock, kWaitLimit, [&] { return gate->started == 5; }))
            << "all five probes under way at once; " << gate->started << " started";
        gate->released = true;
        gate->changed.notify_all();
    }
    for (const auto& port : ports) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return summary(port.n) == port.summary; }, kWaitLimitMs))
            << port.summary << " awaited, " << summary(port.n) << " shown";
        EXPECT_EQ(Label(dialog, static_cast<int>(port.n)).toStdString(), port.label);
    }
    LoadPortEntries({});
}

TEST(PortSelect, PreselectionIsThePortNumberMinusOneOrTheFirstPort)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"COM1", 0},
        {"COM7", 6},
        {"COM20", 19},
        {"COM21", 0},
        {"COM0", 0},
        {"", 0},
        {"/dev/ttyUSB0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortSelectDialog::PreselectionFor(c.name), c.index) << c.name;
}

} // namespace
