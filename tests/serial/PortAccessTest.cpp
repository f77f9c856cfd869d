#include "serial/ComPort.h"
#include "serial/DeviceMap.h"
#include "serial/OpenFailureReason.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/PortHolder.h"
#include "serial/platform/PortLockFile.h"
#include "settings/UniqueFd.h"
#include "tests/support/FakeProc.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/Pty.h"
#include "tests/support/PtyBridge.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Gives the ports a device map that looks at a lock folder of the test's own, so that lock files
// of other test runs on this machine never meet these.
class PortAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_FALSE(locks.Path().empty());
        roots.lockDirs = {locks.Path()};
        map = DeviceMap(roots);
    }

    std::string LockFile() const { return locks.File(LockFileName(pty.SlavePath())); }

    Pty pty;
    TempDir locks;
    SystemRoots roots;
    DeviceMap map;
};

void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string TenDigits(int pid)
{
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", pid);
    return line;
}

} // namespace

TEST_F(PortAccess, OnlyTerminalDevicesArePortsAndNothingElseIsOpened)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    const std::string file = dir.File("file");
    const std::string link = dir.File("port");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteText(file, "data");
    fs::create_symlink(pty.SlavePath(), link);

    // Any open of the FIFO or the file would show up here.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);

    const struct
    {
        std::string device;
        DeviceKind kind;
    } cases[] = {
        {"/dev/tty", DeviceKind::Console},
        {"/dev/tty0", DeviceKind::Console},
        {"/dev/console", DeviceKind::Console},
        {"/dev/null", DeviceKind::NotTerminal},
        {fifo, DeviceKind::NotTerminal},
        {file, DeviceKind::NotTerminal},
        {dir.Path(), DeviceKind::NotTerminal},
        {dir.File("missing"), DeviceKind::Missing},
        {pty.SlavePath(), DeviceKind::PseudoTerminal},
        {link, DeviceKind::PseudoTerminal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckDevice(c.device, roots).kind, c.kind) << c.device;
        map.Load({{6, c.device}});
        CComPort port(map);
        const bool openable = IsOpenable(c.kind);
        EXPECT_EQ(port.Probe("COM6"), openable ? ProbeResult::Free : ProbeResult::Missing)
            << c.device;
        EXPECT_EQ(port.Open("COM6", 2048, 2048), openable ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
            << c.device;
        EXPECT_EQ(port.IsOpen(), openable) << c.device;
    }

    char events[256];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a FIFO or a file was opened";
    ::close(watch);
}

// A refused node is named for what it is, not lumped in with the console.
TEST(RefusalText, SaysWhatTheDeviceIs)
{
    const struct
    {
        DeviceCheck check;
        const char* text;
    } cases[] = {
        {{DeviceKind::Console, makedev(5, 0)}, "the controlling terminal"},
        {{DeviceKind::Console, makedev(5, 1)}, "the system console"},
        {{DeviceKind::Console, makedev(5, 2)}, "the pseudo-terminal multiplexer"},
        {{DeviceKind::Console, makedev(4, 1)}, "a virtual console of this machine"},
        {{DeviceKind::Console, makedev(4, 64)}, "the system console"}, // a UART in /proc/consoles
        {{DeviceKind::NotTerminal, makedev(1, 3)}, "not a terminal device"},
        {{DeviceKind::Terminal, makedev(188, 0)}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalText(c.check).rfind(c.text, 0), 0u) << c.text;
}

TEST_F(PortAccess, SysfsAndConsoleListDecideForCharacterDevices)
{
    // A fake sysfs that says /dev/null belongs to a tty driver, and a console list that names
    // the pseudo-terminal (through a node of the fake device folder).
    TempDir fake;
    fs::create_directories(fake.File("dev-char/1:3"));
    fs::create_directories(fake.File("class/tty"));
    fs::create_symlink("../class/tty", fake.File("dev-char/1:3/subsystem"));
    fs::create_directories(fake.File("dev"));
    fs::create_symlink(pty.SlavePath(), fake.File("dev/ttyCON"));
    WriteText(fake.File("consoles"), "ttyCON               -W- (EC  p a)    4:64\n");

    SystemRoots fakeRoots;
    fakeRoots.sysDevChar = fake.File("dev-char");
    EXPECT_EQ(CheckDevice("/dev/null", fakeRoots).kind, DeviceKind::Terminal);
    fakeRoots.dev = fake.File("dev");
    fakeRoots.consoles = fake.File("consoles");
    EXPECT_EQ(CheckDevice(pty.SlavePath(), fakeRoots).kind, DeviceKind::Console);
}

TEST_F(PortAccess, AnotherProgramHoldingTheDeviceMakesItInUse)
{
    for (const OtherProgram::Hold hold :
        {OtherProgram::Hold::Flock, OtherProgram::Hold::OpenFile}) {
        OtherProgram other(pty.SlavePath(), hold);
        ASSERT_TRUE(other.IsReady());
        CComPort port(map);
        EXPECT_EQ(port.Probe(pty.SlavePath()), ProbeResult::InUse);
        EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED);
        const std::optional<PortHolder> holder
            = HolderSearch(roots).Find(pty.SlavePath(), CheckDevice(pty.SlavePath(), roots).number);
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->pid, other.Pid());
        EXPECT_EQ(holder->Text(), "in use by otherprog (" + std::to_string(other.Pid()) + ")");

        other.Stop();
        EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
    }
}

