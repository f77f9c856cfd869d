#pragma once

struct MainDialogFiles;

// The application object: prepares the process for the main window, runs that window modally and
// lets the program end when it closes. The command line is not read.
class TerminalApp
{
public:
    // Runs the start sequence and the main window on the process's own files; returns the
    // process's exit code. Needs a QApplication.
    int Run();
    // The same on the files given (tests point them at a folder of their own).
    int Run(const MainDialogFiles& files);
};
