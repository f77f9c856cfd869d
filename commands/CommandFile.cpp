#include "commands/CommandFile.h"

#include "commands/AsciiCase.h"
#include "commands/CommandFileKeys.h"

#include "settings/SafeFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

namespace Keys = CommandFileKeys;

// A line is read in pieces of at most this many characters; the rest is read as a line of
// its own.
constexpr size_t kLinePieceLength = 1023;

constexpr char kLineErrorFormat[] = "Error in TCF file line %u:\n";
constexpr char kDataError[] = "Error in TCF file!";
constexpr char kTooManyCommands[] = "Error in TCF file: too many commands!";
constexpr char kLineEnd[] = "\r\n";

// After a piece of kLinePieceLength characters: a line end (LF, or CR LF, whose CR may be the
// piece's last character) that follows at once is taken into the piece, so that a line of
// exactly that length does not leave its line end behind as an empty line of its own, which
// would put every later line number one off.
void TakeLineEnd(std::FILE* file, std::string& piece)
{
    const int c = std::getc(file);
    if (c == '\n') {
        piece += '\n';
        return;
    }
    if (c == '\r' && piece.back() != '\r') {
        const int next = std::getc(file);
        if (next == '\n') {
            piece += "\r\n";
            return;
        }
        // A lone carriage return is data of the next piece: put both characters back. Only
        // regular files are read, so the position can be set back.
        std::fseek(file, next == EOF ? -1 : -2, SEEK_CUR);
        return;
    }
    if (c != EOF)
        std::ungetc(c, file);
}

// Reads up to and including the next line feed, at most kLinePieceLength characters (and the
// line end right after them). False at the end of the file.
bool ReadLinePiece(std::FILE* file, std::string& piece)
{
    piece.clear();
    int c = 0;
    while (piece.size() < kLinePieceLength && (c = std::getc(file)) != EOF) {
        piece += static_cast<char>(c);
        if (c == '\n')
            return true;
    }
    if (piece.size() == kLinePieceLength)
        TakeLineEnd(file, piece);
    return !piece.empty();
}

// Removes the line end (LF or CR LF). A carriage return that ends no line is a character like
// any other.
std::string_view WithoutLineEnd(std::string_view piece)
{
    if (!piece.empty() && piece.back() == '\n') {
        piece.remove_suffix(1);
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
    }
    return piece;
}

// Removes the line end and everything from the first ";".
std::string_view CutLine(std::string_view piece)
{
    piece = WithoutLineEnd(piece);
    return piece.substr(0, piece.find(';'));
}

// Reads a decimal number as atol does: white space, an optional sign, digits up to the first
// other character, no digits giving 0. The arithmetic wraps at 32 bits, so "4294967295" reads
// back as -1 and "99999999999" cannot overflow.
uint32_t ReadDecimal(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
    return negative ? 0u - value : value;
}

// What a file gives, with the port's present values standing for what it leaves out.
struct LoadState
{
    uint32_t baudRate;
    uint32_t dataBits;
    uint32_t parity;
    uint32_t stopBits;
    uint32_t handshaking;
    // The command that "REPEAT=" lines refer to.
    Command* current = nullptr;
};

// Fills command from the part of a "CMD=" or "CMT=" line after its key. False when it holds
// no data.
bool ReadCommand(std::string_view rest, bool textForm, Command& command)
{
    const size_t comma = rest.find(',');
    command.SetName(rest.substr(0, comma));
    if (comma == std::string_view::npos)
        return false;
    const std::string_view data = rest.substr(comma + 1);
    int count = 0;
    if (textForm) {
        count = TextToTokens(data, command.tokens.data(), kMaxCommandTokens);
    } else if (!data.empty() && data.front() == '"') {
        std::string unquoted;
        for (char c : data) {
            if (c != '"')
                unquoted += c;
        }
        count = TextToTokens(unquoted, command.tokens.data(), kMaxCommandTokens);
    } else {
        count = ParseHexData(data, command.tokens.data(), kMaxCommandTokens);
    }
    command.count = count;
    return count > 0;
}