TEST_F(PortAccess, LockFilesOfLiveProcessesHoldStaleOnesAreRemoved)
{
    OtherProgram live(pty.SlavePath(), OtherProgram::Hold::Nothing);
    OtherProgram gone(pty.SlavePath(), OtherProgram::Hold::Nothing);
    ASSERT_TRUE(live.IsReady());
    gone.Stop();
    std::string binaryPid(sizeof(int32_t), '\0');
    const int32_t livePid = live.Pid();
    std::copy_n(reinterpret_cast<const char*>(&livePid), sizeof livePid, binaryPid.begin());

    const std::string pid = std::to_string(live.Pid());
    const struct
    {
        const char* what;
        std::string content;
        bool held;
    } cases[] = {
        {"live, ten digits", TenDigits(live.Pid()), true},
        {"live, digits without a line end", pid, true},
        {"live, digits between blanks", "  " + pid + " \r\n", true},
        {"live, binary", binaryPid, true},
        {"process gone", TenDigits(gone.Pid()), false},
        {"no process id", "garbage\n", false},
    };
    for (const auto& c : cases) {
        WriteText(LockFile(), c.content);
        CComPort port(map);
        EXPECT_EQ(port.Probe(pty.SlavePath()), c.held ? ProbeResult::InUse : ProbeResult::Free)
            << c.what;
        EXPECT_EQ(fs::exists(LockFile()), c.held) << c.what << ": a stale file is removed";
        WriteText(LockFile(), c.content);
        EXPECT_EQ(
            port.Open(pty.SlavePath(), 2048, 2048), c.held ? ERROR_ACCESS_DENIED : ERROR_SUCCESS)
            << c.what;
        if (c.held) {
            const std::optional<PortHolder> holder = LockFileHolder(pty.SlavePath(), roots);
            ASSERT_TRUE(holder.has_value()) << c.what;
            EXPECT_EQ(holder->Text(), "in use by otherprog (" + pid + ")");
        }
        fs::remove(LockFile());
    }
}

