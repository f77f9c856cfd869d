/*
 * Tests LoadCommandFile, SaveCommandFile, FormatCommandFile, HasUnsavedChanges and
 * ResetCommandFile against files written into a temporary directory. The fixture holds one
 * CommandSet, a fake port that records the calls made on it and a sink that records error
 * messages. Its Load helper clears the recorded port calls first, so each expectation sees the
 * calls of one load only. The load tests pin the line grammar, decimal parsing, reading in
 * 1023-character pieces, the command limit and what an error or an unreadable file leaves behind.
 * The save tests pin the text written, the choice between CMD and CMT lines, and that a failed
 * save keeps the old file and path.
 */
#include "commands/CommandFile.h"
#include "tests/support/CommandBuilder.h"
#include "tests/support/CommandFileFakes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// N counts the literal's closing NUL, so N - 1 keeps every byte before it, embedded zero bytes
// included; building from the char pointer alone would stop at the first zero.
template <size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// Renders only the first count tokens, so tokens past count never affect a comparison.
std::string Hex(const Command& command)
{
    std::string out;
    FormatHexData(command.tokens.data(), command.count, out);
    return out;
}

std::string Text(const Command& command)
{
    std::string out;
    FormatTextData(command.tokens.data(), command.count, out);
    return out;
}

class CommandFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    // Uses one default name unless told otherwise, so successive LoadText calls within a test
    // write to and read from the same path.
    std::string Write(const std::string& content, const char* name = "test.tcf")
    {
        const std::string path = dir.File(name);
        WriteFileBytes(path, content);
        return path;
    }

    // port.calls is cleared first so that it holds only this load's calls; hexMode, set and
    // handshakingMode are passed by reference and read back by the tests.
    bool Load(const std::string& path)
    {
        port.calls.clear();
        return LoadCommandFile(path, hexMode, set, handshakingMode, port, sink);
    }

    bool LoadText(const std::string& content) { return Load(Write(content)); }

    TempDir dir;
    FakeCommandFilePort port;
    MessageSinkRecorder sink;
    CommandSet set;
    // Written back by each load: it stays 0 with the example file, becomes 1 when the port refuses
    // -1 and becomes -1 when the port is closed.
    int32_t handshakingMode = 0;
    bool hexMode = false;
};

TEST_F(CommandFileTest, ExampleFileLoadsAndSavesToTheSameLines)
{
    const std::string example = RAVELIN_COMMANDS_TEST_DATA "/tcf_example.tcf";
    // Stale content for the load to replace: afterwards the old command is gone and charDelay
    // holds the file's 0 instead of 77.
    set.commands.Append(MakeCommand("old", "01"));
    set.charDelay = 77;

    ASSERT_TRUE(Load(example));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(port.calls,
        (std::vector<std::string> {"SetLineParameters(9600,8,2,0)", "SetHandshaking(0)"}));
    EXPECT_EQ(handshakingMode, 0);
    EXPECT_EQ(set.charDelay, 0u);
    EXPECT_EQ(set.blockDelay, 100u);
    EXPECT_EQ(Hex(set.terminator), "0D 0A");
    ASSERT_EQ(set.commands.Count(), 2);
    EXPECT_EQ(set.commands.At(0).name, "Version");
    EXPECT_EQ(Hex(set.commands.At(0)), "56 45 52 3F");
    EXPECT_EQ(set.commands.At(0).repeat, 0u);
    EXPECT_EQ(set.commands.At(1).name, "Reset");
    EXPECT_EQ(Hex(set.commands.At(1)), "1B 40 . 1B 52");
    EXPECT_EQ(set.commands.At(1).repeat, 3u);
    EXPECT_FALSE(set.listShowsText);
    // A successful load records the file's path in the set.
    EXPECT_EQ(set.filePath, example);

    const std::string copy = dir.File("copy.tcf");
    // Saving with the flag true must reproduce the example byte for byte, and the set's path moves
    // to the copy.
    ASSERT_TRUE(SaveCommandFile(copy, true, set, port));
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(example));
    EXPECT_EQ(set.filePath, copy);
}

