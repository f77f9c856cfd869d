/*
 * Tests ComputeChecksum for each kind, looking up a kind by name, and SentTokens, which appends a
 * command's check bytes after its tokens. Of adapts a std::string to the byte-pointer interface,
 * and each case compares the whole byte vector, including byte order.
 */
#include "commands/Checksum.h"
#include "commands/Command.h"
#include "tests/support/CommandBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Of(ChecksumKind kind, const std::string& data)
{
    // Reading through uint8_t keeps bytes above 0x7F unsigned.
    return ComputeChecksum(kind, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Each kind against the standard check value of "123456789", and against a real frame.
TEST(Checksum, KnownVectors)
{
    const std::string check = "123456789";
    // The explicit length of 6 keeps the zero bytes, which would otherwise end the literal early.
    const std::string modbusRead("\x01\x03\x00\x00\x00\x0A", 6);
    const struct
    {
        ChecksumKind kind;
        std::string data;
        std::vector<uint8_t> expected;
    } cases[] = {
        {ChecksumKind::Modbus, modbusRead, {0xC5, 0xCD}},
        {ChecksumKind::Modbus, check, {0x37, 0x4B}}, // 0x4B37, low byte first
        {ChecksumKind::Ccitt, check, {0x29, 0xB1}}, // 0x29B1, high byte first
        {ChecksumKind::Crc8, check, {0xF4}},
        {ChecksumKind::Sum8, check, {0xDD}},
        {ChecksumKind::Lrc, check, {0x23}},
        {ChecksumKind::Xor8, check, {0x31}},
        {ChecksumKind::Modbus, "", {0xFF, 0xFF}},
        {ChecksumKind::None, check, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Of(c.kind, c.data), c.expected) << ChecksumLabel(c.kind) << " of " << c.data;
}

TEST(Checksum, NamesReadBackWithoutRegardToCase)
{
    for (const ChecksumKind kind : kChecksumKinds) {
        if (kind == ChecksumKind::None)
            continue;
        std::string name(ChecksumName(kind));
        // Names are lowered first, so the lookup is shown to ignore case.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ChecksumFromName(name), kind) << name;
    }
    // Both an empty name and an unknown name give an empty optional.
    EXPECT_FALSE(ChecksumFromName(""));
    EXPECT_FALSE(ChecksumFromName("CRC32"));
}

// The check covers the data bytes only and goes after them: block marks and pauses neither
// count nor move.
TEST(Checksum, SentTokensAppendTheCheckToTheDataBytes)
{
    // The check covers only 01 03 00 00 00 0A, the same bytes as modbusRead, so the result is
    // again C5 CD, placed after the last data byte.
    Command command = MakeCommand("read", "01 03 . P10 00 00 00 0A");
    command.checksum = ChecksumKind::Modbus;
    std::string hex;
    const std::vector<CommandToken> tokens = SentTokens(command);
    FormatHexData(tokens.data(), static_cast<int>(tokens.size()), hex);
    EXPECT_EQ(hex, "01 03 . P10 00 00 00 0A C5 CD");

    command.checksum = ChecksumKind::None;
    // With no checksum, SentTokens gives exactly the command's count of tokens.
    EXPECT_EQ(SentTokens(command).size(), static_cast<size_t>(command.count));
}

} // namespace
