#include "app/CommandPanel.h"

#include "app/ListBoxSelection.h"

#include "commands/CommandDocument.h"
#include "controls/FileFolders.h"
#include "controls/MessageBox.h"
#include "dialogs/EditCommandDialog.h"
#include "resources/Ids.h"
#include "session/TerminationSignal.h"
#include "session/TransmitEngine.h"
#include "settings/Paths.h"
#include "settings/TerminalOptions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>

#include <optional>

namespace {

// "*", not "*.*": here a file name need not hold a dot, and "All Files" must show those too.
const QStringList kCommandFileFilters
    = {QStringLiteral("Terminal Command files (*.tcf)"), QStringLiteral("All Files (*)")};

// Runs a file dialog over command files, starting in the folder of the current command file
// path (or the command files' last folder) with its name; the chosen file's path, its folder
// kept for the next dialog, or nothing when the user cancels.
std::optional<std::string> RunCommandFileDialog(
    QFileDialog& chooser, FileFolders& folders, const std::string& path)
{
    chooser.setNameFilters(kCommandFileFilters);
    chooser.setDirectory(folders.StartFolder(FileKind::Commands, path));
    chooser.selectFile(QString::fromLocal8Bit(PathFileName(path).c_str()));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    folders.Chosen(FileKind::Commands, chooser.selectedFiles().front());
    return chooser.selectedFiles().front().toLocal8Bit().toStdString();
}

} // namespace

CommandPanel::CommandPanel(CommandDocument& document, const TerminalOptions& options,
    std::function<int32_t()> handshaking, TransmitEngine& transmit, QListWidget& list,
    QWidget& window, std::function<bool()> isWindowClosed, FileFolders& folders)
    : document_(document)
    , options_(options)
    , handshaking_(std::move(handshaking))
    , transmit_(transmit)
    , list_(list)
    , window_(window)
    , isWindowClosed_(std::move(isWindowClosed))
    , folders_(folders)
{
    connect(&list_, &QListWidget::itemDoubleClicked, this, [this] { transmit_.SendCommand(); });
}

std::vector<CommandPanel::Handler> CommandPanel::Handlers()
{
    return {
        {ID_FILE_NEW, [this](bool) { OnNew(); }},
        {ID_FILE_OPEN, [this](bool) { OnOpen(); }},
        {ID_FILE_SAVE_AS, [this](bool) { SaveCommandsAs(); }},
        {ID_COMMAND_ADD, [this](bool) { OnAdd(); }},
        {ID_COMMAND_EDIT, [this](bool) { OnEdit(); }},
        {ID_COMMAND_DELETE, [this](bool) { OnDelete(); }},
        {ID_COMMAND_TERMINATOR, [this](bool) { OnTerminator(); }},
        {ID_COMMAND_SEND, [this](bool) { transmit_.SendCommand(); }},
        {ID_COMMAND_SEND_ALL, [this](bool) { transmit_.SendAll(); }},
    };
}

bool CommandPanel::HexMode() const
{
    return options_.hexMode != 0;
}

