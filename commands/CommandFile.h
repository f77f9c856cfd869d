#pragma once

#include "commands/Command.h"
#include "commands/MessageSink.h"

#include <cstdint>
#include <string>
#include <vector>

// A command file (".tcf") stores one working set: line settings, the two transmit delays, the
// common terminator and the command list. These functions read and write it for the command
// document (CommandDocument.h), which owns the CommandSet and reaches the port through the
// first small interface below; a loader's message goes out through the second.

// The port operations a command file uses, with the port's own numbering and failure values
// (getters give -1 when no port is open; setters give an error code, 0 for success).
class CommandFilePort
{
public:
    virtual ~CommandFilePort() = default;
    virtual uint32_t SetLineParameters(
        uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits)
        = 0;
    virtual uint32_t SetHandshaking(int32_t mode) = 0;
    virtual int32_t GetBaudRate() = 0;
    virtual int32_t GetDataBits() = 0;
    virtual int32_t GetParity() = 0;
    virtual int32_t GetStopBits() = 0;
    virtual int32_t GetHandshaking() = 0;
};

// The suggested log file name and the command file path of a new working set.
constexpr const char kDefaultLogFileName[] = "test.log";
constexpr const char kNewCommandFilePath[] = "noname.tcf";

// The working set the command document keeps and a command file holds.
struct CommandSet
{
    CommandList commands;
    // Appended to everything sent; only its data is used.
    Command terminator;
    // Milliseconds slept after each byte sent, and at each block mark and after a sequence.
    uint32_t charDelay = 0;
    uint32_t blockDelay = 0;
    // What the terminal answers by itself to what it receives.
    std::vector<AnswerRule> answers;
    // List lines show command data in the text form (see ComputeListShowsText).
    bool listShowsText = false;
    // The name the Save Data File command suggests.
    std::string logFileName = kDefaultLogFileName;
    // The current command file.
    std::string filePath = kNewCommandFilePath;
};

// Reads the command file at path into set, line by line, and applies its line settings and
// handshaking to the port. Returns false, changing nothing, when the file cannot be opened.
// Otherwise the commands and the terminator are replaced by the file's, a line with an error
// is reported through messages and ends the reading (what was read stays), listShowsText is
// recomputed for hexMode, the port gets the line settings (errors ignored: with no port open
// they are lost), handshakingMode is read back from the port, and the result is true (filePath
// becomes path) or false after an error. The caller then rebuilds the list box, shows the baud
// rate, sets the title, selects the first line and refreshes the handshake controls and
// modem lines.
bool LoadCommandFile(const std::string& path, bool hexMode, CommandSet& set,
    int32_t& handshakingMode, CommandFilePort& port, MessageSink& messages);

// What a command file for a working set holds, in two parts.
struct CommandFileText
{
    // The port's line settings as it reports them; empty when it reports none (no port open).
    std::string lineSettings;
    // The delays, the terminator and the commands.
    std::string body;
};

// The text that SaveCommandFile writes for set, "CMT=" lines only when textAllowed.
CommandFileText FormatCommandFile(const CommandSet& set, bool textAllowed, CommandFilePort& port);

// Whether the working set has changed since saved was taken (at a load or a save; both in the
// same form): its commands, terminator or delays, or the port's line settings. Line settings
// that the port does not report now (its device has gone) count as unchanged, since the user
// changed nothing.
bool HasUnsavedChanges(const CommandFileText& saved, const CommandFileText& now);

// Writes set to path, replacing the file: the port's line settings (those it reports), the
// delays, the terminator and the commands, "CMT=" lines for text data only when textAllowed.
// Returns true and makes path the filePath; false when the file cannot be created or written.
bool SaveCommandFile(
    const std::string& path, bool textAllowed, CommandSet& set, CommandFilePort& port);

// The new-file reset: delays 0, no commands, empty terminator, "test.log", list lines in the
// hex form, path "noname.tcf". The port is not touched; the caller rebuilds the list box and
// sets the title.
void ResetCommandFile(CommandSet& set);
