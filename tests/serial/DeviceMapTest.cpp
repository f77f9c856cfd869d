/*
 * Checks DeviceMap, which numbers the tty devices found under a set of SystemRoots as COM ports,
 * merges them with saved entries and resolves port names to device paths. The FakeSystem fixture
 * builds a private sysfs tty class, device folder and consoles file, so each test controls which
 * devices exist, which one is the console and where the by-id links point. A map is constructed
 * from the roots, given saved entries by Load and renumbered by Refresh; Entries, DeviceFor and
 * DevicePath then read the result. Further tests cover PortNumber, the process-wide map functions
 * and DescribeDevice.
 */
#include "serial/DeviceMap.h"
#include "serial/DeviceDescription.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// A fake /sys/class/tty, /dev and /proc/consoles in a temporary folder.
class FakeSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.Path().empty());
        root_ = folder_.Path();
        // The sysClassTty, dev and consoles roots used below all point into the temporary folder.
        roots_ = {root_ + "/sys", root_ + "/dev", root_ + "/consoles"};
        fs::create_directories(roots_.sysClassTty + "/console");
        fs::create_directories(roots_.dev + "/serial/by-id");
        // An empty consoles file means no device counts as the console unless a test writes one.
        WriteFileBytes(roots_.consoles, "");
    }

    // A tty the kernel knows; with a driver it is a device, uartType is written for ttyS ports.
    void AddTty(const std::string& name, bool driver = true, int uartType = 4)
    {
        const std::string sys = roots_.sysClassTty + "/" + name;
        // With a driver, the sysfs entry gets a device/driver folder; without one, only the bare
        // tty folder is made.
        fs::create_directories(driver ? sys + "/device/driver" : sys);
        // Only ttyS names get a type file: AddTty("ttyS1", true, 0) writes "0\n", the type the
        // discovery test expects to be skipped as having no UART.
        if (name.rfind("ttyS", 0) == 0)
            WriteFileBytes(sys + "/type", std::to_string(uartType) + "\n");
        // The /dev node is just an empty regular file.
        WriteFileBytes(Dev(name), "");
    }
    void Unplug(const std::string& name, const std::string& link = {})
    {
        fs::remove_all(roots_.sysClassTty + "/" + name);
        fs::remove(Dev(name));
        if (!link.empty())
            fs::remove(ById(link));
    }
    void AddById(const std::string& link, const std::string& target)
    {
        // From dev/serial/by-id, the relative target ../../ttyUSB0 resolves to dev/ttyUSB0, the
        // same shape as udev's by-id links.
        fs::create_symlink("../../" + target, ById(link));
    }
    std::string Dev(const std::string& name) const { return roots_.dev + "/" + name; }
    std::string ById(const std::string& link) const { return roots_.dev + "/serial/by-id/" + link; }

    static std::set<unsigned> LoopbackPorts(const DeviceMap& map)
    {
        std::set<unsigned> ports;
        // Scans every port from kFirstPort to kLastPort and collects those whose device is
        // kLoopbackDevice.
        for (unsigned n = DeviceMap::kFirstPort; n <= DeviceMap::kLastPort; ++n) {
            if (map.DeviceFor(n) == kLoopbackDevice)
                ports.insert(n);
        }
        return ports;
    }

    TempDir folder_;
    std::string root_;
    SystemRoots roots_;
};

const char kFtdi[] = "usb-FTDI_FT232R_A1B2C3-if00-port0";
const char kProlific[] = "usb-Prolific_PL2303-if00-port0";

} // namespace

TEST_F(FakeSystem, FindsDevicesWithDriversAndSkipsConsoleAndEmptyUarts)
{
    AddTty("ttyS0"); // console by /proc/consoles
    AddTty("ttyS2"); // console by console/active
    AddTty("ttyS1", true, 0); // no UART behind it
    AddTty("ttyS3"); // a real on-board UART
    AddTty("tty1", false); // a virtual terminal
    AddTty("ttyUSB0");
    AddTty("ttyACM0");
    AddById(kFtdi, "ttyUSB0");
    WriteFileBytes(roots_.consoles, "ttyS0                -W- (EC  p a)    4:64\n");
    WriteFileBytes(roots_.sysClassTty + "/console/active", "tty0 ttyS2\n");

    DeviceMap map(roots_);
    map.Refresh();

    // Discovered devices are numbered from 1 in the order ttyACM0, ttyS3, ttyUSB0, and the adapter
    // with a by-id link is recorded under that link. ttyS0 and ttyS2 are dropped as consoles,
    // ttyS1 for its type 0 and tty1 for having no driver.
    const std::map<unsigned, std::string> expected {
        {1, Dev("ttyACM0")}, {2, Dev("ttyS3")}, {3, ById(kFtdi)}};
    EXPECT_EQ(map.Entries(), expected);
    EXPECT_EQ(map.DevicePath("COM3"), ById(kFtdi));
    // With a device present, the loopback plug takes only COM20, and ports 4 to 19 stay empty.
    EXPECT_EQ(LoopbackPorts(map), std::set<unsigned> {20});
    for (unsigned n = 4; n < 20; ++n)
        EXPECT_EQ(map.DeviceFor(n), "") << n;
}