TEST(LockFilePid, DigitsOfAnyWidthAndTheBinaryFormOnlyWhenItIsNoText)
{
    const auto binary = [](int32_t pid) {
        std::string bytes(sizeof pid, '\0');
        std::copy_n(reinterpret_cast<const char*>(&pid), sizeof pid, bytes.begin());
        return bytes;
    };
    const struct
    {
        const char* what;
        std::string content;
        int pid;
    } cases[] = {
        {"four digits, no line end", "1857", 1857},
        {"ten digits and a line feed", "      1857\n", 1857},
        {"digits between blanks", "  1857 \r\n", 1857},
        {"digits and more words", "1857 otherprog\n", 1857},
        {"binary", binary(1857), 1857},
        {"binary, six digits", binary(123456), 123456},
        {"four blanks", "    ", 0},
        {"digits run into letters", "1857x\n", 0},
        {"too large", "99999999999\n", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LockFilePid(c.content), c.pid) << c.what;
}

// An entry under the lock file's name that is no regular file is never read (a FIFO blocks its
// reader, a link can lead to a device): whoever made it may hold the device this way, so the
// port is not opened, and the failure says why.
TEST_F(PortAccess, LockFolderEntriesThatAreNoRegularFilesHoldThePort)
{
    TempDir elsewhere;
    const std::string fifo = elsewhere.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Its other end stays open with bytes waiting: a reader that opened it anyway gets them
    // rather than blocking, and what is left shows whether anyone read.
    const UniqueFd fifoEnd(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fifoEnd.IsValid());
    const std::string waiting(60000, '7');
    ASSERT_EQ(::write(fifoEnd.Get(), waiting.data(), waiting.size()),
        static_cast<ssize_t>(waiting.size()));
    OtherProgram live(pty.SlavePath(), OtherProgram::Hold::Nothing);
    ASSERT_TRUE(live.IsReady());
    const std::string liveLock = elsewhere.File("lock");
    WriteText(liveLock, TenDigits(live.Pid()));

    const std::string link = "a symbolic link, not a regular file";
    const struct
    {
        const char* what;
        std::function<int(const char* path)> make; // 0 when made
        std::string problem;
    } cases[] = {
        {"FIFO", [&](const char* path) { return ::link(fifo.c_str(), path); },
            "a FIFO, not a regular file"},
        {"link to a FIFO", [&](const char* path) { return ::symlink(fifo.c_str(), path); }, link},
        {"link to a device", [](const char* path) { return ::symlink("/dev/null", path); }, link},
        {"link to a lock file", [&](const char* path) { return ::symlink(liveLock.c_str(), path); },
            link},
        {"folder", [](const char* path) { return ::mkdir(path, 0700); },
            "a folder, not a regular file"},
        {"device node",
            [](const char* path) { return ::mknod(path, S_IFCHR | 0600, makedev(1, 3)); },
            "a device node, not a regular file"},
    };
    for (const auto& c : cases) {
        if (c.make(LockFile().c_str()) != 0) {
            // Only root makes device nodes.
            ASSERT_EQ(errno, EPERM) << c.what;
            continue;
        }
        CComPort port(map);
        EXPECT_EQ(port.Probe(pty.SlavePath()), ProbeResult::InUse) << c.what;
        EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED) << c.what;
        EXPECT_EQ(OpenFailureReason(pty.SlavePath(), ERROR_ACCESS_DENIED, roots),
            "it is locked by " + LockFile() + " (" + c.problem + ")")
            << c.what;
        struct stat st
        { };
        EXPECT_EQ(::lstat(LockFile().c_str(), &st), 0) << c.what << ": left where it was";
        fs::remove(LockFile());
    }
    int unread = 0;
    ASSERT_EQ(::ioctl(fifoEnd.Get(), FIONREAD, &unread), 0);
    EXPECT_EQ(unread, static_cast<int>(waiting.size())) << "the FIFO was read";
}

// A port of a program that was killed leaves its pseudo-terminal in exclusive mode for as long
// as the far end keeps the master. Nobody holds the terminal: the next open clears the mode
// (the kernel lets only root that far), and no message claims that this program has it open.
TEST_F(PortAccess, ExclusiveModeThatNobodyHoldsIsALeftover)
{
    const auto exclusive = [this] {
        const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int on = -1;
        if (fd >= 0) {
            ::ioctl(fd, TIOCGEXCL, &on);
            ::close(fd);
        }
        return on;
    };
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    ::close(fd);

    const std::string reason = OpenFailureReason(pty.SlavePath(), ERROR_ACCESS_DENIED, roots);
    EXPECT_EQ(reason.find("this program"), std::string::npos) << reason;
    CComPort port(map);
    if (::geteuid() != 0) {
        EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED);
        return;
    }
    ASSERT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
    EXPECT_EQ(OpenFailureReason(pty.SlavePath(), ERROR_ACCESS_DENIED, roots),
        "it is already open in this program");
    port.Close();
    EXPECT_EQ(exclusive(), 0);
}