// Each row is a whole file; what it loads to is compared as a summary of the set.
TEST_F(CommandFileTest, GrammarRules)
{
    // Longer than the 63 characters a name keeps, for the case that checks the cut.
    const std::string longName(70, 'n');
    const struct
    {
        const char* what;
        std::string file;
        bool loaded; // whole, without an error
        std::string message;
        std::string commands; // name=hex/repeat;... of the loaded commands
        // 77 is set before every case, so an expected 77 means no DELAY line was applied.
        uint32_t charDelay;
    } cases[] = {
        {"keys in any case, LF line ends", "delay=5\nCmT=a,A\nrepeat=2\n", true, "", "a=41/2;", 5},
        {"unknown key", "DELAY=5\r\nBAUDRATE=19200\r\nDELAY=6\r\n", false,
            "Error in TCF file line 2:\nBAUDRATE=19200\n", "", 5},
        {"comment and empty lines count", "; setup\r\n\r\nDELAY=5\r\nx\r\nXX=1 ; note\r\n", false,
            "Error in TCF file line 5:\nXX=1 \n", "", 5},
        {"empty values", "DELAY=\r\nCMD=a,01\r\nREPEAT=4\r\nREPEAT=\r\n", true, "", "a=01/0;", 77},
        {"repeat before first command, last repeat wins",
            "REPEAT=9\r\nCMD=a,01\r\nREPEAT=4\r\nREPEAT=5\r\nCMD=b,02\r\n", true, "",
            "a=01/5;b=02/0;", 77},
        {"quoted CMD data is text", "CMD=q,\"Hi there\"\r\n", true, "",
            "q=48 69 20 74 68 65 72 65/0;", 77},
        {"CMT keeps quotes", "CMT=q,\"Hi\"\r\n", true, "", "q=22 48 69 22/0;", 77},
        {"comment cut first", "CMT=Echo,a;b\r\n", true, "", "Echo=61/0;", 77},
        {"long name cut, data found", "CMD=" + longName + ",41\r\n", true, "",
            std::string(63, 'n') + "=41/0;", 77},
        {"no comma", "CMD=a,01\r\nCMD=bare\r\nCMD=c,03\r\n", false, "Error in TCF file!",
            "a=01/0;bare=/0;", 77},
        {"semicolon in name cuts the comma", "CMT=a;b,41\r\n", false, "Error in TCF file!", "a=/0;",
            77},
        {"data without tokens", "CMD=a,ZZ\r\nCMD=b,01\r\n", false, "Error in TCF file!", "a=/0;",
            77},
        {"single characters are skipped", "a\r\n;\r\n \r\nCMD=a,01\r\n", true, "", "a=01/0;", 77},
        {"line numbers wrap at 65536", std::string(65536, '\n') + "XX\n", false,
            "Error in TCF file line 1:\nXX\n", "", 77},
        {"binary bytes", Bytes("\x00\xFF\x01garbage\x80\r\nCMD=a,01\r\n"), false,
            Bytes("Error in TCF file line 1:\n\x00\xFF\x01garbage\x80\n"), "", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set = CommandSet();
        set.charDelay = 77;
        sink.messages.clear();
        EXPECT_EQ(LoadText(c.file), c.loaded);
        EXPECT_EQ(sink.messages,
            c.message.empty() ? std::vector<std::string>() : std::vector<std::string> {c.message});
        // Sums up each command as name=hex/repeat; so that one comparison covers names, data and
        // repeat counts, including commands kept from before an error, such as a and the data-less
        // bare in the no-comma case.
        std::string commands;
        for (int i = 0; i < set.commands.Count(); ++i) {
            const Command& command = set.commands.At(i);
            commands
                += command.name + "=" + Hex(command) + "/" + std::to_string(command.repeat) + ";";
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(set.charDelay, c.charDelay);
    }
}

TEST_F(CommandFileTest, DecimalValuesReadLikeAtolWith32BitWrap)
{
    // Values are read like atol: leading blanks and a sign are taken, trailing junk is dropped, a
    // non-number reads as 0 and large values wrap to 32 bits.
    ASSERT_TRUE(LoadText("BAUD= +19200x\r\nDATABITS=-1\r\nPARITY=abc\r\nSTOPBITS=4294967297\r\n"
                         "HANDSHAKING=4294967295\r\nDELAY=99999999999\r\nDELAYB=-5\r\n"));
    // DATABITS=-1 reaches the port as 255, STOPBITS=2^32+1 wraps to 1 and HANDSHAKING=2^32-1
    // becomes -1.
    EXPECT_EQ(port.calls,
        (std::vector<std::string> {"SetLineParameters(19200,255,0,1)", "SetHandshaking(-1)"}));
    EXPECT_EQ(set.charDelay, 1215752191u); // 99999999999 mod 2^32
    // -5 in an unsigned 32-bit field is 2^32 - 5 = 4294967291.
    EXPECT_EQ(set.blockDelay, 4294967291u);
    // The port refused mode -1 and kept its own.
    EXPECT_EQ(handshakingMode, 1);
}

TEST_F(CommandFileTest, TerminatorLastLineWinsAndEmptyDataIsAnError)
{
    // Of two CMDTERM lines, the later one replaces the earlier.
    ASSERT_TRUE(LoadText("CMDTERM=0D 0A\r\nCMDTERM=0A\r\n"));
    EXPECT_EQ(Hex(set.terminator), "0A");
    // An empty CMDTERM is an error without a line number; the terminator is left with no tokens,
    // and the DELAY line after the error is never read, so charDelay stays 0.
    ASSERT_FALSE(LoadText("CMDTERM=0D\r\nCMDTERM=\r\nDELAY=1\r\n"));
    EXPECT_EQ(sink.messages, std::vector<std::string> {"Error in TCF file!"});
    EXPECT_EQ(set.terminator.count, 0);
    EXPECT_EQ(set.charDelay, 0u);
}

TEST_F(CommandFileTest, HundredthCommandIsTooMany)
{
    // Builds count lines of the form CMD=cN,01 02, each with a different name.
    const auto commands = [](int count) {
        std::string file;
        for (int i = 0; i < count; ++i)
            file += "CMD=c" + std::to_string(i) + ",01 02\r\n";
        return file;
    };
    // 99 commands load without any message.
    ASSERT_TRUE(LoadText(commands(99)));
    EXPECT_EQ(set.commands.Count(), 99);
    EXPECT_TRUE(sink.messages.empty());

    // At 100 and at 10000 commands the load fails with the too-many message, keeps the first 100
    // read with c99 last and stops there, so the DELAY=9 appended after them never applies.
    for (int count : {100, 10000}) {
        sink.messages.clear();
        EXPECT_FALSE(LoadText(commands(count) + "DELAY=9\r\n"));
        EXPECT_EQ(
            sink.messages, std::vector<std::string> {"Error in TCF file: too many commands!"});
        EXPECT_EQ(set.commands.Count(), 100);
        EXPECT_EQ(set.commands.At(99).name, "c99");
        EXPECT_EQ(set.charDelay, 0u);
    }
}

// Lines are read in pieces of 1023 characters; the rest of a longer line is a line of its own.
TEST_F(CommandFileTest, LongLinesAreReadInPieces)
{
    // 1023 characters and their line end are one line, whichever the line end.
    const std::string full = "CMT=a," + std::string(1017, 'x');
    for (const char* lineEnd : {"\r\n", "\n"}) {
        ASSERT_FALSE(LoadText(full + lineEnd + "XX\r\n")) << lineEnd;
        // CMT data is text, one token per character: 1017 tokens.
        EXPECT_EQ(set.commands.At(0).count, 1017);
        EXPECT_EQ(sink.messages.back(), "Error in TCF file line 2:\nXX\n");
    }
    // 1023 characters and a lone carriage return: the CR is data of the next piece.
    ASSERT_FALSE(LoadText(full + "\rCMD=b,01\n"));
    EXPECT_EQ(sink.messages.back(), "Error in TCF file line 2:\n\rCMD=b,01\n");
    // 1022 characters and CR LF: the carriage return is no character of the line.
    ASSERT_FALSE(LoadText("CMT=a," + std::string(1016, 'x') + "\r\nXX\r\n"));
    EXPECT_EQ(set.commands.At(0).count, 1016);
    EXPECT_EQ(sink.messages.back(), "Error in TCF file line 2:\nXX\n");
    // A lone carriage return ends no line: it is data, also at the end of a piece.
    ASSERT_TRUE(LoadText("CMT=a," + std::string(1016, 'x') + "\rCMD=b,01\r\n"));
    // 6 + 1016 + 1 fills the 1023-character piece, so the CR becomes token 1017 at index 1016, and
    // the rest of the physical line, CMD=b,01, loads as a second command.
    ASSERT_EQ(set.commands.At(0).count, 1017);
    EXPECT_EQ(set.commands.At(0).tokens[1016], 0x0Du);
    EXPECT_EQ(set.commands.At(1).name, "b");

    // With exactly 1023 characters and no line end, the piece ends there and the CMD=b,01 that
    // follows on the same physical line is read as a line of its own.
    ASSERT_TRUE(LoadText("CMT=a," + std::string(1017, 'x') + "CMD=b,01\r\n"));
    ASSERT_EQ(set.commands.Count(), 2);
    EXPECT_EQ(set.commands.At(1).name, "b");

    sink.messages.clear();
    ASSERT_FALSE(LoadText(std::string(100000, 'Q') + "\r\nCMD=a,01\r\n"));
    EXPECT_EQ(sink.messages,
        std::vector<std::string> {"Error in TCF file line 1:\n" + std::string(1023, 'Q') + "\n"});
    EXPECT_TRUE(set.commands.IsEmpty());

    // A command saved on a line of more than 1023 characters is written whole.
    set = CommandSet();
    // 400 carriage returns are not printable text, so the command is saved in hex, making a line
    // far longer than 1023 characters.
    Command big;
    big.SetName("big");
    for (int i = 0; i < 400; ++i)
        big.tokens[static_cast<size_t>(i)] = 0x0D;
    big.count = 400;
    set.commands.Append(big);
    const std::string path = dir.File("big.tcf");
    ASSERT_TRUE(SaveCommandFile(path, true, set, port));
    EXPECT_NE(ReadFileBytes(path).find("CMD=big," + Hex(big) + "\r\n"), std::string::npos);
    sink.messages.clear();
    // Reading that line back in pieces fails, with one numbered error.
    EXPECT_FALSE(Load(path));
    EXPECT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].rfind("Error in TCF file line 10:\n", 0), 0u);
}

