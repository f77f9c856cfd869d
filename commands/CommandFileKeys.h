#pragma once

#include <string_view>

// The keys of a command file line, with their equals sign. They are matched in the first
// column without regard to case and written in capitals.
namespace CommandFileKeys {
constexpr std::string_view kBaud = "BAUD=";
constexpr std::string_view kDataBits = "DATABITS=";
constexpr std::string_view kParity = "PARITY=";
constexpr std::string_view kStopBits = "STOPBITS=";
constexpr std::string_view kHandshaking = "HANDSHAKING=";
constexpr std::string_view kDelay = "DELAY=";
constexpr std::string_view kBlockDelay = "DELAYB=";
constexpr std::string_view kTerminator = "CMDTERM=";
constexpr std::string_view kHexCommand = "CMD=";
constexpr std::string_view kTextCommand = "CMT=";
constexpr std::string_view kRepeat = "REPEAT=";
// Comment lines that a reader knowing them reads, and any other reader skips as comments.
// Other lines beginning so stay comments.
constexpr std::string_view kScriptLinePrefix = ";@";
constexpr std::string_view kChecksum = ";@CHECKSUM=";
constexpr std::string_view kWait = ";@WAIT=";
constexpr std::string_view kAnswer = ";@ANSWER=";
} // namespace CommandFileKeys
