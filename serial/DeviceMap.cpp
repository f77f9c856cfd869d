/*
 * Assigns COM numbers to devices and resolves a port name to the path that opening it uses.
 * DeviceMap merges the loaded entries with devices found in sysfs and the device root, and keeps
 * loopback places in automatic_ so that they are not written back. Load must be followed by
 * Refresh before newly found devices get numbers. A single process-wide map behind one mutex
 * serves the free functions. Its Current step refreshes on first use, after Load or a change of
 * roots, on every call while the watcher is unusable, and whenever the watcher reports node
 * changes.
 */
#include "serial/DeviceMap.h"

#include "serial/DeviceWatcher.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/NetworkAddress.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsLoopback(const std::string& value)
{
    // True when value has the same length as kLoopbackDevice and each of value's characters, once
    // lowered, equals the matching character of kLoopbackDevice.
    return value.size() == sizeof(kLoopbackDevice) - 1
        && std::equal(value.begin(), value.end(), kLoopbackDevice,
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    // A missing file yields an empty string, which std::atoi reads as 0.
    text << in.rdbuf();
    return text.str();
}

// The names of a directory's entries; none when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// The real path of an existing file, empty when it does not exist.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? std::string() : real.string();
}

std::optional<dev_t> CharDeviceNumber(const std::string& path)
{
    struct stat st
    { };
    int rc;
    do {
        // stat is retried while a signal interrupts it; only a character device gives its device
        // number.
        rc = ::stat(path.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
}

// "ttyUSB2" before "ttyUSB10": the name's text part first, then its trailing number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        // digits is the length of the text part. For "ttyUSB10" the last non-digit is at index 5,
        // so the pair is ("ttyUSB", 10). A name without trailing digits gets number 0, and a name
        // made only of digits gets an empty text part.
        size_t digits = s.find_last_not_of("0123456789") + 1;
        unsigned long number
            = digits < s.size() ? std::strtoul(s.c_str() + digits, nullptr, 10) : 0;
        return std::make_pair(s.substr(0, digits), number);
    };
    // Pairs compare the text first and then the number, so "ttyS1" < "ttyS10" < "ttyUSB0".
    return split(a) < split(b);
}

} // namespace

std::optional<unsigned> PortNumber(const std::string& portName)
{
    // Only "COM" followed by one or two characters can name a port.
    if (portName.size() < 4 || portName.size() > 5)
        return std::nullopt;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(portName[i])) != "COM"[i])
            return std::nullopt;
    }
    // A leading zero is refused, so "COM0" and "COM01" never match.
    if (portName[3] == '0')
        return std::nullopt;
    unsigned number = 0;
    for (size_t i = 3; i < portName.size(); ++i) {
        if (portName[i] < '0' || portName[i] > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(portName[i] - '0');
    }
    // "COM25" parses to 25 and is refused here, because numbers outside kFirstPort..kLastPort name
    // no port.
    if (number < DeviceMap::kFirstPort || number > DeviceMap::kLastPort)
        return std::nullopt;
    return number;
}

DeviceMap::DeviceMap(SystemRoots roots)
    : roots_(std::move(roots))
{ }

void DeviceMap::Load(const std::map<unsigned, std::string>& entries)
{
    // Clearing automatic_ as well means the next Refresh places the loopback plug again.
    entries_.clear();
    automatic_.clear();
    for (const auto& [number, value] : entries) {
        if (number >= kFirstPort && number <= kLastPort && !value.empty())
            entries_[number] = IsLoopback(value) ? kLoopbackDevice : value;
    }
}

void DeviceMap::Refresh()
{
    // FindDevices returns devices in natural name order, so new devices get their numbers in that
    // order.
    std::vector<Found> devices = FindDevices();
    for (const Found& device : devices) {
        if (IsMapped(device))
            continue;
        std::optional<unsigned> number = LowestFree();
        // Once every number is taken, the remaining devices stay unmapped.
        if (!number)
            break;
        // A discovered device becomes a written-back entry under its stable path.
        entries_[*number] = device.path;
    }

    auto loopbackPlaced = [this] {
        auto names = [](const auto& entry) { return IsLoopback(entry.second); };
        // automatic_ survives across Refresh calls until Load clears it, so this check also keeps
        // the plug from being placed again on every refresh.
        return std::any_of(entries_.begin(), entries_.end(), names)
            || std::any_of(automatic_.begin(), automatic_.end(), names);
    };
    if (!loopbackPlaced()) {
        // If kLoopbackPort is held, the plug goes to the highest free number; with no free number
        // it is not placed.
        std::optional<unsigned> number = IsTaken(kLoopbackPort) ? HighestFree() : kLoopbackPort;
        if (number)
            automatic_[*number] = kLoopbackDevice;
    }
    // A first start on a machine without serial devices still shows a working port.
    if (devices.empty() && !IsTaken(kFirstPort))
        automatic_[kFirstPort] = kLoopbackDevice;
}

