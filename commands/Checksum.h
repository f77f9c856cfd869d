#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A check value that a command appends to its data bytes before the common terminator, for
// devices that verify what they receive (Modbus RTU, many RS-485 protocols). Pure functions.
enum class ChecksumKind {
    None,
    // CRC-16, polynomial 0x8005 reflected, init 0xFFFF; low byte first on the wire.
    Modbus,
    // CRC-16/CCITT-FALSE: polynomial 0x1021, init 0xFFFF, not reflected; high byte first.
    Ccitt,
    // CRC-8 with polynomial 0x07, init 0x00, not reflected, no final XOR.
    Crc8,
    // The sum of the bytes, modulo 256.
    Sum8,
    // The two's complement of the sum modulo 256 (the bytes and it add up to 0).
    Lrc,
    // The bytes XORed together.
    Xor8,
};

// The check bytes of data for kind, in the order they go on the wire; none for None.
std::vector<uint8_t> ComputeChecksum(ChecksumKind kind, const uint8_t* data, size_t size);

// The name a command file stores ("MODBUS", "CCITT", "CRC8", "SUM8", "LRC", "XOR"; "" for None),
// and the kind a name gives, without regard to case (none for an unknown name).
std::string_view ChecksumName(ChecksumKind kind);
std::optional<ChecksumKind> ChecksumFromName(std::string_view name);

// What the Edit Command dialog offers and the command list marks, for kind.
std::string_view ChecksumLabel(ChecksumKind kind);

// Every kind, None first, in the dialog's order.
constexpr ChecksumKind kChecksumKinds[]
    = {ChecksumKind::None, ChecksumKind::Modbus, ChecksumKind::Ccitt, ChecksumKind::Crc8,
        ChecksumKind::Sum8, ChecksumKind::Lrc, ChecksumKind::Xor8};
