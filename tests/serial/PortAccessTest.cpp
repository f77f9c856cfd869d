#include "serial/ComPort.h"
#include "serial/DeviceCheck.h"
#include "serial/DeviceMap.h"
#include "serial/PortHolder.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Points the port layer at a lock folder of the test's own, so that lock files of other test
// runs on this machine never meet these.
class PortAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_FALSE(locks.Path().empty());
        roots.lockDirs = {locks.Path()};
        SetSystemRoots(roots);
    }
    void TearDown() override { SetSystemRoots({}); }

    std::string LockFile() const { return locks.File(LockFileName(pty.SlavePath())); }

    Pty pty;
    TempDir locks;
    SystemRoots roots;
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
        LoadPortEntries({{6, c.device}});
        CComPort port;
        const bool openable = IsOpenable(c.kind);
        EXPECT_EQ(port.Probe("COM6"), openable ? ProbeResult::Free : ProbeResult::Missing)
            << c.device;
        EXPECT_EQ(port.Open("COM6", 2048, 2048), openable ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
            << c.device;
        EXPECT_EQ(port.IsOpen(), openable) << c.device;
    }
    LoadPortEntries({});

    char events[256];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a FIFO or a file was opened";
    ::close(watch);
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
        CComPort port;
        EXPECT_EQ(port.Probe(pty.SlavePath()), ProbeResult::InUse);
        EXPECT_EQ(port.Open(pty.SlavePath(), 2048, 2048), ERROR_ACCESS_DENIED);
        const std::optional<PortHolder> holder
            = FindPortHolder(pty.SlavePath(), CheckDevice(pty.SlavePath(), roots).number, roots);
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->pid, other.Pid());
        EXPECT_EQ(holder->Text(), "otherprog (" + std::to_string(other.Pid()) + ")");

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

    const struct
    {
        const char* what;
        std::string content;
        bool held;
    } cases[] = {
        {"live, ten digits", TenDigits(live.Pid()), true},
        {"live, binary", binaryPid, true},
        {"process gone", TenDigits(gone.Pid()), false},
        {"no process id", "garbage\n", false},
    };
    for (const auto& c : cases) {
        WriteText(LockFile(), c.content);
        CComPort port;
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
            EXPECT_EQ(holder->Text(), "otherprog (" + std::to_string(live.Pid()) + ")");
        }
        fs::remove(LockFile());
    }
}

TEST_F(PortAccess, OwnLockFileWhileThePortIsOpen)
{
    CComPort port;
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

TEST(LockFileName, NamesTheRealDeviceBelowDev)
{
    EXPECT_EQ(LockFileName("/dev/ravelin-missing-ttyUSB0"), "LCK..ravelin-missing-ttyUSB0");
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    const std::string number = pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1);
    EXPECT_EQ(LockFileName(pty.SlavePath()), "LCK..pts_" + number);
}
