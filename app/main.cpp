#include "app/CommandLine.h"
#include "app/TerminalApp.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The arguments are read before any window exists, so that --help and wrong arguments
    // answer without a display.
    CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    std::error_code ignored; // without a current folder, relative paths stay as given
    const std::string currentDirectory = std::filesystem::current_path(ignored).string();
    if (const auto exitCode = AnswerCommandLine(line, currentDirectory, stdout, stderr))
        return *exitCode;
    // Qt reads none of them: the program's own options are the only ones it takes.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    TerminalApp terminal;
    return terminal.Run(line);
}
