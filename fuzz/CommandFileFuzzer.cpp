// The command-file loader against arbitrary files, and the load-save-load property: what a
// file loads to, saved and loaded again, is the same working set (script lines included) on
// the same port settings.
#include "commands/CommandFile.h"
#include "fuzz/ScratchFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A port that takes every setting and reports it back, as an open port that accepts them.
class FakePort : public CommandFilePort
{
public:
    uint32_t SetLineParameters(
        uint32_t baudRate, uint8_t dataBits, uint8_t parity, uint8_t stopBits) override
    {
        baud_ = static_cast<int32_t>(baudRate);
        dataBits_ = dataBits;
        parity_ = parity;
        stopBits_ = stopBits;
        return 0;
    }
    uint32_t SetHandshaking(int32_t mode) override
    {
        handshaking_ = mode;
        return 0;
    }
    int32_t GetBaudRate() override { return baud_; }
    int32_t GetDataBits() override { return dataBits_; }
    int32_t GetParity() override { return parity_; }
    int32_t GetStopBits() override { return stopBits_; }
    int32_t GetHandshaking() override { return handshaking_; }

    auto Settings() const
    {
        return std::make_tuple(baud_, dataBits_, parity_, stopBits_, handshaking_);
    }

private:
    int32_t baud_ = 9600;
    int32_t dataBits_ = 8;
    int32_t parity_ = 0;
    int32_t stopBits_ = 0;
    int32_t handshaking_ = 0;
};

class CountingSink : public MessageSink
{
public:
    void ShowMessage(const std::string&) override { ++shown; }
    int shown = 0;
};

// A file line is read in pieces of this many characters, its line end included; a saved line
// that is longer comes back as two lines.
constexpr size_t kLinePieceLength = 1023;

bool LinesFitAPiece(const std::string& file)
{
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() + 1 > kLinePieceLength)
            return false;
    }
    return true;
}

// A command's meaning: a repeat count that reads as negative or 0 is not saved, and a carriage
// return in a name (a lone one in a file is data) is saved as a blank to keep the line whole.
std::string Describe(const Command& command)
{
    std::string name = command.name;
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::string text = name + "|" + std::to_string(command.count) + "|";
    text += std::to_string(static_cast<int32_t>(command.repeat) > 0 ? command.repeat : 0) + "|";
    for (int i = 0; i < command.count; ++i)
        text += std::to_string(command.tokens[static_cast<size_t>(i)]) + " ";
    text += "|" + std::string(ChecksumName(command.checksum));
    if (command.wait)
        text += "|" + FormatWaitValue(*command.wait);
    return text;
}

std::vector<std::string> Describe(const CommandSet& set)
{
    std::vector<std::string> lines = {Describe(set.terminator),
        std::to_string(set.charDelay) + " " + std::to_string(set.blockDelay),
        set.listShowsText ? "text" : "hex"};
    for (int i = 0; i < set.commands.Count(); ++i)
        lines.push_back(Describe(set.commands.At(i)));
    for (const AnswerRule& rule : set.answers)
        lines.push_back(FormatAnswerValue(rule));
    return lines;
}

const ScratchFiles& Files()
{
    static const ScratchFiles files;
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool hexMode = input.ConsumeBool();
    const bool textAllowed = input.ConsumeBool();
    const std::vector<uint8_t> file = input.ConsumeRemainingBytes<uint8_t>();
    const std::string original = Files().Path("original.tcf");
    const std::string saved = Files().Path("saved.tcf");
    ScratchFiles::Write(original, file.data(), file.size());

    FakePort port;
    CountingSink messages;
    CommandSet first;
    int32_t handshaking = 0;
    const bool firstLoaded = LoadCommandFile(original, hexMode, first, handshaking, port, messages);
    FUZZ_CHECK(messages.shown <= 1);
    FUZZ_CHECK(first.commands.Count() <= kMaxCommandLines);
    FUZZ_CHECK(handshaking == port.GetHandshaking());
    const auto settings = port.Settings();

    FUZZ_CHECK(SaveCommandFile(saved, textAllowed, first, port));
    const std::string savedText = ScratchFiles::Read(saved);
    if (!LinesFitAPiece(savedText))
        return 0;

    CommandSet second;
    CountingSink secondMessages;
    const bool secondLoaded
        = LoadCommandFile(saved, hexMode, second, handshaking, port, secondMessages);
    FUZZ_CHECK(Describe(second) == Describe(first));
    FUZZ_CHECK(port.Settings() == settings);
    // A file that loaded without an error saves to one that does too.
    FUZZ_CHECK(!firstLoaded || secondLoaded);

    // And saving again writes the same file.
    FUZZ_CHECK(SaveCommandFile(saved, textAllowed, second, port));
    FUZZ_CHECK(ScratchFiles::Read(saved) == savedText);
    return 0;
}
