#include "settings/Settings.h"

#include "settings/IniFile.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace SettingsKey;

// The numbers the settings file stores for the console's Backspace code: the byte it sends.
constexpr int32_t kConsoleBackspaceBs = 0x08;
constexpr int32_t kConsoleBackspaceDel = 0x7F;

int32_t BackspaceByte(BackspaceCode code)
{
    return code == BackspaceCode::Del ? kConsoleBackspaceDel : kConsoleBackspaceBs;
}

bool IsPortName(const std::string& name)
{
    return !name.empty() && (name[0] == 'C' || name[0] == '/');
}

// The COM number of a "COMn" key (any case), or 0 when the key names no port of the map.
unsigned PortNumberOf(std::string_view key)
{
    const std::size_t prefix = sizeof(kPortPrefix) - 1;
    if (key.size() <= prefix || key.size() > prefix + 3)
        return 0;
    unsigned number = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (i < prefix) {
            if (std::toupper(c) != kPortPrefix[i])
                return 0;
        } else if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    return number <= kMaxPortNumber ? number : 0;
}

// The dialog folders and their keys in section "Options".
template <class Folders> auto FolderKeys(Folders& folders)
{
    return std::array<std::pair<const char*, decltype(&folders.commands)>, 4> {{
        {kFolderCommands, &folders.commands},
        {kFolderData, &folders.data},
        {kFolderUploads, &folders.uploads},
        {kFolderDevices, &folders.devices},
    }};
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

} // namespace

bool LoadSettings(
    const std::string& path, StoredSettings& stored, TerminalOptions& options, int* error)
{
    const auto ini = IniFile::Load(path);
    const TerminalOptions defaults;

    stored.port = ini.ReadString(kSection, kPort, std::string());
    if (!IsPortName(stored.port))
        stored.port = kDefaultPortName;

    stored.file = ini.ReadString(kSection, kFile, std::string());
    if (stored.file.size() > kMaxCommandFilePathLength)
        stored.file.clear();

    options.showRxTx = static_cast<uint8_t>(ini.ReadInt(kSection, kViewRxTx, defaults.showRxTx));
    options.showCommandData = ini.ReadInt(kSection, kViewCmdData, defaults.showCommandData);
    options.showCommandNumbers = ini.ReadInt(kSection, kViewCmdNum, defaults.showCommandNumbers);
    options.showTxData
        = static_cast<uint8_t>(ini.ReadInt(kSection, kViewTxData, defaults.showTxData));
    options.hexMode = static_cast<uint8_t>(ini.ReadInt(kSection, kViewHex, defaults.hexMode));

    const auto timeout = static_cast<uint32_t>(
        ini.ReadInt(kSection, kTxTimeout, static_cast<int32_t>(defaults.txTimeout)));
    options.txTimeout = timeout < kMinTxTimeoutMs ? kMinTxTimeoutMs : timeout;

    // The upload cannot work with a block size outside its range, so such a value is not kept.
    const auto blockSize = static_cast<uint32_t>(
        ini.ReadInt(kSection, kTxBlockSize, static_cast<int32_t>(defaults.txBlockSize)));
    options.txBlockSize = blockSize >= kMinTxBlockSize && blockSize <= kMaxTxBlockSize
        ? blockSize
        : defaults.txBlockSize;

    options.typeAsText = ini.ReadInt(kOptionsSection, kTypeAsText, defaults.typeAsText) != 0;
    options.reconnect = ini.ReadInt(kOptionsSection, kReconnect, defaults.reconnect) != 0;
    options.console = ini.ReadInt(kOptionsSection, kConsole, defaults.console) != 0;
    options.utf8Text = ini.ReadInt(kOptionsSection, kUtf8Text, defaults.utf8Text) != 0;
    const int32_t backspace
        = ini.ReadInt(kOptionsSection, kConsoleBackspace, BackspaceByte(defaults.consoleBackspace));
    if (backspace == kConsoleBackspaceBs || backspace == kConsoleBackspaceDel)
        options.consoleBackspace
            = backspace == kConsoleBackspaceDel ? BackspaceCode::Del : BackspaceCode::Bs;
    else
        options.consoleBackspace = defaults.consoleBackspace;

    options.log.on = ini.ReadInt(kOptionsSection, kLogToFile, defaults.log.on) != 0;
    options.log.append = ini.ReadInt(kOptionsSection, kLogAppend, defaults.log.append) != 0;
    options.log.responseTime
        = ini.ReadInt(kOptionsSection, kLogResponseTime, defaults.log.responseTime) != 0;
    options.log.file = ini.ReadString(kOptionsSection, kLogFile, std::string());
    if (!IsAbsolutePath(options.log.file))
        options.log.file.clear();

    WindowPlacement window;
    window.width = ini.ReadInt(kOptionsSection, kWindowWidth, 0);
    window.height = ini.ReadInt(kOptionsSection, kWindowHeight, 0);
    const auto inRange = [](int32_t extent) { return extent >= 1 && extent <= kMaxWindowExtent; };
    if (inRange(window.width) && inRange(window.height)) {
        window.x = ini.ReadInt(kOptionsSection, kWindowX, 0);
        window.y = ini.ReadInt(kOptionsSection, kWindowY, 0);
        window.maximized = ini.ReadInt(kOptionsSection, kWindowMaximized, 0) != 0;
        stored.window = window;
    } else {
        stored.window = WindowPlacement();
    }

    for (const auto& [key, folder] : FolderKeys(stored.folders)) {
        *folder = ini.ReadString(kOptionsSection, key, std::string());
        if (!IsAbsolutePath(*folder))
            folder->clear();
    }

    stored.ports.clear();
    for (auto& entry : ini.ReadSection(kPortsSection)) {
        const auto number = PortNumberOf(entry.first);
        if (number != 0 && !entry.second.empty())
            stored.ports.emplace(number, std::move(entry.second));
    }
    if (ini.ReadError() != 0 && error)
        *error = ini.ReadError();
    return ini.ReadError() == 0;
}