TEST_F(CommandFileTest, UnreadableFileChangesNothing)
{
    set.commands.Append(MakeCommand("keep", "01"));
    set.terminator = MakeCommand("", "0D");
    set.filePath = "old.tcf";
    // Values that each failed load must leave untouched.
    handshakingMode = 2;
    // A FIFO is never opened: opening it for reading would wait for a writer forever.
    const std::string fifo = dir.File("fifo.tcf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A missing file, a directory and a FIFO must each make the load return false with no message,
    // no port call and no change to the set.
    for (const std::string& path : {dir.File("missing.tcf"), dir.Path(), fifo}) {
        // Runs on another thread so that a load stuck opening the FIFO fails the test after
        // kWaitLimit instead of hanging it.
        auto load = std::async(std::launch::async, [&] { return Load(path); });
        if (load.wait_for(kWaitLimit) != std::future_status::ready) {
            ADD_FAILURE() << path << " blocked the load";
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets the blocked open go on
        }
        EXPECT_FALSE(load.get()) << path;
        EXPECT_TRUE(port.calls.empty());
        EXPECT_TRUE(sink.messages.empty());
        EXPECT_EQ(set.commands.Count(), 1);
        EXPECT_EQ(set.terminator.count, 1);
        EXPECT_EQ(set.filePath, "old.tcf");
        EXPECT_EQ(handshakingMode, 2);
    }
}

TEST_F(CommandFileTest, ErrorKeepsWhatWasReadAndStillAppliesSettings)
{
    set.filePath = "old.tcf";
    ASSERT_FALSE(LoadText("BAUD=4800\r\nCMT=a,AB\r\nBOGUS\r\nCMT=b,CD\r\n"));
    EXPECT_EQ(set.commands.Count(), 1);
    // The only command loaded has printable data, so the list is shown as text.
    EXPECT_TRUE(set.listShowsText);
    EXPECT_EQ(port.calls,
        (std::vector<std::string> {"SetLineParameters(4800,7,1,2)", "SetHandshaking(1)"}));
    // A failed load keeps the old path.
    EXPECT_EQ(set.filePath, "old.tcf");
}

TEST_F(CommandFileTest, LoadingWithoutPortLeavesNoSettings)
{
    port.open = false;
    ASSERT_TRUE(LoadText("BAUD=19200\r\nHANDSHAKING=2\r\nCMT=a,AB\r\n"));
    // With the port closed, settings the file leaves out go to the port as 255.
    EXPECT_EQ(port.calls,
        (std::vector<std::string> {"SetLineParameters(19200,255,255,255)", "SetHandshaking(2)"}));
    // The closed port reports -1 as the handshaking mode it ended in.
    EXPECT_EQ(handshakingMode, -1);
    port.open = true;
    // The baud rate from the file did not stick, so reopening shows the fake port's own value.
    EXPECT_EQ(port.baudRate, 115200);
}

TEST_F(CommandFileTest, SaveChoosesFormsAndConditions)
{
    // 4294967295 must be written in full as an unsigned number.
    set.charDelay = 4294967295u;
    set.blockDelay = 3;
    set.commands.Append(MakeCommand("text", "41 42 20 7E", 2147483647));
    // The 0D byte keeps this command out of the text form; its repeat of 2^31 gets no REPEAT line,
    // while the 2147483647 above it does.
    set.commands.Append(MakeCommand("control", "41 0D", 2147483648u));
    set.commands.Append(MakeCommand("marks", "41 . P0"));
    // All of these bytes are printable, but a CMT line holding a semicolon would be cut there on
    // load, so the command must be saved as CMD.
    set.commands.Append(MakeCommand("semi", "61 3B 62")); // "a;b" would be cut as a comment
    set.commands.Append(MakeCommand("com,ma", "41"));
    set.commands.Append(MakeCommand("se;mi", "0D"));
    // CR and LF in a name become blanks, one blank each.
    set.commands.Append(MakeCommand("Reset\nmodem\r\n", "0D")); // would split the line
    // With the port closed, the file has no line-setting keys and starts with DELAY.
    port.open = false;
    const std::string path = dir.File("save.tcf");

    ASSERT_TRUE(SaveCommandFile(path, true, set, port));
    // Commas and semicolons in names are written as blanks, and a blank line separates the delays
    // from the commands.
    EXPECT_EQ(ReadFileBytes(path),
        "DELAY=4294967295\r\nDELAYB=3\r\n\r\n"
        "CMT=text,AB ~\r\nREPEAT=2147483647\r\n"
        "CMD=control,41 0D\r\n"
        "CMD=marks,41 . P0\r\n"
        "CMD=semi,61 3B 62\r\n"
        "CMT=com ma,A\r\n"
        "CMD=se mi,0D\r\n"
        "CMD=Reset modem  ,0D\r\n");

    // With the flag false, every command is written as a CMD line in hex, even one that is all
    // text.
    ASSERT_TRUE(SaveCommandFile(path, false, set, port));
    const std::string hexOnly = ReadFileBytes(path);
    EXPECT_NE(hexOnly.find("CMD=text,41 42 20 7E\r\n"), std::string::npos);
    EXPECT_EQ(hexOnly.find("CMT="), std::string::npos);

    // With the port open but its baud rate and data bits at 0, the file starts at PARITY, so those
    // zero settings are left out.
    port.open = true;
    port.baudRate = 0;
    port.dataBits = 0;
    ASSERT_TRUE(SaveCommandFile(path, false, set, port));
    EXPECT_EQ(
        ReadFileBytes(path).rfind("PARITY=1\r\nSTOPBITS=2\r\nHANDSHAKING=1\r\nDELAY=", 0), 0u);
}

TEST_F(CommandFileTest, SaveAndLoadRoundTrip)
{
    set.charDelay = 12;
    set.blockDelay = 250;
    // A terminator holding a mark must come back in the same hex form.
    set.terminator = MakeCommand("", "0D . P10");
    set.commands.Append(MakeCommand("text", "48 69 20 22 21", 7));
    // An unnamed command with 00, FF and a mark at the largest signed 32-bit value.
    set.commands.Append(MakeCommand("", "00 FF . P2147483647 80"));
    set.commands.Append(MakeCommand("semi", "3B 3B"));
    // 63 characters is the longest name kept, so it must survive the round trip uncut.
    set.commands.Append(MakeCommand(std::string(63, 'z'), "20", 1));
    const CommandSet saved = set;
    const std::string path = dir.File("trip.tcf");
    ASSERT_TRUE(SaveCommandFile(path, true, set, port));

    set = CommandSet();
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(set.charDelay, saved.charDelay);
    EXPECT_EQ(set.blockDelay, saved.blockDelay);
    EXPECT_EQ(Hex(set.terminator), Hex(saved.terminator));
    ASSERT_EQ(set.commands.Count(), saved.commands.Count());
    for (int i = 0; i < set.commands.Count(); ++i) {
        EXPECT_EQ(set.commands.At(i).name, saved.commands.At(i).name);
        EXPECT_EQ(Hex(set.commands.At(i)), Hex(saved.commands.At(i)));
        EXPECT_EQ(set.commands.At(i).repeat, saved.commands.At(i).repeat);
    }
    // The quote character inside CMT text data comes back as data.
    EXPECT_EQ(Text(set.commands.At(0)), "Hi \"!");
}

TEST_F(CommandFileTest, UnsavedChangesAreWhatASaveWouldWriteDifferently)
{
    using FakePort = FakeCommandFilePort;
    set.commands.Append(MakeCommand("one", "01"));
    const struct
    {
        const char* name;
        std::function<void(CommandSet&, FakePort&)> change;
        bool changed;
    } cases[] = {
        {"nothing", [](CommandSet&, FakePort&) {}, false},
        {"a new command", [](CommandSet& s, FakePort&) { s.commands.Append(Command()); }, true},
        {"a name",
            [](CommandSet& s, FakePort&) { s.commands.Replace(0, MakeCommand("two", "01")); },
            true},
        {"a repeat count",
            [](CommandSet& s, FakePort&) { s.commands.Replace(0, MakeCommand("one", "01", 3)); },
            true},
        {"the terminator", [](CommandSet& s, FakePort&) { s.terminator = MakeCommand("", "0A"); },
            true},
        {"a delay", [](CommandSet& s, FakePort&) { s.blockDelay = 1; }, true},
        {"the baud rate", [](CommandSet&, FakePort& p) { p.baudRate = 9600; }, true},
        {"the parity", [](CommandSet&, FakePort& p) { p.parity = 0; }, true},
        {"the port closed (device gone)", [](CommandSet&, FakePort& p) { p.open = false; }, false},
        {"the list shown as text", [](CommandSet& s, FakePort&) { s.listShowsText = true; }, false},
    };
    // Each case formats a copy before and after its change and compares the two texts. A closed
    // port leaves the line settings out of the text, as the save test shows, yet HasUnsavedChanges
    // does not count that as a change; listShowsText is not counted either.
    for (const auto& c : cases) {
        CommandSet changed = set;
        FakePort changedPort = port;
        const CommandFileText saved = FormatCommandFile(changed, false, changedPort);
        c.change(changed, changedPort);
        EXPECT_EQ(
            HasUnsavedChanges(saved, FormatCommandFile(changed, false, changedPort)), c.changed)
            << c.name;
    }
}

TEST_F(CommandFileTest, FailedSaveIsReportedAndKeepsThePath)
{
    set.filePath = "old.tcf";
    set.commands.Append(MakeCommand("a", "01"));
    // A missing directory cannot be opened, and /dev/full accepts the open but fails every write.
    EXPECT_FALSE(SaveCommandFile(dir.File("no/such.tcf"), true, set, port));
    EXPECT_FALSE(SaveCommandFile("/dev/full", true, set, port)); // every write fails
    // A FIFO without a reader fails at once instead of waiting for one.
    const std::string fifo = dir.File("fifo.tcf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs on another thread so that a save stuck opening the FIFO fails the test after kWaitLimit
    // instead of hanging it.
    auto save
        = std::async(std::launch::async, [&] { return SaveCommandFile(fifo, true, set, port); });
    if (save.wait_for(kWaitLimit) != std::future_status::ready) {
        ADD_FAILURE() << "saving to a FIFO blocked";
        close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)); // lets the blocked open go on
    }
    EXPECT_FALSE(save.get());
    // None of the three failures moves the set's path.
    EXPECT_EQ(set.filePath, "old.tcf");
}

