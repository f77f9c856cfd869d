/*
 * Checks ParseCommandLine against a table of argument lists. Each entry gives the action and the
 * device, baud rate, console switch, command file and settings file it must produce, or a piece of
 * the error text. The AnswerCommandLine tests run help, version, wrong arguments and relative
 * paths through AnswerFor. AnswerFor passes temporary files as the output and error streams and
 * reads them back, so each answer's exit code and text can be compared.
 */
#include "app/CommandLine.h"
#include "app/TerminalApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// One parser case. For Action::Error, only action and errorPart are compared; the other fields are
// not read.
struct ParseCase
{
    const char* name;
    std::vector<std::string> arguments;
    Action action;
    std::string device;
    uint32_t baud;
    bool console;
    std::string commandFile;
    std::string settingsFile;
    std::string errorPart; // in the error text, for Action::Error
};

// The cases show several rules. COM names of any case come out upper-case. A .tcf name is the
// command file whether it comes before or after the device. "--" ends the options. Help wins over
// Version and still parses the device. Single-dash options and values given to flags are errors.
// COM numbers out of range or with a leading zero are errors. Network addresses need a port.
const ParseCase kParseCases[] = {
    {"Nothing", {}, Action::Run, "", 0, false, "", "", ""},
    {"ComNameAnyCaseAndFile", {"com3", "boards/x.TCF"}, Action::Run, "COM3", 0, false,
        "boards/x.TCF", "", ""},
    {"FileBeforeDevicePath", {"a.tcf", "/dev/ttyUSB0"}, Action::Run, "/dev/ttyUSB0", 0, false,
        "a.tcf", "", ""},
    {"NetworkAddressWithOptions",
        {"--baud", "115200", "--console", "--settings=p.INI", "rfc2217://[::1]:2217"}, Action::Run,
        "rfc2217://[::1]:2217", 115200, true, "", "p.INI", ""},
    {"TwoDevices", {"--baud=50", "./ra", "tcp://host:7"}, Action::Error, "", 0, false, "", "",
        "more than one device"},
    {"DashDashEndsOptions", {"--", "--odd/dev"}, Action::Run, "--odd/dev", 0, false, "", "", ""},
    {"HelpWinsOverVersionAndRest", {"--version", "--help", "COM1"}, Action::Help, "COM1", 0, false,
        "", "", ""},
    {"Version", {"--version"}, Action::Version, "", 0, false, "", "", ""},
    {"UnknownOption", {"--speed", "9600"}, Action::Error, "", 0, false, "", "", "'--speed'"},
    {"SingleDashOption", {"-b"}, Action::Error, "", 0, false, "", "", "unknown option '-b'"},
    {"BaudWithoutValue", {"--baud"}, Action::Error, "", 0, false, "", "", "needs a value"},
    {"BaudZero", {"--baud", "0"}, Action::Error, "", 0, false, "", "", "'0' is not a baud rate"},
    {"BaudNotANumber", {"--baud=9k6"}, Action::Error, "", 0, false, "", "", "not a baud rate"},
    {"BaudPastInt32", {"--baud=2147483648"}, Action::Error, "", 0, false, "", "", "baud rate"},
    {"ValueOnAFlag", {"--console=1"}, Action::Error, "", 0, false, "", "", "takes no value"},
    {"EmptySettingsFile", {"--settings="}, Action::Error, "", 0, false, "", "", "file name"},
    {"ComOutOfRange", {"COM21"}, Action::Error, "", 0, false, "", "", "neither a port"},
    {"ComLeadingZero", {"COM03"}, Action::Error, "", 0, false, "", "", "neither a port"},
    {"BareWord", {"ttyUSB0"}, Action::Error, "", 0, false, "", "", "'ttyUSB0' is neither"},
    {"BadNetworkAddress", {"tcp://host"}, Action::Error, "", 0, false, "", "",
        "not a network address"},
    {"OtherScheme", {"http://host:80"}, Action::Error, "", 0, false, "", "", "neither a port"},
    {"TwoCommandFiles", {"a.tcf", "b.tcf"}, Action::Error, "", 0, false, "", "",
        "more than one command file"},
    {"OnlyTheSuffix", {".tcf"}, Action::Error, "", 0, false, "", "", "neither a port"},
};

// gtest prints a failing parameter by its name rather than by its bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase>
{ };