void CommandPanel::AddCommandLine(int index)
{
    // The list box shows the first kMaxCommandLines commands only.
    if (index >= kMaxCommandLines)
        return;
    const CommandSet& set = document_.Set();
    const std::string line = CommandLineText(set.commands.At(index), index, set.listShowsText,
        options_.showCommandNumbers != 0, options_.showCommandData != 0);
    list_.addItem(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}

void CommandPanel::UpdateListShowsText()
{
    document_.Set().listShowsText = ComputeListShowsText(document_.Set().commands, HexMode());
}

void CommandPanel::RebuildCommandList()
{
    list_.clear();
    for (int i = 0; i < document_.Set().commands.Count(); ++i)
        AddCommandLine(i);
}

int CommandPanel::SelectedCommand() const
{
    return ListBoxSelection(list_).Selected();
}

bool CommandPanel::LoadCommands(const std::string& path)
{
    // A file that cannot be read changes nothing, the title included.
    if (!QFileInfo(QString::fromLocal8Bit(path.c_str())).isReadable())
        return false;
    MessageBoxSink messages;
    int32_t handshaking = handshaking_();
    const bool loaded = document_.Load(path, HexMode(), handshaking, messages);
    RebuildCommandList();
    emit lineSettingsLoaded(handshaking);
    // After an error the title already names the new file, while the path stays the old one.
    emit commandFileShown(path);
    list_.setCurrentRow(0);
    return loaded;
}

void CommandPanel::LoadStoredCommands()
{
    if (document_.FilePath().empty() || !LoadCommands(document_.FilePath()))
        ResetCommands();
}

void CommandPanel::ResetCommands()
{
    document_.New();
    RebuildCommandList();
    emit commandFileShown(document_.FilePath());
}

bool CommandPanel::AskToSaveChanges()
{
    if (!document_.HasUnsavedWork())
        return true;
    const std::string question = "Save changes to " + PathFileName(document_.FilePath()) + "?";
    const Answer answer = AskYesNoCancel(QString::fromLocal8Bit(question.c_str()));
    // A termination signal that came while the question was open has closed the box: the
    // window has closed meanwhile (nothing more to do), or this question was part of closing
    // it, which then goes on, without saving.
    if (isWindowClosed_())
        return false;
    if (IsTerminationRequested())
        return true;
    if (answer == Answer::Cancel)
        return false;
    return answer == Answer::No || SaveCommands();
}

bool CommandPanel::SaveCommands()
{
    if (!document_.HasFile())
        return SaveCommandsAs();
    if (!document_.Save(document_.FilePath(), !HexMode())) {
        ShowMessage("Error open file!");
        return false;
    }
    return true;
}

bool CommandPanel::SaveCommandsAs()
{
    QFileDialog chooser(&window_);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix(QStringLiteral("tcf"));
    const std::optional<std::string> path
        = RunCommandFileDialog(chooser, folders_, document_.FilePath());
    if (!path)
        return false;
    if (!document_.Save(*path, !HexMode())) {
        ShowMessage("Error open file!"); // never let a failed save pass for a saved list
        return false;
    }
    emit commandFileShown(document_.FilePath());
    return true;
}

void CommandPanel::OnNew()
{
    // Unsaved changes are asked about instead; without them, the list is deleted on OK.
    if (document_.HasUnsavedWork() ? !AskToSaveChanges()
                                   : !AskConfirmation(QStringLiteral("Delete all commands?")))
        return;
    ResetCommands();
}

void CommandPanel::OnOpen()
{
    if (!AskToSaveChanges())
        return;
    QFileDialog chooser(&window_);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (const std::optional<std::string> path
        = RunCommandFileDialog(chooser, folders_, document_.FilePath()))
        LoadCommands(*path);
}

void CommandPanel::OnAdd()
{
    if (document_.IsFull()) {
        ShowMessage("Too many commands!");
        return;
    }
    Command command;
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, HexMode(), command, &window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    document_.Set().commands.Append(command);
    // The new line takes the form the list had so far; the next rebuild applies the new one.
    AddCommandLine(document_.Set().commands.Count() - 1);
    UpdateListShowsText();
}

int CommandPanel::SelectedOrSayWhy(const char* whenEmpty) const
{
    if (list_.count() == 0) {
        ShowMessage("%s", whenEmpty);
        return -1;
    }
    const int selected = SelectedCommand();
    if (selected < 0)
        ShowMessage("Select command!");
    return selected;
}

void CommandPanel::OnEdit()
{
    if (SelectedOrSayWhy("Create a new command first!") < 0)
        return;
    Command copy = document_.Set().commands.At(SelectedCommand());
    EditCommandDialog dialog(EditCommandDialog::kCommandMode, HexMode(), copy, &window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    document_.Set().commands.Replace(SelectedCommand(), copy);
    UpdateListShowsText();
    RebuildCommandList();
}

void CommandPanel::OnDelete()
{
    if (SelectedOrSayWhy("Nothing to delete!") < 0)
        return;
    if (!AskConfirmation(QStringLiteral("Delete current command?")))
        return;
    document_.Set().commands.Remove(SelectedCommand());
    // The lines keep their text-or-hex form: it is worked out again at the next Add, Edit or
    // load, not here.
    RebuildCommandList();
}

void CommandPanel::OnTerminator()
{
    Command copy = document_.Set().terminator;
    EditCommandDialog dialog(EditCommandDialog::kTerminatorMode, HexMode(), copy, &window_);
    if (dialog.exec() == QDialog::Accepted)
        document_.Set().terminator = copy;
}

bool CommandPanel::SendHotKey(int virtualKey)
{
    // "1" to "9" send commands 1 to 9, "A" to "D" commands 10 to 13.
    int number = 0;
    if (virtualKey >= '1' && virtualKey <= '9')
        number = virtualKey - '0';
    else if (virtualKey >= 'A' && virtualKey <= 'D')
        number = virtualKey - 'A' + 10;
    return number != 0 && transmit_.SendCommandByNumber(number);
}
