#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CaptureFile;
class CommandDocument;
class CounterDisplay;
class CSerialWnd;
class DataDisplay;
class ElapsedTime;
class FileFolders;
class MainWindowControls;
class MessageSink;
class QWidget;
class ReceivePath;
struct ByteCounters;
struct TerminalOptions;

// The Data menu's commands on the received data: Hex Mode and ASCII Filter, the capture of
// Store Rx Data, Save Data File (the shown lines as a log file), Clear, and Upload File to the
// port. They work on what the main window owns; the window connects the menu's identifiers to
// Handlers().
class DataCommands
{
public:
    // A menu command or button identifier and what choosing it does, given its check mark.
    using Handler = std::pair<int, std::function<void(bool)>>;

    // Everything belongs to the window and must outlive the commands.
    struct Target
    {
        QWidget& window; // parent of the dialogs, disabled while an upload runs
        MainWindowControls& controls; // the Data menu's check marks, the data and console views
        DataDisplay& display;
        ReceivePath& receive;
        CaptureFile& capture;
        std::string captureFile; // where Store Rx Data captures
        TerminalOptions& options;
        const CommandDocument& document; // the delays and the log file name
        CSerialWnd& port;
        ElapsedTime& timing;
        ByteCounters& counters;
        CounterDisplay& counterDisplay;
        MessageSink& messages;
        FileFolders& folders; // where Save Data File and Upload File start
        std::function<void()> clearCounters; // the counters and their display back to none
    };

    explicit DataCommands(Target target);

    // The Data menu's commands and buttons, for the window to connect.
    std::vector<Handler> Handlers();

    // Clears the Store Rx Data check mark and says in the data view why the capture stopped.
    void CaptureStopped();

private:
    // The three toggles: the menu item has flipped its check mark already when its handler
    // runs, so checked is the new state.
    void OnHexMode(bool checked);
    void OnAsciiFilter(bool checked);
    void OnStoreRxData(bool checked);
    void OnSaveDataFile();
    void OnClear();
    void OnUploadFile();
    // Sets the check mark of the Data menu's command id as MainWindowControls::SetMenuCheck.
    int SetDataMenuCheck(int id, int value);

    Target target_;
};