bool SaveSettings(const std::string& path, const StoredSettings& stored,
    const TerminalOptions& options, int* error)
{
    auto ini = IniFile::Load(path);
    // A text that cannot be stored on one line is written empty, so that no stale value
    // survives in its place.
    for (const auto& text :
        {std::make_pair(kPort, &stored.port), std::make_pair(kFile, &stored.file)}) {
        if (!ini.WriteString(kSection, text.first, *text.second))
            ini.WriteString(kSection, text.first, std::string());
    }
    ini.WriteInt(kSection, kViewRxTx, options.showRxTx);
    ini.WriteInt(kSection, kViewCmdData, options.showCommandData);
    ini.WriteInt(kSection, kViewCmdNum, options.showCommandNumbers);
    ini.WriteInt(kSection, kViewTxData, options.showTxData);
    ini.WriteInt(kSection, kViewHex, options.hexMode);
    ini.WriteInt(kSection, kTxTimeout, static_cast<int32_t>(options.txTimeout));
    ini.WriteInt(kSection, kTxBlockSize, static_cast<int32_t>(options.txBlockSize));
    ini.WriteInt(kOptionsSection, kTypeAsText, options.typeAsText);
    ini.WriteInt(kOptionsSection, kReconnect, options.reconnect);
    ini.WriteInt(kOptionsSection, kConsole, options.console);
    ini.WriteInt(kOptionsSection, kConsoleBackspace, BackspaceByte(options.consoleBackspace));
    ini.WriteInt(kOptionsSection, kUtf8Text, options.utf8Text);
    ini.WriteInt(kOptionsSection, kLogToFile, options.log.on);
    ini.WriteInt(kOptionsSection, kLogAppend, options.log.append);
    ini.WriteInt(kOptionsSection, kLogResponseTime, options.log.responseTime);
    // A file name that cannot be stored on one line is stored empty: the name made of the date.
    if (!ini.WriteString(kOptionsSection, kLogFile, options.log.file))
        ini.WriteString(kOptionsSection, kLogFile, std::string());
    if (stored.window.width > 0) {
        ini.WriteInt(kOptionsSection, kWindowX, stored.window.x);
        ini.WriteInt(kOptionsSection, kWindowY, stored.window.y);
        ini.WriteInt(kOptionsSection, kWindowWidth, stored.window.width);
        ini.WriteInt(kOptionsSection, kWindowHeight, stored.window.height);
        ini.WriteInt(kOptionsSection, kWindowMaximized, stored.window.maximized);
    }
    // A folder that cannot be stored on one line is not stored: the file keeps what it had.
    for (const auto& [key, folder] : FolderKeys(stored.folders)) {
        if (IsAbsolutePath(*folder))
            ini.WriteString(kOptionsSection, key, *folder);
    }

    // A device name that cannot be stored on one line leaves the map as the file had it. Keys
    // that name no port of the map (other numbers, other names) are someone else's: they stay.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& port : stored.ports)
        entries.emplace_back(kPortPrefix + std::to_string(port.first), port.second);
    ini.WriteSection(
        kPortsSection, entries, [](std::string_view key) { return PortNumberOf(key) != 0; });
    return ini.Save(error);
}
