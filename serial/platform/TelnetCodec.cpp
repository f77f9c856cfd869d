/*
 * Decoder::Feed runs a byte-by-byte state machine over each chunk. state_, verb_, option_ and the
 * payload_ buffer survive between calls, so a command or subnegotiation split across two reads
 * completes in the next Feed. Data bytes go straight into the caller's vector, and events carry
 * offsets relative to where that vector stood when the Feed began. The Append functions build the
 * outgoing stream, doubling each 0xFF in data and payloads.
 */
#include "serial/platform/TelnetCodec.h"

#include <algorithm>

namespace telnet {

void Decoder::Feed(
    const uint8_t* chunk, size_t length, std::vector<uint8_t>& data, std::vector<Event>& events)
{
    // Offsets count only the data appended by this Feed, even when data already held bytes.
    dataStart_ = data.size();
    const uint8_t* const end = chunk + length;
    const uint8_t* p = chunk;
    while (p != end) {
        switch (state_) {
        case State::Data: {
            // Plain data runs are copied in one piece: the common case of a data flood.
            const uint8_t* iac = std::find(p, end, kIac);
            data.insert(data.end(), p, iac);
            p = iac;
            if (p != end) {
                state_ = State::Iac;
                ++p;
            }
            continue;
        }
        case State::Iac:
            if (*p == kIac) {
                data.push_back(kIac);
                state_ = State::Data;
            } else if (*p >= kWill) {
                verb_ = *p;
                state_ = State::Verb;
            } else if (*p == kSb) {
                state_ = State::SbOption;
            } else {
                // Any other command byte, such as NOP or GA, is dropped with its IAC.
                state_ = State::Data;
            }
            break;
        case State::Verb: {
            Event event;
            event.kind = Event::Kind::Command;
            event.verb = verb_;
            event.option = *p;
            // Example: "ab" IAC DO 1 "c" gives a Command event with dataOffset 2.
            event.dataOffset = data.size() - dataStart_;
            events.push_back(std::move(event));
            state_ = State::Data;
            break;
        }
        case State::SbOption:
            option_ = *p;
            // Each subnegotiation starts with an empty payload and the overlong flag cleared.
            held_ = 0;
            overlong_ = false;
            state_ = State::SbData;
            break;
        case State::SbData:
            if (*p == kIac)
                state_ = State::SbIac;
            else
                Keep(*p);
            break;
        case State::SbIac:
            if (*p == kIac) {
                Keep(kIac);
                state_ = State::SbData;
                break;
            }
            if (*p == kSe) {
                // A subnegotiation that outgrew the limit ends without any event.
                if (!overlong_) {
                    Event event;
                    event.kind = Event::Kind::Subnegotiation;
                    event.option = option_;
                    event.payload.assign(payload_.begin(), payload_.begin() + held_);
                    event.dataOffset = data.size() - dataStart_;
                    events.push_back(std::move(event));
                }
                held_ = 0;
                state_ = State::Data;
                break;
            }
            // Any other command aborts the subnegotiation and is taken as it comes, so that a
            // peer that never ends one cannot hide its commands.
            held_ = 0;
            state_ = State::Iac;
            // The byte is not consumed: it is looked at again in the Iac state, so IAC WILL 44
            // inside an unfinished SB still becomes a Command event.
            continue;
        }
        ++p;
    }
}

void Decoder::Keep(uint8_t byte)
{
    // Past 32 bytes the rest is not stored, and the flag drops the whole subnegotiation at SE.
    if (held_ < payload_.size())
        payload_[held_++] = byte;
    else
        overlong_ = true;
}

void AppendEscaped(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out)
{
    const uint8_t* const end = bytes + length;
    while (bytes != end) {
        // Example: 01 FF 02 is written as 01 FF FF 02.
        const uint8_t* iac = std::find(bytes, end, kIac);
        out.insert(out.end(), bytes, iac);
        if (iac == end)
            break;
        out.push_back(kIac);
        out.push_back(kIac);
        bytes = iac + 1;
    }
}

void AppendCommand(uint8_t verb, uint8_t option, std::vector<uint8_t>& out)
{
    out.insert(out.end(), {kIac, verb, option});
}

void AppendSubnegotiation(
    uint8_t option, const uint8_t* payload, size_t length, std::vector<uint8_t>& out)
{
    out.insert(out.end(), {kIac, kSb, option});
    AppendEscaped(payload, length, out);
    out.insert(out.end(), {kIac, kSe});
}

} // namespace telnet