TEST_F(FakeSystem, ConsoleIsNeverHandedOutUnderAnyName)
{
    AddTty("ttyS0");
    WriteFileBytes(roots_.consoles, "ttyS0                -W- (EC  p a)    4:64\n");
    // The console can be reached by three routes: the symlink serial0, its own node name, and a
    // saved COM3 entry. Each route must resolve to a path that does not exist.
    fs::create_symlink("ttyS0", Dev("serial0"));
    DeviceMap map(roots_);
    map.Load({{3, Dev("ttyS0")}});
    map.Refresh();

    for (const std::string& name : {std::string("COM3"), Dev("ttyS0"), Dev("serial0")}) {
        const std::string path = map.DevicePath(name);
        EXPECT_FALSE(fs::exists(path)) << name << " -> " << path;
    }
}

TEST_F(FakeSystem, PortsEntriesWinOverDiscovery)
{
    AddTty("ttyUSB0");
    AddTty("ttyUSB1");
    AddById(kFtdi, "ttyUSB0");
    DeviceMap map(roots_);
    // The entry names the adapter by another link than its by-id one: it is still the same device.
    const std::string byPath = roots_.dev + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
    fs::create_directory(roots_.dev + "/serial/by-path");
    fs::create_symlink("../../ttyUSB0", byPath);
    // Numbers 21 and 0 are out of range and are dropped; absent devices such as /dev/pts/7 and the
    // Prolific link keep their saved numbers, and network URLs are kept as given.
    map.Load({{4, byPath}, {1, "/dev/pts/7"}, {20, ById(kProlific)}, {21, "/dev/x"}, {0, "/dev/y"},
        {5, "rfc2217://rack1:2001"}, {6, "tcp://[::1]:4001"}});
    map.Refresh();

    // ttyUSB0 is already COM4 through its by-path link, so discovery adds only ttyUSB1, at 2, the
    // lowest free number; the loopback moves to 19 because the saved Prolific entry holds 20.
    const std::map<unsigned, std::string> expected {{1, "/dev/pts/7"}, {2, Dev("ttyUSB1")},
        {4, byPath}, {5, "rfc2217://rack1:2001"}, {6, "tcp://[::1]:4001"}, {20, ById(kProlific)}};
    EXPECT_EQ(map.Entries(), expected);
    EXPECT_EQ(map.DevicePath("COM1"), "/dev/pts/7");
    EXPECT_EQ(map.DevicePath("COM5"), "rfc2217://rack1:2001");
    EXPECT_EQ(map.DevicePath("COM6"), "tcp://[::1]:4001");
    EXPECT_EQ(LoopbackPorts(map), std::set<unsigned> {19});
}

TEST_F(FakeSystem, AdapterKeepsItsNumberWhenPluggedInAgain)
{
    AddTty("ttyUSB0");
    AddById(kFtdi, "ttyUSB0");
    DeviceMap first(roots_);
    first.Refresh();
    // On the first run the FTDI adapter, recorded under its by-id link, becomes COM1.
    ASSERT_EQ(first.DeviceFor(1), ById(kFtdi));

    // Next start: the FTDI adapter is away and another one took its node name.
    Unplug("ttyUSB0", kFtdi);
    AddTty("ttyUSB0");
    AddById(kProlific, "ttyUSB0");
    DeviceMap second(roots_);
    // Loading the first map's entries carries the FTDI link's claim on COM1 into the second map.
    second.Load(first.Entries());
    second.Refresh();
    // The Prolific adapter on the same node name gets COM2 because COM1 stays reserved for the
    // FTDI link, and COM1 resolves to nothing that exists.
    EXPECT_EQ(second.DeviceFor(2), ById(kProlific));
    EXPECT_FALSE(fs::exists(second.DevicePath("COM1")));

    // The FTDI adapter comes back while the program runs, as ttyUSB1.
    AddTty("ttyUSB1");
    AddById(kFtdi, "ttyUSB1");
    // Refreshing the same map finds the FTDI link again and returns it to COM1, even though its
    // node is now ttyUSB1.
    second.Refresh();
    const std::map<unsigned, std::string> expected {{1, ById(kFtdi)}, {2, ById(kProlific)}};
    EXPECT_EQ(second.Entries(), expected);
}

