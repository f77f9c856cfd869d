/*
 * Computes the check bytes a command appends for each kind, and maps each kind to its stored name
 * and its dialog label through one table. ComputeChecksum uses a reflected CRC-16 for Modbus, one
 * MSB-first CRC template for both CCITT and CRC-8, and plain byte sums or XOR for the rest. It
 * returns multi-byte results in the byte order each protocol sends them.
 */
#include "commands/Checksum.h"

#include "commands/AsciiCase.h"

namespace {

struct KindText
{
    ChecksumKind kind;
    std::string_view name;
    std::string_view label;
};

constexpr KindText kTexts[] = {
    {ChecksumKind::None, "", "None"},
    {ChecksumKind::Modbus, "MODBUS", "Modbus CRC-16"},
    {ChecksumKind::Ccitt, "CCITT", "CRC-16/CCITT-FALSE"},
    {ChecksumKind::Crc8, "CRC8", "CRC-8 (poly 07)"},
    {ChecksumKind::Sum8, "SUM8", "8-bit sum"},
    {ChecksumKind::Lrc, "LRC", "LRC"},
    {ChecksumKind::Xor8, "XOR", "XOR"},
};

// Shifting right and XORing with 0xA001 applies the polynomial 0x8005 with its bit order reversed,
// starting from 0xFFFF.
uint16_t ModbusCrc(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// A CRC that takes each byte's most significant bit first (not reflected), of the width of T.
template <typename T> T MsbFirstCrc(const uint8_t* data, size_t size, T polynomial, T initial)
{
    // kByteShift moves each data byte into the top byte of T: 8 for a 16-bit CRC, 0 for an 8-bit
    // one, so one body serves both widths.
    constexpr int kByteShift = 8 * static_cast<int>(sizeof(T)) - 8;
    constexpr T kTopBit = static_cast<T>(1u << (8 * sizeof(T) - 1));
    T crc = initial;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<T>(data[i] << kByteShift);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & kTopBit) ? static_cast<T>((crc << 1) ^ polynomial)
                                  : static_cast<T>(crc << 1);
    }
    return crc;
}

uint8_t Sum8(const uint8_t* data, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

} // namespace

std::vector<uint8_t> ComputeChecksum(ChecksumKind kind, const uint8_t* data, size_t size)
{
    switch (kind) {
    case ChecksumKind::None:
        return {};
    case ChecksumKind::Modbus: {
        const uint16_t crc = ModbusCrc(data, size);
        // Modbus sends the low byte first, so a CRC of 0x1234 goes out as 34 12.
        return {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
    }
    case ChecksumKind::Ccitt: {
        const auto crc = MsbFirstCrc<uint16_t>(data, size, 0x1021, 0xFFFF);
        // CCITT goes out high byte first, the opposite of Modbus.
        return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
    }
    case ChecksumKind::Crc8:
        return {MsbFirstCrc<uint8_t>(data, size, 0x07, 0)};
    case ChecksumKind::Sum8:
        return {Sum8(data, size)};
    case ChecksumKind::Lrc:
        // Negating the sum makes the data and the LRC add up to zero modulo 256; bytes that sum to
        // 0x05 give 0xFB.
        return {static_cast<uint8_t>(0u - Sum8(data, size))};
    case ChecksumKind::Xor8: {
        uint8_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value ^= data[i];
        return {value};
    }
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::string_view ChecksumName(ChecksumKind kind)
{
    for (const KindText& text : kTexts) {
        if (text.kind == kind)
            return text.name;
    }
    return {};
}

std::optional<ChecksumKind> ChecksumFromName(std::string_view name)
{
    for (const KindText& text : kTexts) {
        // The None entry is skipped, so an empty name never selects a kind and gives none instead.
        if (!text.name.empty() && EqualsIgnoringCase(text.name, name))
            return text.kind;
    }
    return std::nullopt;
}

std::string_view ChecksumLabel(ChecksumKind kind)
{
    for (const KindText& text : kTexts) {
        if (text.kind == kind)
            return text.label;
    }
    return {};
}
