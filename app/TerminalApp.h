#pragma once

#include <cstdio>
#include <optional>
#include <string>

struct CommandLine;
struct MainDialogFiles;
struct StartOptions;

// The application object: reads the command line, prepares the process for the main window,
// runs that window modally and lets the program end when it closes.
class TerminalApp
{
public:
    // Runs the start sequence and the main window on the process's own files with the command
    // line's choices; returns the process's exit code. Needs a QApplication.
    int Run(const CommandLine& line);
    // The same on the files given (tests point them at a folder of their own).
    int Run(const MainDialogFiles& files, const StartOptions& start);
};

// Exit code of arguments that the program refuses.
constexpr int kUsageExitCode = 2;

// What the command line asks that needs no window: the usage or the version on out (exit code
// 0), or, for arguments that cannot be used (refused by the parser, a command file that cannot
// be read), what is wrong on err (kUsageExitCode). Nothing when the window is to run. Relative
// paths of line are made absolute against currentDirectory first.
std::optional<int> AnswerCommandLine(
    CommandLine& line, const std::string& currentDirectory, std::FILE* out, std::FILE* err);
