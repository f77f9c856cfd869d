#pragma once

#include "commands/Command.h"

#include <string>
#include <string_view>

// A command with a name, data in the hex form and a repeat count, as tests need them.
inline Command MakeCommand(const std::string& name, std::string_view hex, uint32_t repeat = 0)
{
    Command command;
    command.SetName(name);
    command.count = ParseHexData(hex, command.tokens.data(), kMaxCommandTokens);
    command.repeat = repeat;
    return command;
}