TEST_F(CommandFileTest, FullDiskKeepsTheOldFile)
{
    const std::string path = dir.File("list.tcf");
    set.commands.Append(MakeCommand("old", "01"));
    ASSERT_TRUE(SaveCommandFile(path, true, set, port));
    const std::string old = ReadFileBytes(path);
    set.filePath = "old.tcf";
    for (int i = 0; i < 50; ++i)
        set.commands.Append(MakeCommand("command " + std::to_string(i), "01 02 03 04 05 06 07"));
    {
        // While this object lives, FileSizeLimit holds file writes to the old size plus 100 bytes,
        // too few for the 50 added commands, so the save fails partway.
        FileSizeLimit full(old.size() + 100);
        EXPECT_FALSE(SaveCommandFile(path, true, set, port));
    }
    // The old file keeps its bytes, and the directory still holds one entry, so the failed save
    // leaves no partial file behind.
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(set.filePath, "old.tcf");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(CommandFileTest, ResetGivesAnEmptyNewSet)
{
    set.charDelay = 5;
    set.blockDelay = 6;
    set.commands.Append(MakeCommand("a", "01"));
    set.terminator = MakeCommand("", "0D");
    set.listShowsText = true;
    set.logFileName = "other.log";
    set.filePath = "x.tcf";
    ResetCommandFile(set);
    EXPECT_EQ(set.charDelay, 0u);
    EXPECT_EQ(set.blockDelay, 0u);
    EXPECT_TRUE(set.commands.IsEmpty());
    EXPECT_EQ(set.terminator.count, 0);
    EXPECT_FALSE(set.listShowsText);
    // Reset sets these default names and does not touch the port.
    EXPECT_EQ(set.logFileName, "test.log");
    EXPECT_EQ(set.filePath, "noname.tcf");
    EXPECT_TRUE(port.calls.empty());
}

} // namespace

