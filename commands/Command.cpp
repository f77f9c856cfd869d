#include "commands/Command.h"

namespace {

// How many tokens of a command its list line shows in the hex form.
constexpr int kListLineHexTokens = 6;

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
    if (showCommandNumbers)
        line = std::to_string(static_cast<uint32_t>(index) + 1) + ". ";
    line += command.name;
    if (!command.name.empty() && !showCommandData)
        return line;
    std::string data;
    if (listShowsText)
        FormatTextData(command.tokens.data(), command.count, data);
    else
        FormatHexDataShort(command.tokens.data(), command.count, kListLineHexTokens, data);
    return line + " (" + data + ")";
}