// A script line (CommandFileKeys::kScriptLinePrefix, in the first column) of a comment line
// without its line end: a checksum or a wait for the command above it, or an answer. A line
// that does not read, or comes before the first command, stays the comment it is for any
// other reader.
void ApplyScriptLine(std::string_view line, CommandSet& set, LoadState& state)
{
    if (StartsWithIgnoringCase(line, Keys::kAnswer)) {
        if (std::optional<AnswerRule> rule = ReadAnswerValue(line.substr(Keys::kAnswer.size())))
            set.answers.push_back(std::move(*rule));
        return;
    }
    if (!state.current)
        return;
    if (StartsWithIgnoringCase(line, Keys::kChecksum)) {
        if (const auto kind = ReadChecksumValue(line.substr(Keys::kChecksum.size())))
            state.current->checksum = *kind;
    } else if (StartsWithIgnoringCase(line, Keys::kWait)) {
        if (std::optional<ReplyWait> wait = ReadWaitValue(line.substr(Keys::kWait.size())))
            state.current->wait = std::move(*wait);
    }
}

// Applies one line cut of its comment and line end. Returns an empty text, or the message of
// the error that ends the reading.
std::string ApplyLine(std::string_view line, uint32_t lineNumber, CommandSet& set, LoadState& state)
{
    const struct
    {
        std::string_view key;
        uint32_t& value;
    } settings[] = {
        {Keys::kBaud, state.baudRate},
        {Keys::kDataBits, state.dataBits},
        {Keys::kParity, state.parity},
        {Keys::kStopBits, state.stopBits},
        {Keys::kHandshaking, state.handshaking},
        {Keys::kDelay, set.charDelay},
        {Keys::kBlockDelay, set.blockDelay},
    };
    if (line.size() < 2)
        return {};
    for (const auto& setting : settings) {
        if (StartsWithIgnoringCase(line, setting.key)) {
            if (line.size() > setting.key.size())
                setting.value = ReadDecimal(line.substr(setting.key.size()));
            return {};
        }
    }
    if (StartsWithIgnoringCase(line, Keys::kTerminator)) {
        set.terminator.count = ParseHexData(
            line.substr(Keys::kTerminator.size()), set.terminator.tokens.data(), kMaxCommandTokens);
        return set.terminator.count > 0 ? std::string() : kDataError;
    }
    const bool textForm = StartsWithIgnoringCase(line, Keys::kTextCommand);
    if (textForm || StartsWithIgnoringCase(line, Keys::kHexCommand)) {
        static_assert(Keys::kTextCommand.size() == Keys::kHexCommand.size());
        // The command joins the list before its data is read, so a command whose data is
        // wrong stays with its name.
        state.current = &set.commands.Append(Command());
        if (!ReadCommand(line.substr(Keys::kHexCommand.size()), textForm, *state.current))
            return kDataError;
        return set.commands.Count() >= kMaxCommandLines ? kTooManyCommands : std::string();
    }
    if (StartsWithIgnoringCase(line, Keys::kRepeat)) {
        if (state.current)
            state.current->repeat = ReadDecimal(line.substr(Keys::kRepeat.size()));
        return {};
    }
    char head[sizeof(kLineErrorFormat) + 10];
    std::snprintf(head, sizeof(head), kLineErrorFormat, lineNumber & 0xFFFFu);
    return head + std::string(line) + "\n";
}

void WriteLine(std::string& out, std::string_view key, std::string_view value)
{
    out.append(key).append(value).append(kLineEnd);
}

void WriteNumber(std::string& out, std::string_view key, uint32_t value)
{
    WriteLine(out, key, std::to_string(value));
}

// The name as a command line can hold it: a "," would end the name early, a ";" would cut the
// line as a comment, and a CR or LF would end the line, each losing the command and every one
// after it, so all of them become blanks.
std::string StorableName(std::string name)
{
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return c == ',' || c == ';' || c == '\r' || c == '\n'; }, ' ');
    return name;
}

} // namespace

bool LoadCommandFile(const std::string& path, bool hexMode, CommandSet& set,
    int32_t& handshakingMode, CommandFilePort& port, MessageSink& messages)
{
    LoadState state {
        static_cast<uint32_t>(port.GetBaudRate()),
        static_cast<uint32_t>(port.GetDataBits()),
        static_cast<uint32_t>(port.GetParity()),
        static_cast<uint32_t>(port.GetStopBits()),
        static_cast<uint32_t>(port.GetHandshaking()),
    };
    // Only a regular file is read: a directory opens on Linux but reads nothing, and a FIFO or
    // a device is not opened at all, so that the window never waits and no device is disturbed.
    int openError = 0;
    FilePtr file = OpenRegularFile(path, openError);
    if (!file)
        return false;
    set.commands.Clear();
    set.answers.clear();
    set.terminator.count = 0;

    bool whole = true;
    std::string piece;
    for (uint32_t lineNumber = 1; ReadLinePiece(file.get(), piece); ++lineNumber) {
        if (StartsWithIgnoringCase(piece, Keys::kScriptLinePrefix)) {
            ApplyScriptLine(WithoutLineEnd(piece), set, state);
            continue;
        }
        const std::string error = ApplyLine(CutLine(piece), lineNumber, set, state);
        if (!error.empty()) {
            messages.ShowMessage(error);
            whole = false;
            break;
        }
    }
    if (std::ferror(file.get()))
        whole = false;
    file.reset();

    set.listShowsText = ComputeListShowsText(set.commands, hexMode);
    // With no port open both calls fail and the file's line settings are lost.
    port.SetLineParameters(state.baudRate, static_cast<uint8_t>(state.dataBits),
        static_cast<uint8_t>(state.parity), static_cast<uint8_t>(state.stopBits));
    port.SetHandshaking(static_cast<int32_t>(state.handshaking));
    handshakingMode = port.GetHandshaking();
    if (whole)
        set.filePath = path;
    return whole;
}