namespace {

// A script as written: the answers before the commands, each script line after its command.
const char kScriptFile[] = "DELAY=0\r\nDELAYB=0\r\n\r\n"
                           ";@ANSWER=ON,TEXT:RING,CMD:Reset\r\n"
                           ";@ANSWER=OFF,TEXT:a\\x2Cb,TEXT:\\x2C\\r\r\n"
                           "CMT=Reset,ATZ\r\n"
                           ";@WAIT=2000,STOP,TEXT:OK\\r\\n\r\n"
                           "CMD=Read,01 03 00 00 00 0A\r\n"
                           "REPEAT=2\r\n"
                           ";@CHECKSUM=MODBUS\r\n"
                           ";@WAIT=500,GO,HEX:01 03\r\n";

} // namespace

TEST_F(CommandFileTest, ScriptLinesLoadAndSaveToTheSameLines)
{
    ASSERT_TRUE(LoadText(kScriptFile));
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(set.commands.Count(), 2);
    const Command& reset = set.commands.At(0);
    ASSERT_TRUE(reset.wait);
    // The \r\n escapes in the WAIT pattern become real CR and LF bytes.
    EXPECT_EQ(reset.wait->pattern, (ByteString {"OK\r\n", false}));
    EXPECT_EQ(reset.wait->timeoutMs, 2000u);
    EXPECT_EQ(reset.wait->onTimeout, TimeoutAction::Stop);
    EXPECT_EQ(reset.checksum, ChecksumKind::None);
    const Command& read = set.commands.At(1);
    EXPECT_EQ(Hex(read), "01 03 00 00 00 0A"); // the check is not part of the data
    EXPECT_EQ(read.checksum, ChecksumKind::Modbus);
    EXPECT_EQ(read.repeat, 2u);
    ASSERT_TRUE(read.wait);
    EXPECT_EQ(read.wait->onTimeout, TimeoutAction::GoOn);
    ASSERT_EQ(set.answers.size(), 2u);
    // Answers are kept in file order; the \x2C escapes become commas in both the pattern and the
    // reply.
    EXPECT_EQ(set.answers[0].commandName, "Reset");
    EXPECT_TRUE(set.answers[0].enabled);
    EXPECT_FALSE(set.answers[1].enabled);
    EXPECT_EQ(set.answers[1].pattern.bytes, "a,b");
    EXPECT_EQ(set.answers[1].reply.bytes, ",\r");

    const std::string copy = dir.File("copy.tcf");
    // The port is closed so that no line-setting keys are written, which lets the copy match the
    // script byte for byte.
    port.open = false;
    ASSERT_TRUE(SaveCommandFile(copy, true, set, port));
    EXPECT_EQ(ReadFileBytes(copy), kScriptFile);
}

