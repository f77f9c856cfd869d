#pragma once

#include <functional>
#include <string>

class DataDisplay;
class FileFolders;
class MainWindowControls;
class QWidget;
class SessionLog;
struct TerminalOptions;

// Data > Log to File...: the check mark starts the session log after its dialog (where, append
// or anew, response times) and clears it to stop the log. A log without a file of the user's
// gets a name of date, time and port in the folder of data files last chosen (Save Data File,
// the log's Browse...), else in the program's data folder. The choice is kept in the options, and
// a log left on starts again at the next start, in a new file unless it appends to one.
class LogCommand
{
public:
    // Everything belongs to the window and must outlive the command.
    struct Target
    {
        QWidget& window; // parent of the dialog and the message boxes
        MainWindowControls& controls; // the menu's check mark
        DataDisplay& display; // status lines
        SessionLog& log;
        TerminalOptions& options; // options.log
        FileFolders& folders; // the folder of data files last chosen
        std::string dataFolder; // the program's data folder, where the capture file goes
        std::function<std::string()> portName; // for the file's name
    };

    explicit LogCommand(Target target);

    // The menu command's handler, given its new check mark.
    void OnLogToFile(bool checked);
    // At the window's start: the log starts again when it was left on; a failure is said in a
    // status line.
    void Resume();
    // A write failed and the log has closed: the check mark goes, and a status line says why.
    void Stopped();

private:
    // Opens the log as options.log says; false when it could not be opened (Error() of the
    // log's file says why).
    bool Start();
    void SetCheck(bool on);

    Target target_;
};