TEST_F(FakeSystem, LoopbackPlacement)
{
    struct Case
    {
        const char* what;
        std::map<unsigned, std::string> entries;
        bool devicePresent;
        std::set<unsigned> loopback;
    };
    // Loopback goes on COM20, or on the highest free port if COM20 is taken. With no device
    // present and COM1 free, it also goes on COM1. An entry reading loopback in any letter case
    // puts it on that port in place of 20.
    const Case cases[] = {
        {"no device at all", {}, false, {1, 20}},
        {"a device", {}, true, {20}},
        {"COM1 named, device away", {{1, "/dev/pts/7"}}, false, {20}},
        {"COM20 taken", {{20, "/dev/pts/7"}}, true, {19}},
        {"named by an entry", {{5, "LOOPBACK"}}, true, {5}},
        {"named, no device", {{5, "loopback"}}, false, {1, 5}},
    };
    for (const Case& c : cases) {
        if (c.devicePresent)
            AddTty("ttyACM0");
        DeviceMap map(roots_);
        map.Load(c.entries);
        map.Refresh();
        // Refreshing twice checks that a second Refresh adds no further loopback places.
        map.Refresh();
        EXPECT_EQ(LoopbackPorts(map), c.loopback) << c.what;
        // Automatic places are not written back, so an adapter can take COM1 next time.
        for (const auto& [n, device] : map.Entries())
            EXPECT_TRUE(device != kLoopbackDevice || c.entries.count(n) != 0)
                << c.what << " COM" << n;
        // Removing ttyACM0 after each case lets the next case start as its devicePresent flag
        // says; with no ttyACM0 present, the removals simply find nothing.
        Unplug("ttyACM0");
    }
}

TEST_F(FakeSystem, PortNames)
{
    DeviceMap map(roots_);
    map.Load({{2, "/dev/pts/3"}, {3, "virtual:pair"}, {4, "relative/path"}});
    map.Refresh();
    struct Case
    {
        std::string name;
        std::string path; // empty: a path that does not exist
    };
    // Names match case-insensitively. COM02, COM21, a bare COM, ../COM2, the unassigned COM5 and
    // the relative entry at COM4 all fall back to a path that does not exist.
    const Case cases[] = {
        {"COM2", "/dev/pts/3"},
        {"com2", "/dev/pts/3"},
        {"COM3", "virtual:pair"},
        {"COM20", kLoopbackDevice},
        {"/dev/ttyUSB7", "/dev/ttyUSB7"},
        {"virtual:other", "virtual:other"},
        {"COM4", ""},
        {"COM5", ""},
        {"COM02", ""},
        {"COM21", ""},
        {"COM", ""},
        {"../COM2", ""},
    };
    for (const Case& c : cases) {
        const std::string path = map.DevicePath(c.name);
        // Such a fallback still lies inside the fake dev folder but under a subfolder that does
        // not exist, so nothing can be opened through it.
        if (c.path.empty()) {
            EXPECT_EQ(path.rfind(roots_.dev + "/", 0), 0u) << c.name << " -> " << path;
            EXPECT_FALSE(fs::exists(fs::path(path).parent_path())) << c.name << " -> " << path;
        } else {
            EXPECT_EQ(path, c.path) << c.name;
        }
    }
}

TEST(PortNumber, AcceptsComOneToTwentyInAnyCase)
{
    EXPECT_EQ(PortNumber("COM1"), 1u);
    EXPECT_EQ(PortNumber("cOm20"), 20u);
    // Only COM followed by 1 to 20, with no leading zero, trailing space or extra digits, is
    // accepted.
    for (const char* name : {"COM0", "COM21", "COM01", "COM1 ", "COMX", "LPT1", "COM100", ""})
        EXPECT_EQ(PortNumber(name), std::nullopt) << name;
}

