/*
 * Implements the command list's storage and the helpers that build a command's sent data and its
 * list box line. Commands are held by shared pointers, so Share hands out a reference that
 * outlives Remove or Clear, and Replace assigns through the same pointer, so a holder sees the
 * edit. SentTokens copies the data and appends checksum bytes. ComputeListShowsText picks one form
 * for the whole list, which CommandLineText then uses for each line.
 */
#include "commands/Command.h"

#include <algorithm>

namespace {

// How many tokens of a command its list line shows in the hex form.
constexpr int kListLineHexTokens = 6;

// The sign is tested before the cast, so only non-negative values reach the size comparison.
bool IsValidIndex(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

} // namespace

void Command::SetName(std::string_view text)
{
    name = text.substr(0, kMaxCommandNameLength);
}

std::shared_ptr<const Command> CommandList::Share(int index) const
{
    if (!IsValidIndex(index, commands_.size()))
        return nullptr;
    return commands_[static_cast<size_t>(index)];
}

Command& CommandList::Append(const Command& command)
{
    commands_.push_back(std::make_shared<Command>(command));
    return *commands_.back();
}

void CommandList::Replace(int index, const Command& command)
{
    if (IsValidIndex(index, commands_.size()))
        *commands_[static_cast<size_t>(index)] = command;
}

void CommandList::Remove(int index)
{
    if (IsValidIndex(index, commands_.size()))
        commands_.erase(commands_.begin() + index);
}

std::vector<CommandToken> SentTokens(const Command& command)
{
    // A negative count gives no tokens, not an iterator before begin.
    std::vector<CommandToken> tokens(
        command.tokens.begin(), command.tokens.begin() + std::max(command.count, 0));
    if (command.checksum == ChecksumKind::None)
        return tokens;
    std::vector<uint8_t> bytes;
    // Only byte tokens feed the checksum: for 41 . P5 42 it covers just 0x41 and 0x42, since block
    // marks and pauses lie above kLargestByteToken.
    for (const CommandToken token : tokens) {
        if (token <= kLargestByteToken)
            bytes.push_back(static_cast<uint8_t>(token));
    }
    for (const uint8_t byte : ComputeChecksum(command.checksum, bytes.data(), bytes.size()))
        tokens.push_back(byte);
    return tokens;
}

bool ComputeListShowsText(const CommandList& commands, bool hexMode)
{
    if (hexMode)
        return false;
    for (int i = 0; i < commands.Count(); ++i) {
        if (!commands.At(i).IsTextData())
            return false;
    }
    return true;
}

std::string CommandLineText(const Command& command, int index, bool listShowsText,
    bool showCommandNumbers, bool showCommandData)
{
    std::string line;
    // The index is made unsigned before adding 1, so index 0 gives "1. " and even the largest int
    // cannot overflow.
    if (showCommandNumbers)
        line = std::to_string(static_cast<uint32_t>(index) + 1) + ". ";
    line += command.name;
    // An empty name always shows its data, so the line never holds only the number.
    if (command.name.empty() || showCommandData) {
        std::string data;
        if (listShowsText)
            FormatTextData(command.tokens.data(), command.count, data);
        else
            FormatHexDataShort(command.tokens.data(), command.count, kListLineHexTokens, data);
        line += " (" + data + ")";
    }
    // Marks for what a send adds to the data: its checksum, and a wait for a reply.
    if (command.checksum != ChecksumKind::None)
        line += " [+" + std::string(ChecksumName(command.checksum)) + "]";
    if (command.wait)
        line += " [wait]";
    return line;
}