CommandFileText FormatCommandFile(const CommandSet& set, bool textAllowed, CommandFilePort& port)
{
    CommandFileText text;
    const struct
    {
        std::string_view key;
        int32_t value;
        int32_t least;
    } settings[] = {
        {Keys::kBaud, port.GetBaudRate(), 1},
        {Keys::kDataBits, port.GetDataBits(), 1},
        {Keys::kParity, port.GetParity(), 0},
        {Keys::kStopBits, port.GetStopBits(), 0},
        {Keys::kHandshaking, port.GetHandshaking(), 0},
    };
    for (const auto& setting : settings) {
        if (setting.value >= setting.least)
            WriteNumber(text.lineSettings, setting.key, static_cast<uint32_t>(setting.value));
    }

    std::string& out = text.body;
    WriteNumber(out, Keys::kDelay, set.charDelay);
    WriteNumber(out, Keys::kBlockDelay, set.blockDelay);
    out += kLineEnd;

    std::string data;
    if (set.terminator.count > 0) {
        FormatHexData(set.terminator.tokens.data(), set.terminator.count, data);
        WriteLine(out, Keys::kTerminator, data);
        out += kLineEnd;
    }
    // The answers before the commands: a command line that a reader refuses ends its reading,
    // and the answers are not lost with the commands after it.
    for (AnswerRule rule : set.answers) {
        // The name as its command is stored, so that the two still meet when read back.
        rule.commandName = StorableName(rule.commandName);
        WriteLine(out, Keys::kAnswer, FormatAnswerValue(rule));
    }
    for (int i = 0; i < set.commands.Count(); ++i) {
        const Command& command = set.commands.At(i);
        bool textForm = textAllowed && command.IsTextData();
        if (textForm) {
            FormatTextData(command.tokens.data(), command.count, data);
            // A ";" would start a comment when the file is read back and cut the data: such
            // text goes into the hex form, which holds none.
            textForm = data.find(';') == std::string::npos;
        }
        if (!textForm)
            FormatHexData(command.tokens.data(), command.count, data);
        WriteLine(out, textForm ? Keys::kTextCommand : Keys::kHexCommand,
            StorableName(command.name) + "," + data);
        if (static_cast<int32_t>(command.repeat) > 0)
            WriteNumber(out, Keys::kRepeat, command.repeat);
        if (command.checksum != ChecksumKind::None)
            WriteLine(out, Keys::kChecksum, ChecksumName(command.checksum));
        if (command.wait)
            WriteLine(out, Keys::kWait, FormatWaitValue(*command.wait));
    }
    return text;
}

bool HasUnsavedChanges(const CommandFileText& saved, const CommandFileText& now)
{
    return now.body != saved.body
        || (!now.lineSettings.empty() && now.lineSettings != saved.lineSettings);
}

bool SaveCommandFile(
    const std::string& path, bool textAllowed, CommandSet& set, CommandFilePort& port)
{
    // A full disk or any other failure leaves the old file as it was.
    FileReplacement file(path);
    if (!file.IsOpen())
        return false;
    const CommandFileText text = FormatCommandFile(set, textAllowed, port);
    if (!file.Write(text.lineSettings + text.body) || !file.Commit())
        return false;
    set.filePath = path;
    return true;
}

void ResetCommandFile(CommandSet& set)
{
    set.charDelay = 0;
    set.blockDelay = 0;
    set.commands.Clear();
    set.answers.clear();
    set.terminator.count = 0;
    set.logFileName = kDefaultLogFileName;
    set.listShowsText = false;
    set.filePath = kNewCommandFilePath;
}
