#pragma once

#include "commands/Codec.h"
#include "commands/CommandScript.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most characters a command name keeps.
constexpr int kMaxCommandNameLength = 63;
// The most tokens one command (and the common terminator) holds.
constexpr int kMaxCommandTokens = 1024;
// The command list box shows lines for this many commands at most, and a command file holding
// this many commands is refused.
constexpr int kMaxCommandLines = 100;

// One named command of the command list: its data, and how often one send repeats it. A
// default-constructed command has an empty name, no data and repeat 0. The common terminator
// is a Command of which only the data is used.
struct Command
{
    std::string name;
    std::array<CommandToken, kMaxCommandTokens> tokens {};
    int32_t count = 0;
    // 0 sends once; 1 to 2147483647 sends that many times; read as signed, a value from
    // 2147483648 on is negative and sends nothing.
    uint32_t repeat = 0;
    // Appended to the data bytes when sent, before the common terminator.
    ChecksumKind checksum = ChecksumKind::None;
    // What a send waits for after the command, when it waits.
    std::optional<ReplyWait> wait;

    // Stores the first kMaxCommandNameLength characters of text as the name.
    void SetName(std::string_view text);
    bool IsTextData() const { return ::IsTextData(tokens.data(), count); }
};

// The tokens a send of command puts before the common terminator: its data, then the check
// bytes of its checksum over the data's bytes (block marks and pauses left out).
std::vector<CommandToken> SentTokens(const Command& command);

// The command document's ordered list of commands, owning them; positions count from 0 and equal
// the list box lines. Each command is held by a shared pointer: Replace changes it in place, so a
// sender that took Share() sends an edit from its next repetition on, and a command that is
// deleted or reloaded away stays valid for the sender until its run ends.
class CommandList
{
public:
    int Count() const { return static_cast<int>(commands_.size()); }
    bool IsEmpty() const { return commands_.empty(); }

    // index must lie in 0 to Count() - 1.
    const Command& At(int index) const { return *commands_[static_cast<size_t>(index)]; }

    // A reference that stays valid whatever happens to the list later; null for a bad index.
    std::shared_ptr<const Command> Share(int index) const;

    // Appends a copy of command and returns the stored one, which the caller may go on filling
    // until it is shared.
    Command& Append(const Command& command);

    // Bad indexes are ignored.
    void Replace(int index, const Command& command);
    void Remove(int index);
    void Clear() { commands_.clear(); }

private:
    std::vector<std::shared_ptr<Command>> commands_;
};

// True when hexMode is off and every command is text data: the list lines then show command
// data in the text form.
bool ComputeListShowsText(const CommandList& commands, bool hexMode);

// The text of the list box line of the command at position index: "<index + 1>. " with
// numbers on, the name, and, when data is shown or the name is empty, " (<data>)" with the
// text form or the hex form of at most six tokens; then " [+<checksum name>]" for a checksum
// and " [wait]" for a command that waits for a reply.
std::string CommandLineText(const Command& command, int index, bool listShowsText,
    bool showCommandNumbers, bool showCommandData);