// Who holds a pseudo-terminal, from a fake process folder: the process that holds its master is
// its device, not a user, whatever else it has open; any other process that has the terminal
// open holds it. A device that is no pseudo-terminal is held by whoever has it open.
TEST_F(PortAccess, TheHolderOfTheMasterSideIsTheDeviceNotAUser)
{
    const std::string slave = pty.SlavePath();
    const int index = std::stoi(slave.substr(slave.rfind('/') + 1));
    const int pid = 4000001; // no process of this test
    const struct
    {
        const char* what;
        std::vector<FakeProc::Fd> fds;
        std::string device;
        bool held;
    } cases[] = {
        {"master and terminal", {{"/dev/ptmx", index}, {slave}}, slave, false},
        {"master only", {{"/dev/ptmx", index}}, slave, false},
        {"terminal only", {{"/dev/null"}, {slave}}, slave, true},
        {"another terminal's master", {{"/dev/ptmx", index + 1}, {slave}}, slave, true},
        {"no pseudo-terminal", {{"/dev/ptmx", 3}, {"/dev/null"}}, "/dev/null", true},
    };
    for (const auto& c : cases) {
        FakeProc proc;
        proc.AddProcess(pid, "someone", c.fds);
        SystemRoots fake = roots;
        fake.proc = proc.Path();
        const std::optional<PortHolder> holder
            = HolderSearch(fake).Find(c.device, CheckDevice(c.device, fake).number);
        EXPECT_EQ(holder.has_value(), c.held) << c.what;
        if (holder) {
            EXPECT_EQ(holder->Text(), "in use by someone (" + std::to_string(pid) + ")") << c.what;
        }
    }
}

// The usual pair of test ports, two pseudo-terminals bridged by socat, which keeps each
// terminal open besides its master: both open as ports, each once.
TEST_F(PortAccess, PseudoTerminalsOfABridgeOpen)
{
    TempDir dir;
    const std::string a = dir.File("a");
    const std::string b = dir.File("b");
    const PtyBridge bridge(a, b);
    ASSERT_TRUE(bridge.IsRunning()) << "socat is missing: scripts/setup.sh installs it";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!(fs::exists(a) && fs::exists(b)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(a) && fs::exists(b)) << "socat made no pseudo-terminals in a minute";

    CComPort portA(map);
    CComPort portB(map);
    EXPECT_EQ(portA.Open(a, 2048, 2048), ERROR_SUCCESS);
    EXPECT_EQ(portB.Open(b, 2048, 2048), ERROR_SUCCESS);
    CComPort again(map);
    EXPECT_EQ(again.Open(a, 2048, 2048), ERROR_ACCESS_DENIED);
}

TEST_F(PortAccess, OwnLockFileWhileThePortIsOpen)
{
    CComPort port(map);
    ASSERT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_SUCCESS);
    std::FILE* file = std::fopen(LockFile().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char text[32] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text), TenDigits(::getpid()));
    // This process's own lock file never makes its own device "in use by another program";
    // the open port itself (its flock) does.
    EXPECT_EQ(LockFileHolder(pty.SlavePath(), roots), std::nullopt);

    port.Close();
    EXPECT_FALSE(fs::exists(LockFile()));
}

TEST(OpenFailureReason, NamesTheNetworkFailure)
{
    const struct
    {
        const char* device;
        uint32_t error;
        const char* reason;
    } cases[] = {
        {"rfc2217://rack1:2001", ERROR_FILE_NOT_FOUND, "the host rack1 is not known"},
        {"rfc2217://rack1:2001", ERROR_CONNECTION_REFUSED, "rack1:2001 refused the connection"},
        {"tcp://[::1]:2001", ERROR_TIMEOUT, "no answer from [::1]:2001 within 5 s"},
        {"rfc2217://rack1:2001", ERROR_ACCESS_DENIED, "rack1:2001 is in use by another client"},
        {"tcp://rack1:2001", ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFailureReason(c.device, c.error, SystemRoots {}), c.reason) << c.device;
}

TEST(LockFileName, NamesTheRealDeviceBelowDev)
{
    EXPECT_EQ(LockFileName("/dev/ravelin-missing-ttyUSB0"), "LCK..ravelin-missing-ttyUSB0");
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    const std::string number = pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1);
    EXPECT_EQ(LockFileName(pty.SlavePath()), "LCK..pts_" + number);
}
