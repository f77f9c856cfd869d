#pragma once

// The application object: prepares the process for the main window, runs that window modally and
// lets the program end when it closes. The command line is not read.
class TerminalApp
{
public:
    // Runs the start sequence and the main window; returns the process's exit code. Needs a
    // QApplication.
    int Run();
};
