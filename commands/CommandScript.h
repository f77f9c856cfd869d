#pragma once

#include "commands/BytePattern.h"
#include "commands/Checksum.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What makes a command list a script: a command that waits for a reply after it is sent, and
// the answers the terminal gives by itself to what it receives. A command file keeps them, and
// a command's checksum, in comment lines of their own (";@WAIT=", ";@ANSWER=", ";@CHECKSUM="),
// so that a reader that does not know them still reads the rest of the file.

enum class TimeoutAction {
    Stop, // the run of commands ends
    GoOn, // the run goes on with the next command
};

// After its command is sent, the send waits until the data received since the command's first
// byte left holds pattern, or timeoutMs pass.
struct ReplyWait
{
    ByteString pattern;
    uint32_t timeoutMs = 1000;
    TimeoutAction onTimeout = TimeoutAction::Stop;

    bool operator==(const ReplyWait& other) const
    {
        return pattern == other.pattern && timeoutMs == other.timeoutMs
            && onTimeout == other.onTimeout;
    }
};

// When received data holds pattern, send the command named commandName (the first of that
// name), or, when commandName is empty, the bytes of reply.
struct AnswerRule
{
    bool enabled = true;
    ByteString pattern;
    std::string commandName;
    ByteString reply;

    bool operator==(const AnswerRule& other) const
    {
        return enabled == other.enabled && pattern == other.pattern
            && commandName == other.commandName && reply == other.reply;
    }
};

// The values of the three lines, after their key: "<kind>"; "<timeout ms>,STOP|GO,<pattern>";
// "ON|OFF,<pattern>,CMD:<name>|<bytes>", patterns and bytes in their stored form
// (StoreByteString). Reading is without regard to case for the words; a value that does not
// read gives none, and the loader then leaves the line as the comment it is.
std::string FormatWaitValue(const ReplyWait& wait);
std::optional<ReplyWait> ReadWaitValue(std::string_view value);
std::string FormatAnswerValue(const AnswerRule& rule);
std::optional<AnswerRule> ReadAnswerValue(std::string_view value);
std::optional<ChecksumKind> ReadChecksumValue(std::string_view value);
