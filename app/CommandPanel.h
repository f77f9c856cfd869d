#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CommandDocument;
class FileFolders;
class QListWidget;
class QWidget;
class TransmitEngine;
struct TerminalOptions;

// The main window's command side: shows the command document in the command list box, edits it
// through the Edit Command dialog, loads and saves it as command files (asking about unsaved
// work first), and sends its commands through the transmit engine. What a load or save changes
// outside the list (the title, the port's line settings) it signals to the window.
class CommandPanel : public QObject
{
    Q_OBJECT

public:
    // A menu command or button identifier and what choosing it does, given its check mark.
    using Handler = std::pair<int, std::function<void(bool)>>;

    // Everything belongs to the window and must outlive the panel. handshaking gives the port's
    // handshaking mode, which a command file may change (lineSettingsLoaded); window is the
    // parent of the panel's dialogs; isWindowClosed says whether the window has gone through its
    // destroy step; the file dialogs start in the command files' folder of folders.
    CommandPanel(CommandDocument& document, const TerminalOptions& options,
        std::function<int32_t()> handshaking, TransmitEngine& transmit, QListWidget& list,
        QWidget& window, std::function<bool()> isWindowClosed, FileFolders& folders);

    // The menu commands and buttons of the command side, for the window to connect.
    std::vector<Handler> Handlers();

    // Fills the list box from the commands, one line per command; no line is selected.
    void RebuildCommandList();
    // Sets whether list lines show command data as text, as the commands and Hex Mode now call
    // for; lines already in the list box keep their form until it is rebuilt.
    void UpdateListShowsText();
    // The selected line of the list box, -1 for none.
    int SelectedCommand() const;

    // Loads a command file and shows it: list, line settings, title, first line selected.
    // Returns the document's Load result; a file that cannot be read changes nothing.
    bool LoadCommands(const std::string& path);
    // The start-up load of the stored command file; a new set when there is none or it fails.
    void LoadStoredCommands();
    // Before the working set is replaced or the window closes: with unsaved changes, asks
    // "Save changes to <file>?". True to go on (no changes, No, or Yes and saved); false for
    // Cancel or a save that failed or was cancelled.
    bool AskToSaveChanges();
    // Sends the command of a hot key ("1" to "9", "A" to "D"); true when one was sent.
    bool SendHotKey(int virtualKey);

signals:
    // The window's command file is now path: its name goes into the title.
    void commandFileShown(const std::string& path);
    // A command file was loaded: the port's line settings may have changed, and handshaking is
    // the mode it asks for.
    void lineSettingsLoaded(int32_t handshaking);

private:
    // Command data is shown and edited in the hex form.
    bool HexMode() const;
    // Appends the list box line of the command at index.
    void AddCommandLine(int index);
    // A new, empty working set, shown.
    void ResetCommands();
    // Saves to the current file, through Save As when the set was never saved or loaded.
    bool SaveCommands();
    // Save As; true when saved.
    bool SaveCommandsAs();
    void OnNew();
    void OnOpen();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    // The selected command's index; with none, -1 after saying why: whenEmpty for an empty list,
    // else "Select command!".
    int SelectedOrSayWhy(const char* whenEmpty) const;
    void OnTerminator();

    CommandDocument& document_;
    const TerminalOptions& options_;
    std::function<int32_t()> handshaking_;
    TransmitEngine& transmit_;
    QListWidget& list_;
    QWidget& window_;
    std::function<bool()> isWindowClosed_;
    FileFolders& folders_;
};