TEST_P(ParseCommandLineTest, GivesTheRunOrTheReason)
{
    const ParseCase& c = GetParam();
    const CommandLine line = ParseCommandLine(c.arguments);
    // The action is asserted first, so a wrong action stops the case and prints the parser's error
    // text.
    ASSERT_EQ(line.action, c.action) << line.error;
    if (c.action == Action::Error) {
        // The error is matched as a substring, so only errorPart has to appear in it.
        EXPECT_NE(line.error.find(c.errorPart), std::string::npos) << line.error;
        return;
    }
    EXPECT_EQ(line.start.device, c.device);
    EXPECT_EQ(line.start.baudRate, c.baud);
    EXPECT_EQ(line.start.console, c.console);
    EXPECT_EQ(line.start.commandFile, c.commandFile);
    EXPECT_EQ(line.settingsFile, c.settingsFile);
}

// The name generator calls each instance after its case, such as
// Cases/ParseCommandLineTest.GivesTheRunOrTheReason/BaudZero.
INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, ::testing::ValuesIn(kParseCases),
    [](const auto& param) { return std::string(param.param.name); });

// What a stream received, read back from its temporary file.
std::string StreamText(std::FILE* stream)
{
    // The stream was written through the same FILE, so it is flushed and rewound before it is read
    // from the start.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[256];
    // fread returns 0 at the end, which ends the loop.
    while (const std::size_t n = std::fread(buffer, 1, sizeof(buffer), stream))
        text.append(buffer, n);
    return text;
}

struct Answer
{
    // No value means the command line asks for a run and the window opens; a value is the exit
    // code of an answer given on the streams.
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    CommandLine line;
};

Answer AnswerFor(const std::vector<std::string>& arguments, const std::string& folder)
{
    Answer answer;
    answer.line = ParseCommandLine(arguments);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    answer.exitCode = AnswerCommandLine(answer.line, folder, out, err);
    answer.out = StreamText(out);
    answer.err = StreamText(err);
    std::fclose(out);
    std::fclose(err);
    return answer;
}

// Help and version exit with 0 and write only to out. A wrong argument writes nothing to out; it
// writes the reason and a hint line to err and exits with kUsageExitCode.
TEST(AnswerCommandLine, HelpVersionAndWrongArgumentsAnswerWithoutAWindow)
{
    const Answer help = AnswerFor({"--help"}, "/tmp");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--baud N", "--console", "--settings FILE", "--version", "DEVICE"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    const Answer version = AnswerFor({"--version"}, "/tmp");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("ravelin ", 0), 0u) << version.out;

    const Answer wrong = AnswerFor({"--baud", "fast"}, "/tmp");
    EXPECT_EQ(wrong.exitCode, kUsageExitCode);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
        "ravelin: 'fast' is not a baud rate (a whole number from 1)\n"
        "Try 'ravelin --help' for more information.\n");
}

// Relative settings, device and command-file names are joined to the folder as written, so "./ra"
// becomes folder + "/./ra". Network addresses are kept as given. A command file that cannot be
// read is a usage error.
TEST(AnswerCommandLine, RelativePathsAreTakenFromTheCurrentFolderAndTheFileMustBeReadable)
{
    TempDir dir;
    // The command file may be empty; it only has to be readable.
    WriteFileBytes(dir.File("cmds.tcf"), "");
    const Answer run
        = AnswerFor({"--settings", "p.INI", "./ra", "cmds.tcf", "tcp://h:1"}, dir.Path());
    // The paths are fine here, but two devices still make a usage error.
    EXPECT_EQ(run.exitCode, kUsageExitCode); // two devices
    const Answer ok = AnswerFor({"--settings", "p.INI", "./ra", "cmds.tcf"}, dir.Path());
    ASSERT_FALSE(ok.exitCode.has_value()) << ok.err;
    EXPECT_EQ(ok.line.settingsFile, dir.File("p.INI"));
    EXPECT_EQ(ok.line.start.device, dir.Path() + "/./ra");
    EXPECT_EQ(ok.line.start.commandFile, dir.File("cmds.tcf"));
    // /abs/c.tcf is absolute, so it is not joined to the folder, and it fails because it does not
    // exist.
    const Answer network = AnswerFor({"tcp://h:1", "/abs/c.tcf"}, dir.Path());
    EXPECT_EQ(network.exitCode, kUsageExitCode);
    EXPECT_NE(network.err.find("cannot read the command file /abs/c.tcf"), std::string::npos)
        << network.err;
    EXPECT_EQ(network.line.start.device, "tcp://h:1");
}

} // namespace