// This machine's own devices: whatever they are, the console never appears and COM20 is the
// loopback plug; settings entries load into and come back out of the process-wide map.
TEST(ProcessDeviceMap, OffersNoConsoleAndKeepsEntries)
{
    // Takes the first word of the machine's /proc/consoles as the console name; if the file is
    // missing or empty, console stays empty and only the ttyS0 check applies.
    std::ifstream consoles("/proc/consoles");
    std::string console;
    consoles >> console;
    for (const std::string& device : PortDevices()) {
        EXPECT_EQ(device.find("ttyS0"), std::string::npos);
        if (!console.empty()) {
            EXPECT_NE(device, "/dev/" + console);
        }
    }
    EXPECT_EQ(DevicePathForPort("COM20"), kLoopbackDevice);
    EXPECT_FALSE(fs::exists(DevicePathForPort("/dev/console")));

    // LoadPortEntries replaces the whole entry set, so loading an empty one removes COM7 again and
    // leaves no entry behind for later tests.
    LoadPortEntries({{7, "/dev/pts/77"}});
    EXPECT_EQ(DevicePathForPort("COM7"), "/dev/pts/77");
    EXPECT_EQ(PortEntries().at(7), "/dev/pts/77");
    LoadPortEntries({});
    EXPECT_EQ(PortEntries().count(7), 0u);
}

TEST_F(FakeSystem, DescriptionsFromSysfsByIdAndTheBuiltInDevices)
{
    // A USB adapter as sysfs shows it: tty -> port -> interface -> USB device with its strings.
    const std::string usb = root_ + "/devices/usb1/1-1";
    const std::string port = usb + "/1-1:1.0/ttyUSB0";
    fs::create_directories(port);
    fs::create_directories(root_ + "/drivers/ftdi_sio");
    WriteFileBytes(usb + "/idVendor", "0403\n");
    WriteFileBytes(usb + "/manufacturer", "FTDI\n");
    WriteFileBytes(usb + "/product", "FT232R USB UART\n");
    WriteFileBytes(usb + "/serial", "A1B2C3\n");
    fs::create_directories(roots_.sysClassTty + "/ttyUSB0");
    fs::create_symlink(port, roots_.sysClassTty + "/ttyUSB0/device");
    fs::create_symlink(root_ + "/drivers/ftdi_sio", port + "/driver");
    WriteFileBytes(Dev("ttyUSB0"), "");
    AddById(kFtdi, "ttyUSB0");
    // An on-board UART: a driver, no USB strings, no by-id link.
    AddTty("ttyS3");
    // AddTty made device/driver a plain folder; here it becomes a link to a serial8250 driver
    // folder, which the description is expected to name.
    fs::remove(roots_.sysClassTty + "/ttyS3/device/driver");
    fs::create_directories(root_ + "/drivers/serial8250");
    fs::create_directory_symlink(
        root_ + "/drivers/serial8250", roots_.sysClassTty + "/ttyS3/device/driver");

    struct Case
    {
        std::string device;
        std::string byId;
        std::string text;
    };
    // The USB text joins the driver, the manufacturer with the product, and the serial. The by-id
    // link is found whether the adapter is named by the link or by its node, and an unknown node
    // gives an empty text and byId.
    const Case cases[] = {
        {ById(kFtdi), ById(kFtdi), "ftdi_sio, FTDI FT232R USB UART, serial A1B2C3"},
        {Dev("ttyUSB0"), ById(kFtdi), "ftdi_sio, FTDI FT232R USB UART, serial A1B2C3"},
        {Dev("ttyS3"), "", "serial8250"},
        {kLoopbackDevice, "", "loopback plug"},
        {"rfc2217://rack1:2001", "", "RFC 2217 at rack1:2001"},
        {Dev("ttyUSB9"), "", ""},
    };
    for (const Case& c : cases) {
        const DeviceDescription description = DescribeDevice(c.device, roots_);
        EXPECT_EQ(description.path, c.device);
        EXPECT_EQ(description.byId, c.byId) << c.device;
        EXPECT_EQ(description.text, c.text) << c.device;
    }
}

TEST(DeviceDescription, PseudoTerminal)
{
    Pty pty;
    ASSERT_TRUE(pty.IsValid());
    // Uses a default-constructed SystemRoots with a real pseudo-terminal slave, and expects it to
    // be described as a pseudo-terminal.
    EXPECT_EQ(DescribeDevice(pty.SlavePath(), SystemRoots()).text, "pseudo-terminal");
}
