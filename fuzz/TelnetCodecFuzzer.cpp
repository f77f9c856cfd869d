// The Telnet decoder against arbitrary input: it never holds more than its bound, and any data
// escaped by the encoder and cut into arbitrary chunks decodes to the same data with no events.
#include "fuzz/ScratchFiles.h"
#include "serial/platform/TelnetCodec.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds the stream in chunks whose sizes the input chooses.
Bytes Decode(const Bytes& stream, FuzzedDataProvider& sizes, telnet::Decoder& decoder,
    std::vector<telnet::Event>& events)
{
    Bytes data;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t length
            = std::min(stream.size() - at, sizes.ConsumeIntegralInRange<size_t>(1, 64));
        decoder.Feed(stream.data() + at, length, data, events);
        FUZZ_CHECK(decoder.HeldBytes() <= telnet::kSubnegotiationLimit);
        at += length;
    }
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    FuzzedDataProvider provider(input, size);
    const Bytes data
        = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange<size_t>(0, size));
    const Bytes splits = provider.ConsumeRemainingBytes<uint8_t>();

    // Any stream: bounded state, and no more data out than bytes in.
    {
        FuzzedDataProvider sizes(splits.data(), splits.size());
        telnet::Decoder decoder;
        std::vector<telnet::Event> events;
        const Bytes out = Decode(data, sizes, decoder, events);
        FUZZ_CHECK(out.size() <= data.size());
        for (const telnet::Event& event : events)
            FUZZ_CHECK(event.payload.size() <= telnet::kSubnegotiationLimit);
    }

    // Escaped data: the same bytes back, whatever the split.
    Bytes escaped;
    telnet::AppendEscaped(data.data(), data.size(), escaped);
    FuzzedDataProvider sizes(splits.data(), splits.size());
    telnet::Decoder decoder;
    std::vector<telnet::Event> events;
    FUZZ_CHECK(Decode(escaped, sizes, decoder, events) == data);
    FUZZ_CHECK(events.empty());
    FUZZ_CHECK(decoder.HeldBytes() == 0);
    return 0;
}
