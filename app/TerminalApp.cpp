#include "app/TerminalApp.h"

#include "app/CommandLine.h"
#include "app/EventRegistry.h"
#include "app/MainDialog.h"
#include "app/TerminationRequest.h"
#include "serial/platform/NetworkAddress.h"
#include "settings/ProgramPaths.h"
#include "settings/SafeFile.h"

#include <csignal>

namespace {

void MakeAbsolute(std::string& path, const std::string& currentDirectory)
{
    if (!path.empty() && path[0] != '/' && !currentDirectory.empty())
        path = currentDirectory + "/" + path;
}

} // namespace

std::optional<int> AnswerCommandLine(
    CommandLine& line, const std::string& currentDirectory, std::FILE* out, std::FILE* err)
{
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(UsageText().c_str(), out);
        return 0;
    case CommandLine::Action::Version:
        std::fputs("ravelin " RAVELIN_VERSION "\n", out);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(
            err, "ravelin: %s\nTry 'ravelin --help' for more information.\n", line.error.c_str());
        return kUsageExitCode;
    case CommandLine::Action::Run:
        break;
    }
    if (line.start.device.find('/') != std::string::npos && !IsNetworkPath(line.start.device))
        MakeAbsolute(line.start.device, currentDirectory);
    MakeAbsolute(line.start.commandFile, currentDirectory);
    MakeAbsolute(line.settingsFile, currentDirectory);
    if (!line.start.commandFile.empty()) {
        int error = 0;
        if (!OpenRegularFile(line.start.commandFile, error)) {
            std::fprintf(err, "ravelin: cannot read the command file %s (%s)\n",
                line.start.commandFile.c_str(), FileErrorText(error).c_str());
            return kUsageExitCode;
        }
    }
    return std::nullopt;
}

int TerminalApp::Run(const CommandLine& line)
{
    MainDialogFiles files = DefaultMainDialogFiles();
    if (!line.settingsFile.empty())
        files.settingsFile = line.settingsFile;
    return Run(files, line.start);
}

int TerminalApp::Run(const MainDialogFiles& files, const StartOptions& start)
{
    // The port notification's event type exists before any window or port does.
    RegisterComMessage();
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the capture, log
    // and file saves report, instead of the signal ending the program with everything unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    MainDialog window(files);
    window.SetStartOptions(start);
    // Asked to end (logout, kill, Ctrl+C): the window closes as if the user closed it.
    TerminationRequest termination(window);
    window.exec();
    return 0;
}