std::string DeviceMap::DevicePath(const std::string& portName) const
{
    std::string value = portName;
    // A COM name is looked up in the map and gives an empty value for an unassigned number; any
    // other name is taken as the device itself.
    if (std::optional<unsigned> number = PortNumber(portName))
        value = DeviceFor(*number);
    else if (IsLoopback(portName))
        value = kLoopbackDevice;

    if (IsLoopback(value))
        return kLoopbackDevice;
    if (StartsWith(value, kVirtualDevicePrefix) || IsNetworkPath(value))
        return value;
    // An absolute path that reaches the kernel console is refused, so naming the console by path
    // still gives a missing path.
    if (StartsWith(value, "/") && !IsConsole(value))
        return value;
    // Unassigned numbers, relative names and console paths all end here.
    return MissingPath(portName);
}

std::string DeviceMap::DeviceFor(unsigned n) const
{
    // Loaded and discovered entries win over an automatic loopback place for the same number.
    if (auto it = entries_.find(n); it != entries_.end())
        return it->second;
    if (auto it = automatic_.find(n); it != automatic_.end())
        return it->second;
    return {};
}

std::vector<DeviceMap::Found> DeviceMap::FindDevices() const
{
    const std::vector<std::string> consoles = ConsoleNames(roots_);
    const std::string byIdDir = roots_.dev + "/serial/by-id";
    std::vector<std::string> byId = DirectoryNames(byIdDir);
    // Sorted so that, when several links reach the same node, the first link by name is chosen.
    std::sort(byId.begin(), byId.end());

    std::vector<std::string> names = DirectoryNames(roots_.sysClassTty);
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<Found> found;
    for (const std::string& name : names) {
        const std::string sys = roots_.sysClassTty + "/" + name;
        std::error_code ec;
        // Virtual terminals, pseudo-terminals and the like have no driver behind them.
        if (!fs::exists(sys + "/device/driver", ec))
            continue;
        if (std::find(consoles.begin(), consoles.end(), name) != consoles.end())
            continue;
        // The serial driver registers a fixed set of ttyS ports whether or not a UART answers;
        // an unknown UART type (0) means nothing is there.
        if (StartsWith(name, "ttyS") && std::atoi(ReadFile(sys + "/type").c_str()) == 0)
            continue;
        Found device {name, roots_.dev + "/" + name, {}};
        const std::string real = Canonical(device.node);
        // A device whose node is missing under the device root is skipped, which also guarantees
        // that IsMapped gets a non-empty real path.
        if (real.empty())
            continue;
        device.path = device.node;
        for (const std::string& link : byId) {
            if (Canonical(byIdDir + "/" + link) == real) {
                device.path = byIdDir + "/" + link;
                break;
            }
        }
        found.push_back(std::move(device));
    }
    return found;
}

std::vector<std::string> DeviceMap::SystemDevices() const
{
    std::vector<std::string> paths;
    for (const Found& device : FindDevices())
        paths.push_back(device.path);
    return paths;
}

bool DeviceMap::IsMapped(const Found& device) const
{
    // real is non-empty for every Found, so an entry whose value does not resolve, such as the
    // loopback name, cannot match by the third test.
    const std::string real = Canonical(device.node);
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
        return entry.second == device.path || entry.second == device.node
            || Canonical(entry.second) == real;
    });
}

bool DeviceMap::IsConsole(const std::string& path) const
{
    const std::string real = Canonical(path);
    if (real.empty())
        return false;
    // Comparing the device number catches another node that reaches the console's device through a
    // different path.
    const std::optional<dev_t> number = CharDeviceNumber(real);
    for (const std::string& name : ConsoleNames(roots_)) {
        const std::string console = roots_.dev + "/" + name;
        if (Canonical(console) == real)
            return true;
        if (number && CharDeviceNumber(console) == number)
            return true;
    }
    return false;
}