// Only a script line in the first column is read as one; a user's comment, a line that does not
// read and a script line of an unknown kind stay comments, as a reader that knows none of them
// takes them all.
TEST_F(CommandFileTest, OnlyWellFormedScriptLinesCount)
{
    const struct
    {
        const char* what;
        std::string lines; // after "CMD=a,41\r\n"
    } cases[] = {
        {"user's comment", "; wait for OK within 2 s\r\n"},
        {"after a blank", " ;@WAIT=100,STOP,TEXT:OK\r\n"},
        {"in a command's comment", "CMD=b,42 ;@WAIT=100,STOP,TEXT:OK\r\n"},
        {"no pattern", ";@WAIT=100,STOP,TEXT:\r\n"},
        {"bad choice", ";@WAIT=100,MAYBE,TEXT:OK\r\n"},
        {"bad time-out", ";@WAIT=-5,STOP,TEXT:OK\r\n"},
        {"bad escape", ";@WAIT=100,STOP,TEXT:\\q\r\n"},
        {"unknown checksum", ";@CHECKSUM=CRC32\r\n"},
        {"unknown kind", ";@LATER=1\r\n"},
        {"answer without action", ";@ANSWER=ON,TEXT:x,CMD:\r\n"},
        {"answer naming what no command is named", ";@ANSWER=ON,TEXT:x,CMD:a,b\r\n"},
    };
    for (const auto& c : cases) {
        set = CommandSet();
        // Each malformed or unknown script line must be taken as a comment: the load succeeds with
        // no message, adds no wait, checksum or answer, and the command after it still loads,
        // which the check on the last name confirms.
        ASSERT_TRUE(LoadText("CMD=a,41\r\n" + c.lines + "CMD=z,5A\r\n")) << c.what;
        EXPECT_TRUE(sink.messages.empty()) << c.what;
        for (int i = 0; i < set.commands.Count(); ++i) {
            EXPECT_FALSE(set.commands.At(i).wait) << c.what;
            EXPECT_EQ(set.commands.At(i).checksum, ChecksumKind::None) << c.what;
        }
        EXPECT_TRUE(set.answers.empty()) << c.what;
        EXPECT_EQ(set.commands.At(set.commands.Count() - 1).name, "z") << c.what;
    }
    // Before the first command a wait has no command to belong to.
    ASSERT_TRUE(LoadText(";@WAIT=100,STOP,TEXT:OK\r\nCMD=a,41\r\n"));
    // The only command is a, so the wait line before it is left unattached.
    EXPECT_FALSE(set.commands.At(0).wait);
}
