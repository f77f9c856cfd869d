/*
 * Turns the program's arguments into a CommandLine: options, at most one device and at most one
 * command file. Arguments are read left to right in one pass, and the first bad one ends parsing
 * with Action::Error and a one-line message. A later --baud or --settings replaces an earlier one.
 * UsageText holds the matching --help text.
 */
#include "app/CommandLine.h"

#include "serial/platform/NetworkAddress.h"
#include "settings/Settings.h"

#include <cctype>
#include <limits>

namespace {

// True for a name longer than ".tcf" whose last four characters match it in any case, so
// "Board.TCF" counts but ".tcf" alone does not.
bool EndsWithTcf(const std::string& text)
{
    constexpr char kSuffix[] = ".tcf";
    constexpr std::size_t kLength = sizeof(kSuffix) - 1;
    if (text.size() <= kLength)
        return false;
    for (std::size_t i = 0; i < kLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - kLength + i])) != kSuffix[i])
            return false;
    }
    return true;
}

// "COM7" for "com7"; empty unless the text names COM1 to COM20.
std::string ComName(const std::string& text)
{
    // "COM" plus one or two digits is four or five characters, so any other length fails at once.
    if (text.size() < 4 || text.size() > 5)
        return {};
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != SettingsKey::kPortPrefix[i])
            return {};
    }
    unsigned number = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return {};
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // A leading zero is refused, so "COM05" and "COM0" give empty, as does any number above
    // kMaxPortNumber.
    if (text[3] == '0' || number < 1 || number > kMaxPortNumber)
        return {};
    // The prefix comes from the settings key and the digits as typed, so "com7" gives "COM7".
    return SettingsKey::kPortPrefix + text.substr(3);
}

// A baud rate of 1 to INT32_MAX in decimal digits; 0 for anything else.
uint32_t BaudRate(const std::string& text)
{
    // Ten digits at most keep the uint64_t sum from overflowing: 9999999999 still fits.
    if (text.empty() || text.size() > 10)
        return 0;
    uint64_t rate = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        rate = rate * 10 + static_cast<uint64_t>(c - '0');
    }
    // "2147483648" is one past INT32_MAX and gives 0, the same as the parser's "no rate".
    return rate <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
        ? static_cast<uint32_t>(rate)
        : 0;
}

CommandLine Refuse(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is not an option. After "--", every argument is treated as a device or a
        // file, even one starting with a dash.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const bool takesValue = name == "--baud" || name == "--settings";
            // The flag options refuse an "=value". --help always wins: a later --version does not
            // replace it, while a later --help replaces --version.
            if (name == "--help" || name == "--version" || name == "--console") {
                if (equals != std::string::npos)
                    return Refuse("option '" + name + "' takes no value");
                if (name == "--help")
                    line.action = CommandLine::Action::Help;
                else if (name == "--version" && line.action != CommandLine::Action::Help)
                    line.action = CommandLine::Action::Version;
                else if (name == "--console")
                    line.start.console = true;
                continue;
            }
            if (!takesValue)
                return Refuse("unknown option '" + name + "'");
            std::string value;
            // Without "=", the next argument is taken as the value even if it starts with "-".
            // "--baud=" gives an empty value, which BaudRate turns into 0 and refuses.
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return Refuse("option '" + name + "' needs a value");
            if (name == "--baud") {
                line.start.baudRate = BaudRate(value);
                if (line.start.baudRate == 0)
                    return Refuse("'" + value + "' is not a baud rate (a whole number from 1)");
            } else {
                if (value.empty())
                    return Refuse("option '--settings' needs a file name");
                line.settingsFile = value;
            }
            continue;
        }
        // The ".tcf" test comes before the device tests, so "/dev/x.tcf" is taken as a command
        // file.
        if (EndsWithTcf(argument)) {
            if (!line.start.commandFile.empty())
                return Refuse("more than one command file: '" + line.start.commandFile + "' and '"
                    + argument + "'");
            line.start.commandFile = argument;
            continue;
        }
        std::string device = ComName(argument);
        if (device.empty() && IsNetworkPath(argument)) {
            if (!ParseNetworkAddress(argument))
                return Refuse("'" + argument
                    + "' is not a network address (rfc2217://HOST:PORT"
                      " or tcp://HOST:PORT)");
            device = argument;
        }
        // Any other text holding "/" but not "://" is taken as a device path, such as
        // "/dev/ttyUSB0". A scheme IsNetworkPath did not accept is refused.
        if (device.empty() && argument.find('/') != std::string::npos
            && argument.find("://") == std::string::npos)
            device = argument;
        if (device.empty())
            return Refuse("'" + argument
                + "' is neither a port (COM1 to COM20, a device path, "
                  "rfc2217://HOST:PORT, tcp://HOST:PORT) nor a command "
                  "file (.tcf)");
        // A second device is refused, even one that names the same port.
        if (!line.start.device.empty())
            return Refuse(
                "more than one device: '" + line.start.device + "' and '" + argument + "'");
        line.start.device = device;
    }
    return line;
}

std::string UsageText()
{
    return "Usage: ravelin [OPTIONS] [DEVICE] [FILE.tcf]\n"
           "A serial-port terminal with stored commands.\n"
           "\n"
           "DEVICE is a port name (COM1 to COM20), a device path (/dev/ttyUSB0) or a port on\n"
           "another machine (rfc2217://HOST:PORT, tcp://HOST:PORT); it is opened for this run\n"
           "and not stored. FILE.tcf is a command file to load.\n"
           "\n"
           "Options:\n"
           "  --baud N         open the port at N baud\n"
           "  --console        start with the console view\n"
           "  --settings FILE  keep the settings in FILE (one file per board or profile)\n"
           "  --help           print this help and exit\n"
           "  --version        print the version and exit\n";
}
