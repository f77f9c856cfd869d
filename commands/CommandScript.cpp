/*
 * Turns ReplyWait and AnswerRule into the values of their command file lines and back, and reads a
 * checksum kind through ChecksumFromName. Each Read function splits the value into three fields
 * with SplitFields, checks every field, and gives nullopt if any fails, so a line it cannot read
 * stays a comment.
 */
#include "commands/CommandScript.h"

#include "commands/AsciiCase.h"

#include <vector>

namespace {

// Matched without regard to case when read; written as shown.
constexpr std::string_view kStop = "STOP";
constexpr std::string_view kGoOn = "GO";
constexpr std::string_view kOn = "ON";
constexpr std::string_view kOff = "OFF";
constexpr std::string_view kCommandPrefix = "CMD:";

// Splits value at its commas into at most count fields; the last takes the rest.
std::vector<std::string_view> SplitFields(std::string_view value, size_t count)
{
    std::vector<std::string_view> fields;
    // Splitting stops at count - 1 fields, so the last one keeps its commas: "500,GO,a,b" with
    // count 3 gives "500", "GO" and "a,b".
    while (fields.size() + 1 < count) {
        const size_t comma = value.find(',');
        if (comma == std::string_view::npos)
            break;
        fields.push_back(value.substr(0, comma));
        value.remove_prefix(comma + 1);
    }
    // With too few commas, fewer than count fields come back, and the callers reject that.
    fields.push_back(value);
    return fields;
}

std::optional<uint32_t> ReadMilliseconds(std::string_view text)
{
    // Ten digits at most always fit a uint64_t without overflow; no sign or space is accepted.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Values above 0x7FFFFFFF, such as 4000000000, give none.
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

} // namespace

std::string FormatWaitValue(const ReplyWait& wait)
{
    return std::to_string(wait.timeoutMs) + ","
        + std::string(wait.onTimeout == TimeoutAction::Stop ? kStop : kGoOn) + ","
        + StoreByteString(wait.pattern);
}

std::optional<ReplyWait> ReadWaitValue(std::string_view value)
{
    const std::vector<std::string_view> fields = SplitFields(value, 3);
    if (fields.size() != 3)
        return std::nullopt;
    const std::optional<uint32_t> timeout = ReadMilliseconds(fields[0]);
    const bool stop = EqualsIgnoringCase(fields[1], kStop);
    std::optional<ByteString> pattern = ReadStoredByteString(fields[2]);
    if (!timeout || (!stop && !EqualsIgnoringCase(fields[1], kGoOn)) || !pattern)
        return std::nullopt;
    return ReplyWait {
        std::move(*pattern), *timeout, stop ? TimeoutAction::Stop : TimeoutAction::GoOn};
}

std::string FormatAnswerValue(const AnswerRule& rule)
{
    std::string value
        = std::string(rule.enabled ? kOn : kOff) + "," + StoreByteString(rule.pattern) + ",";
    // A command name wins over the reply bytes: reply is not written when commandName is set.
    if (!rule.commandName.empty())
        return value + std::string(kCommandPrefix) + rule.commandName;
    return value + StoreByteString(rule.reply);
}

std::optional<AnswerRule> ReadAnswerValue(std::string_view value)
{
    const std::vector<std::string_view> fields = SplitFields(value, 3);
    if (fields.size() != 3)
        return std::nullopt;
    AnswerRule rule;
    rule.enabled = EqualsIgnoringCase(fields[0], kOn);
    std::optional<ByteString> pattern = ReadStoredByteString(fields[1]);
    if ((!rule.enabled && !EqualsIgnoringCase(fields[0], kOff)) || !pattern)
        return std::nullopt;
    rule.pattern = std::move(*pattern);
    const std::string_view action = fields[2];
    // An action shorter than the prefix compares only its own text, does not match, and is read as
    // bytes.
    if (EqualsIgnoringCase(action.substr(0, kCommandPrefix.size()), kCommandPrefix)) {
        // The name keeps its own case; only the prefix is matched without regard to it.
        rule.commandName = action.substr(kCommandPrefix.size());
        // No command file gives a command such a name: a comma would end it, a semicolon start a
        // comment, a line end end the line.
        if (rule.commandName.empty()
            || rule.commandName.find_first_of(",;\r\n") != std::string::npos)
            return std::nullopt;
        return rule;
    }
    std::optional<ByteString> reply = ReadStoredByteString(action);
    if (!reply)
        return std::nullopt;
    rule.reply = std::move(*reply);
    return rule;
}

std::optional<ChecksumKind> ReadChecksumValue(std::string_view value)
{
    return ChecksumFromName(value);
}
