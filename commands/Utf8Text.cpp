#include "commands/Utf8Text.h"

#include <cstdint>

namespace {

constexpr char kInvalidByte = '.';

// How long the sequence a lead byte starts is, and the range its second byte must lie in (the
// narrower ranges keep out overlong forms, surrogates and code points past U+10FFFF); 0 for a
// byte that starts none.
struct Lead
{
    std::size_t length;
    uint8_t secondLow;
    uint8_t secondHigh;
};

Lead LeadOf(uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Whether the byte at index (from 1) of a sequence with this lead may follow the ones before.
bool Follows(const Lead& lead, std::size_t index, uint8_t byte)
{
    if (index == 1)
        return byte >= lead.secondLow && byte <= lead.secondHigh;
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

void Utf8Text::Decode(const char* bytes, std::size_t length, std::string& out)
{
    // The held-back bytes go first, as if they had come with this read.
    std::string joined;
    if (pendingLength_ > 0) {
        joined.assign(pending_, pendingLength_);
        joined.append(bytes, length);
        bytes = joined.data();
        length = joined.size();
        pendingLength_ = 0;
    }
    std::size_t i = 0;
    while (i < length) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            if (byte != 0)
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const Lead lead = LeadOf(byte);
        if (lead.length == 0) {
            out += kInvalidByte;
            ++i;
            continue;
        }
        std::size_t have = 1;
        while (have < lead.length && i + have < length
            && Follows(lead, have, static_cast<uint8_t>(bytes[i + have])))
            ++have;
        if (have == lead.length) {
            out.append(bytes + i, have);
        } else if (i + have == length) {
            // A well-begun sequence at the end of the read: its rest comes with the next one.
            for (std::size_t k = 0; k < have; ++k)
                pending_[k] = bytes[i + k];
            pendingLength_ = have;
        } else {
            // Broken off by a byte that cannot follow: the bytes so far are shown as invalid,
            // and that byte is looked at afresh.
            out.append(have, kInvalidByte);
        }
        i += have;
    }
}