bool DeviceMap::IsTaken(unsigned n) const
{
    // A number counts as taken when either a written entry or an automatic loopback place holds
    // it.
    return entries_.count(n) != 0 || automatic_.count(n) != 0;
}

std::optional<unsigned> DeviceMap::LowestFree() const
{
    for (unsigned n = kFirstPort; n <= kLastPort; ++n) {
        if (!IsTaken(n))
            return n;
    }
    return std::nullopt;
}

std::optional<unsigned> DeviceMap::HighestFree() const
{
    // The loop stops after kFirstPort; since kFirstPort is 1, the unsigned decrement to 0 ends it.
    for (unsigned n = kLastPort; n >= kFirstPort; --n) {
        if (!IsTaken(n))
            return n;
    }
    return std::nullopt;
}

std::string DeviceMap::MissingPath(const std::string& portName) const
{
    // The folder never exists, so opening any path below it fails with ENOENT.
    std::string name = portName;
    // Slashes are replaced so that the name stays a single path component below the missing
    // folder: "a/b" becomes "a_b".
    std::replace(name.begin(), name.end(), '/', '_');
    return roots_.dev + "/ravelin-no-such-port/" + name;
}

namespace {

// The state behind the process-wide functions; every access to it goes through mutex. The watcher
// is built with its default device folder and is not replaced when the roots change.
struct ProcessMap
{
    std::mutex mutex;
    SystemRoots roots;
    DeviceMap map;
    DeviceWatcher watcher;
    bool loaded = false;

    // Caller holds the mutex. Looks at the system again only when device nodes changed.
    DeviceMap& Current()
    {
        // An invalid watcher cannot report changes, so every call refreshes while it is invalid;
        // Load and SetSystemRoots clear loaded to force one refresh.
        if (!loaded || !watcher.IsValid() || watcher.TakeChanges())
            map.Refresh();
        loaded = true;
        return map;
    }
};

ProcessMap& TheMap()
{
    // Built on first use; C++11 makes the initialisation of a function-local static thread-safe.
    static ProcessMap instance;
    return instance;
}

} // namespace

std::string DevicePathForPort(const std::string& portName)
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    return process.Current().DevicePath(portName);
}

void LoadPortEntries(const std::map<unsigned, std::string>& entries)
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    process.map.Load(entries);
    // The next call through Current refreshes, placing discovered devices and the plug around the
    // new entries.
    process.loaded = false;
}

std::map<unsigned, std::string> PortEntries()
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    // Returns a copy made while the lock is held.
    return process.Current().Entries();
}

std::vector<std::string> PortDevices()
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    const DeviceMap& map = process.Current();
    std::vector<std::string> devices;
    // Index n-1 holds COMn; unassigned numbers give empty strings.
    for (unsigned n = DeviceMap::kFirstPort; n <= DeviceMap::kLastPort; ++n)
        devices.push_back(map.DeviceFor(n));
    return devices;
}

std::vector<std::string> FoundDevices()
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    return process.Current().SystemDevices();
}

void SetSystemRoots(SystemRoots roots)
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    process.roots = roots;
    // The fresh map drops all entries and automatic places; clearing loaded makes the next use
    // refresh under the new roots.
    process.map = DeviceMap(std::move(roots));
    process.loaded = false;
}

SystemRoots CurrentSystemRoots()
{
    ProcessMap& process = TheMap();
    std::lock_guard<std::mutex> lock(process.mutex);
    // Copied out while the lock is held.
    return process.roots;
}

PortDirectory& ProcessPortDirectory()
{
    // The process-wide map and roots, as the functions above reach them.
    class ProcessDirectory final : public PortDirectory
    {
    public:
        std::string DevicePath(const std::string& portName) const override
        {
            // Each call goes through the locked functions, so the directory always reflects the
            // current process-wide map and roots.
            return DevicePathForPort(portName);
        }
        SystemRoots Roots() const override { return CurrentSystemRoots(); }
    };
    // One instance serves the whole process and is returned by reference.
    static ProcessDirectory directory;
    return directory;
}
