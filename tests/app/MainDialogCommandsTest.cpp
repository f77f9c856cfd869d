/*
 * Drives the main window through its command list. It covers Add, Edit, Delete and Send by
 * buttons, menu actions and keys, saving and opening command files, the save question on Exit,
 * Open and New, and termination signals. Each modal dialog is answered by a zero-time timer queued
 * before the action that opens it; the timer fires inside the dialog's own event loop. Message
 * boxes and questions go to the fixture's recorder, which keeps their texts, and its answer field
 * chooses the reply to each question.
 */
#include "app/MainDialog.h"

#include "app/TerminationRequest.h"
#include "controls/DataView.h"
#include "dialogs/EditCommandDialog.h"
#include "resources/Ids.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/WaitLimit.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <unistd.h>

namespace {

// The next Edit Command dialog is filled in by fill and closed with the button buttonId.
void AnswerEditDialog(std::function<void(QDialog&)> fill, int buttonId = IDOK)
{
    // The timer fires once the dialog's modal loop runs, so by then the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [fill, buttonId] {
        auto* dialog = qobject_cast<EditCommandDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT only leaves the lambda; the test then goes on and checks what the action
        // left behind.
        ASSERT_NE(dialog, nullptr);
        fill(*dialog);
        // The button is found by the object name made from its resource id, such as IDOK or
        // IDCANCEL.
        QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(buttonId)), Qt::LeftButton);
        // When the click leaves the dialog open, as it does with empty data, reject closes it so
        // the triggering action can return.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Gives a filler that types name and data into the dialog's Name and Data edits.
std::function<void(QDialog&)> Enter(const QString& name, const QString& data)
{
    return [name, data](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(ObjectName(IDC_COMMAND_NAME))->setText(name);
        dialog.findChild<QLineEdit*>(ObjectName(IDC_COMMAND_DATA))->setText(data);
    };
}

} // namespace

class MainDialogCommands : public MainDialogTest
{
protected:
    // The fixture's Child looks up a widget by its resource id.
    QListWidget* List() { return Child<QListWidget>(IDC_COMMAND_LIST); }
    QStringList Lines()
    {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i)
            lines << List()->item(i)->text();
        return lines;
    }
    void Add(const QString& name, const QString& data)
    {
        AnswerEditDialog(Enter(name, data));
        QTest::mouseClick(Child<QPushButton>(ID_COMMAND_ADD), Qt::LeftButton);
    }
    // Copies the recorded boxes into a vector so that EXPECT_EQ can show both sides in order.
    std::vector<QString> Messages() { return {messages.boxes.begin(), messages.boxes.end()}; }
};

// The expected boxes follow the calls in order. Edit, Delete and Send on the empty list give
// "Create a new command first!", "Nothing to delete!" and "Create a new command first!". After one
// Add with the selection cleared, Edit and Delete each give "Select command!".
TEST_F(MainDialogCommands, EditingCommandsOnAnEmptyListOrWithoutSelectionIsRefused)
{
    Open();
    Action(ID_COMMAND_EDIT)->trigger();
    Action(ID_COMMAND_DELETE)->trigger();
    Action(ID_COMMAND_SEND)->trigger();
    Add("a", "01");
    List()->clearSelection();
    Action(ID_COMMAND_EDIT)->trigger();
    Action(ID_COMMAND_DELETE)->trigger();
    EXPECT_EQ(Messages(),
        (std::vector<QString> {"Create a new command first!", "Nothing to delete!",
            "Create a new command first!", "Select command!", "Select command!"}));
}

// Each line is numbered by its position, so the numbers follow every Add, Edit and Delete.
TEST_F(MainDialogCommands, AddEditDeleteKeepListAndLinesInStep)
{
    MainDialog& window = Open();
    Add("one", "01");
    Add("two", "02");
    Add("three", "03");
    EXPECT_EQ(Lines(), (QStringList {"1. one", "2. two", "3. three"}));

    // An empty Data edit keeps the dialog open; Cancel then leaves the list alone.
    AnswerEditDialog(Enter("four", ""));
    Action(ID_COMMAND_ADD)->trigger();
    EXPECT_EQ(Messages().back(), "Enter command data!");
    EXPECT_EQ(window.Commands().commands.Count(), 3);

    // Row 1 is the second command, "two", which Edit then replaces.
    List()->setCurrentRow(1);
    AnswerEditDialog(Enter("TWO", "22 23"));
    QTest::mouseClick(Child<QPushButton>(ID_COMMAND_EDIT), Qt::LeftButton);
    EXPECT_EQ(Lines(), (QStringList {"1. one", "2. TWO", "3. three"}));
    // "22 23" is two hex bytes, so the edited command holds 2.
    EXPECT_EQ(window.Commands().commands.At(1).count, 2);
    // An edit leaves no command selected.
    EXPECT_EQ(window.SelectedCommand(), -1);

    List()->setCurrentRow(1);
    Action(ID_COMMAND_DELETE)->trigger();
    // Delete asks first; the recorder's answer lets the deletion go on, and "three" moves up to
    // number 2.
    EXPECT_EQ(Messages().back(), "Delete current command?");
    EXPECT_EQ(window.SelectedCommand(), -1);
    Add("new", "04");
    EXPECT_EQ(Lines(), (QStringList {"1. one", "2. three", "3. new"}));
}

// Whether the lines show command data as text is worked out at Add, Edit and load, not at
// Delete: deleting the last binary command leaves the list in the hex form, and the next Add
// turns it to text for the rebuild after it.
TEST_F(MainDialogCommands, DeleteKeepsTheListsFormUntilTheNextAdd)
{
    // VIEWHEX=0 and VIEWCMDDATA=1 show command data as text where possible. Because one command is
    // binary (01), the whole list starts in hex form.
    const std::string commandFile = dir.File("mixed.tcf");
    WriteFileBytes(commandFile, "CMD=text,41 42\r\nCMD=binary,01\r\n");
    WriteFileBytes(files.settingsFile,
        "[Config]\r\nFILE=" + commandFile + "\r\nVIEWHEX=0\r\nVIEWCMDDATA=1\r\n");
    Open();
    EXPECT_EQ(Lines(), (QStringList {"1. text (41 42)", "2. binary (01)"}));
    List()->setCurrentRow(1);
    Action(ID_COMMAND_DELETE)->trigger();
    EXPECT_EQ(Lines(), QStringList {"1. text (41 42)"});

    // The new line takes the form the list had; Add then works out the new one.
    Add("new", "C");
    EXPECT_EQ(Lines(), (QStringList {"1. text (41 42)", "2. new (43)"}));
    List()->setCurrentRow(1);
    Action(ID_COMMAND_DELETE)->trigger();
    // Deleting "new" rebuilds the list with the form Add worked out, so 41 42 now shows as AB.
    EXPECT_EQ(Lines(), QStringList {"1. text (AB)"});
}

TEST_F(MainDialogCommands, EnterOrSpaceOnAFocusedButtonClicksIt)
{
    MainDialog& window = Open();
    int added = 0;
    // Return, keypad Enter and Space on the focused Add button each open the dialog and add one
    // command.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto* add = Child<QPushButton>(ID_COMMAND_ADD);
        add->setFocus();
        AnswerEditDialog(Enter("key", "01"));
        QTest::keyClick(add, key);
        EXPECT_EQ(window.Commands().commands.Count(), ++added) << key;
        EXPECT_TRUE(window.isVisible());
        // Nothing is left waiting for a dialog that did not open.
        QCoreApplication::processEvents();
    }
}

TEST_F(MainDialogCommands, CancelledEditChangesNothing)
{
    MainDialog& window = Open();
    Add("one", "01");
    List()->setCurrentRow(0);
    AnswerEditDialog(Enter("changed", "FF"), IDCANCEL);
    Action(ID_COMMAND_EDIT)->trigger();
    EXPECT_EQ(window.Commands().commands.At(0).name, "one");
    EXPECT_EQ(Lines(), QStringList {"1. one"});
}

TEST_F(MainDialogCommands, SaveNewAndOpenRoundTripTheWorkingSet)
{
    MainDialog& window = Open();
    ASSERT_TRUE(window.Port().IsOpen());
    // Two commands and then a terminator entered through the dialog, with no name and two bytes,
    // give a working set whose every part must survive the round trip.
    Add("Reset", "1B 40 . 1B 52");
    Add("Version", "56 45 52 3F");
    AnswerEditDialog(Enter("", "0D 0A"));
    Action(ID_COMMAND_TERMINATOR)->trigger();
    // The delays and line parameters are stored in the command file too, so they are set here to
    // check them after Open.
    window.Commands().charDelay = 5;
    window.Commands().blockDelay = 100;
    window.Port().SetLineParameters(19200, 7, 2, 0);
    const QStringList lines = Lines();

    const std::string path = dir.File("set");
    AnswerFileDialog(path);
    Action(ID_FILE_SAVE_AS)->trigger();
    EXPECT_EQ(window.windowTitle(), "Ravelin [set.tcf]") << "the default extension is added";

    // New on a saved, unchanged set asks "Delete all commands?" and empties the list, the
    // terminator and the file name.
    Action(ID_FILE_NEW)->trigger();
    EXPECT_EQ(Messages().back(), "Delete all commands?");
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(window.Commands().terminator.count, 0);
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
    // The line parameters are changed after New, so only the file can bring back 19200, 7 data
    // bits and parity 2.
    window.Port().SetLineParameters(9600, 8, 0, 0);

    // Save As added ".tcf", so the file to open is path + ".tcf".
    AnswerFileDialog(path + ".tcf");
    Action(ID_FILE_OPEN)->trigger();
    EXPECT_EQ(Lines(), lines);
    // After a load, the first command is selected.
    EXPECT_EQ(window.SelectedCommand(), 0);
    EXPECT_EQ(window.Commands().terminator.count, 2);
    EXPECT_EQ(window.Commands().charDelay, 5u);
    EXPECT_EQ(window.Commands().blockDelay, 100u);
    EXPECT_EQ(window.Port().GetBaudRate(), 19200);
    EXPECT_EQ(window.Port().GetDataBits(), 7);
    EXPECT_EQ(window.Port().GetParity(), 2);
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "19200");
    EXPECT_EQ(window.Commands().filePath, path + ".tcf");
    EXPECT_EQ(window.windowTitle(), "Ravelin [set.tcf]");
}

// A list that could not be opened again once saved, or a save that failed silently, would lose
// the user's commands.
TEST_F(MainDialogCommands, ListStopsShortOfAnUnloadableFileAndAFailedSaveIsReported)
{
    // With kMaxCommandLines - 1 commands the list is already full: Add refuses before any dialog
    // opens, so no answer is queued.
    MainDialog& window = Open();
    for (int i = 0; i < kMaxCommandLines - 1; ++i)
        window.Commands().commands.Append(Command {});
    QTest::mouseClick(Child<QPushButton>(ID_COMMAND_ADD), Qt::LeftButton);
    EXPECT_EQ(Messages().back(), "Too many commands!");
    EXPECT_EQ(window.Commands().commands.Count(), kMaxCommandLines - 1);

    // Saving into a missing folder cannot open the file; the failure is reported and the title
    // keeps the old name.
    AnswerFileDialog(dir.File("no-such-folder/set.tcf"));
    Action(ID_FILE_SAVE_AS)->trigger();
    EXPECT_EQ(Messages().back(), "Error open file!");
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
}

// A load that stops at a bad line keeps the commands read before it and names the file in the
// title. It reports the line number and text, and filePath stays noname.tcf.
TEST_F(MainDialogCommands, FileWithAnErrorShowsTheLoadersMessageAndKeepsWhatWasRead)
{
    MainDialog& window = Open();
    const std::string bad = dir.File("bad.tcf");
    WriteFileBytes(bad, "CMD=first,01\r\nBAUDRATE=\xE9\r\nCMD=second,02\r\n");
    AnswerFileDialog(bad);
    Action(ID_FILE_OPEN)->trigger();
    // The line's bytes read as Latin-1, as every text of the program.
    EXPECT_EQ(Messages().back(), QString::fromLatin1("Error in TCF file line 2:\nBAUDRATE=\xE9\n"));
    EXPECT_EQ(Lines(), QStringList {"1. first"});
    EXPECT_EQ(window.windowTitle(), "Ravelin [bad.tcf]");
    EXPECT_EQ(window.Commands().filePath, "noname.tcf");
}

// The same kind of error in the file named by the settings at start leaves an empty list: the
// first command is dropped as well and the title shows noname.tcf.
TEST_F(MainDialogCommands, StoredFileWithAnErrorIsDiscardedAtStart)
{
    const std::string bad = dir.File("bad.tcf");
    WriteFileBytes(bad, "CMD=first,01\nnonsense\n");
    WriteFileBytes(files.settingsFile, "[Config]\r\nFILE=" + bad + "\r\n");
    MainDialog& window = Open();
    EXPECT_EQ(Messages(), std::vector<QString> {"Error in TCF file line 2:\nnonsense\n"});
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
}

// The transmit counter adds the bytes of each path. Send of "one" gives 1. Send All adds 1 + 2 for
// 4 and leaves the last command selected. Hot key 2 adds 2 for 6 and hot key 9 adds none. The
// command line "41 42" adds 2 for 8, and a key typed into the data view adds 1 for 9.
TEST_F(MainDialogCommands, SendPathsReachThePort)
{
    MainDialog& window = Open();
    Add("one", "01");
    Add("two", "02 03");
    List()->setCurrentRow(0);
    QTest::mouseClick(Child<QPushButton>(ID_COMMAND_SEND), Qt::LeftButton);
    EXPECT_EQ(window.Counters().tx, 1u);
    Action(ID_COMMAND_SEND_ALL)->trigger();
    EXPECT_EQ(window.Counters().tx, 4u);
    EXPECT_EQ(window.SelectedCommand(), 1);

    // Hot key "2" outside the command line sends the second command; "9" names none.
    // Keys go through the window only when it is active and the control has the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* send = Child<QPushButton>(ID_COMMAND_SEND);
    send->setFocus();
    QTest::keyClick(send, Qt::Key_2);
    EXPECT_EQ(window.Counters().tx, 6u);
    QTest::keyClick(send, Qt::Key_9);
    EXPECT_EQ(window.Counters().tx, 6u);

    auto* line = Child<QLineEdit>(IDC_COMMAND_LINE);
    line->setText("41 42");
    QTest::mouseClick(Child<QPushButton>(IDC_SEND_LINE), Qt::LeftButton);
    EXPECT_EQ(window.Counters().tx, 8u);
    // Sending the command line leaves its text in place.
    EXPECT_EQ(line->text(), "41 42");

    auto* view = Child<QWidget>(IDC_DATA_VIEW);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(window.Counters().tx, 9u);
}

// 1000 repetitions of one byte would keep the send going far past the exit, so the check is that
// the data view holds at most 4 lines once the window is gone.
TEST_F(MainDialogCommands, ClosingTheWindowEndsARepeatedSend)
{
    MainDialog& window = Open();
    AnswerEditDialog([](QDialog& dialog) {
        Enter("many", "01")(dialog);
        // The repeat edit makes the command be sent 1000 times.
        dialog.findChild<QLineEdit*>(ObjectName(IDC_COMMAND_REPEAT))->setText("1000");
    });
    Action(ID_COMMAND_ADD)->trigger();
    List()->setCurrentRow(0);
    // Exit is chosen while the first repetition's events are processed; the window's port is
    // then closed, and what is left of the run must not go on writing into the hidden window.
    QTimer::singleShot(0, [this] { Action(ID_APP_EXIT)->trigger(); });
    Action(ID_COMMAND_SEND)->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_LE(Child<DataView>(IDC_DATA_VIEW)->LineCount(), 4);
}

// Reads the open dialog's filters and rejects it. The pattern between "All Files (" (11
// characters) and the closing ")" must match names without an extension, names with one extension
// and names with several.
TEST_F(MainDialogCommands, AllFilesFilterOfTheOpenDialogShowsNamesWithoutExtension)
{
    Open();
    QStringList filters;
    QTimer::singleShot(0, [&filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    Action(ID_FILE_OPEN)->trigger();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Terminal Command files (*.tcf)");
    const QString all = filters[1];
    ASSERT_TRUE(all.startsWith("All Files (") && all.endsWith(')'));
    const QString pattern = all.mid(11).chopped(1);
    for (const char* name : {"commands", "modem.tcf", "setup.v2.txt"}) {
        EXPECT_TRUE(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                        .match(QString::fromLatin1(name))
                        .hasMatch())
            << name;
    }
}

// A working set loaded from one.tcf and then changed by adding a command.
class SaveQuestion : public MainDialogCommands
{
protected:
    // Each call opens a window on one.tcf and adds "added", so the set differs from the file.
    MainDialog& OpenChanged()
    {
        WriteFileBytes(commandFile, kContent);
        WriteFileBytes(files.settingsFile, "[Config]\nFILE=" + commandFile + "\n");
        MainDialog& window = Open();
        EXPECT_EQ(Lines(), QStringList {"1. hello"});
        Add("added", "02");
        return window;
    }
    // True only when the added command has reached one.tcf.
    bool Saved() { return ReadFileBytes(commandFile).find("CMD=added,02") != std::string::npos; }
    bool Unchanged() { return ReadFileBytes(commandFile) == kContent; }
    QStringList Questions() const { return messages.questions; }

    // The command file's exact bytes, which Unchanged compares against.
    static constexpr char kContent[] = "CMD=hello,41\r\n";
    const std::string commandFile = dir.File("one.tcf");
};

// Each answer runs on a freshly changed window. Cancel keeps the window and its list, No closes
// without saving, and Yes saves and closes.
TEST_F(SaveQuestion, ExitAsksAndEachAnswerDoesWhatItSays)
{
    for (const Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        MainDialog& window = OpenChanged();
        messages.questions.clear();
        messages.answer = answer;
        Action(ID_APP_EXIT)->trigger();
        EXPECT_EQ(Questions(), QStringList {"Save changes to one.tcf?"});
        EXPECT_EQ(window.isVisible(), answer == Answer::Cancel);
        EXPECT_EQ(Saved(), answer == Answer::Yes);
        EXPECT_EQ(Unchanged(), answer != Answer::Yes);
        if (answer == Answer::Cancel) {
            EXPECT_EQ(Lines(), (QStringList {"1. hello", "2. added"}));
            messages.answer = Answer::No;
            // With the answer set to No, this second question lets the window close, so two
            // questions are recorded in all.
            window.close(); // closing the window asks the same question
            EXPECT_EQ(Questions().size(), 2);
            EXPECT_FALSE(window.isVisible());
        }
    }
}

// Open asks about the changes before any file dialog. Cancel opens no file dialog, so none is
// answered for it; No and Yes load other.tcf.
TEST_F(SaveQuestion, OpenAsksBeforeTheFileDialog)
{
    const std::string other = dir.File("other.tcf");
    WriteFileBytes(other, "CMD=other,4F\r\n");
    for (const Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        MainDialog& window = OpenChanged();
        messages.questions.clear();
        messages.answer = answer;
        if (answer != Answer::Cancel)
            AnswerFileDialog(other);
        Action(ID_FILE_OPEN)->trigger();
        EXPECT_EQ(Questions(), QStringList {"Save changes to one.tcf?"});
        const QStringList expected = answer == Answer::Cancel ? QStringList {"1. hello", "2. added"}
                                                              : QStringList {"1. other"};
        EXPECT_EQ(Lines(), expected);
        EXPECT_EQ(Saved(), answer == Answer::Yes);
        // Loaded just now: nothing to ask about at the end.
        messages.answer = Answer::Cancel;
        // The freshly loaded file has no changes, so the close asks nothing even though the
        // recorder would answer Cancel.
        if (answer != Answer::Cancel) {
            window.close();
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(Questions().size(), 1);
        }
        // Answering No lets this close succeed for the Cancel round too, whose changes are still
        // unsaved.
        messages.answer = Answer::No;
        window.close();
    }
}

// New on a changed set asks to save instead of "Delete all commands?". Cancel keeps the list, No
// empties it, and Yes saves to one.tcf and then empties it.
TEST_F(SaveQuestion, NewAsksInsteadOfDeleteAllAndSavesANewListThroughSaveAs)
{
    for (const Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        MainDialog& window = OpenChanged();
        messages.questions.clear();
        messages.answer = answer;
        Action(ID_FILE_NEW)->trigger();
        EXPECT_EQ(Questions(), QStringList {"Save changes to one.tcf?"});
        EXPECT_EQ(Lines().isEmpty(), answer != Answer::Cancel);
        EXPECT_EQ(Saved(), answer == Answer::Yes);
        messages.answer = Answer::No;
        window.close();
    }

    // A list that was never saved goes through Save As; cancelling that keeps the list.
    MainDialog& window = Open();
    Add("fresh", "03");
    messages.questions.clear();
    messages.answer = Answer::Yes;
    // A set without a file needs Save As; the timer closes that dialog, which cancels the save and
    // keeps the list.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Action(ID_FILE_NEW)->trigger();
    EXPECT_EQ(Questions(), QStringList {"Save changes to noname.tcf?"});
    EXPECT_EQ(Lines(), QStringList {"1. fresh"});

    const std::string path = dir.File("fresh.tcf");
    // This time Save As is answered, so New writes fresh.tcf, empties the list and resets the
    // title to noname.tcf.
    AnswerFileDialog(path);
    Action(ID_FILE_NEW)->trigger();
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_NE(ReadFileBytes(path).find("CMD=fresh,03"), std::string::npos);
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
}

// After Save As, neither New nor closing asks to save. New falls back to "Delete all commands?".
TEST_F(SaveQuestion, NothingIsAskedAfterASaveOrWithoutChanges)
{
    MainDialog& window = OpenChanged();
    Action(ID_DATA_HEX_MODE)->trigger(); // a view switch is no change of the file
    const std::string saved = dir.File("saved.tcf");
    AnswerFileDialog(saved);
    Action(ID_FILE_SAVE_AS)->trigger();
    ASSERT_NE(ReadFileBytes(saved).find("CMD=added,02"), std::string::npos);
    Action(ID_FILE_NEW)->trigger();
    EXPECT_TRUE(Questions().filter("Save changes").isEmpty());
    EXPECT_EQ(messages.boxes.back(), "Delete all commands?");
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Questions().filter("Save changes").isEmpty());
}

// A termination signal may come when nobody is there to answer: the window closes without a
// question, the command file stays as it was, the settings are saved.
TEST_F(SaveQuestion, TerminationSignalAsksNothingAndLeavesTheCommandFile)
{
    MainDialog& window = OpenChanged();
    messages.answer = Answer::Cancel; // a question would keep the window open
    // With termination in place, SIGTERM sent to this process closes the window, as the wait below
    // shows.
    TerminationRequest termination(window);
    kill(getpid(), SIGTERM);
    // qWaitFor keeps processing events until the window is hidden or kWaitLimitMs has passed.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, kWaitLimitMs));
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_TRUE(Unchanged());
    // The settings written at close still name one.tcf as the command file.
    EXPECT_NE(ReadFileBytes(files.settingsFile).find("FILE=" + commandFile), std::string::npos);
}

// The question box runs an event loop of its own: a termination signal that comes while it is
// open closes it and then the window, still without saving.
TEST_F(SaveQuestion, TerminationSignalWhileTheQuestionIsOpenClosesWithoutSaving)
{
    MainDialog& window = OpenChanged();
    TerminationRequest termination(window);
    // A null presenter makes the window show the real QMessageBox, which runs its own event loop.
    SetMessagePresenter(nullptr); // the real box
    QString asked;
    // The timer fires inside the box's loop: it records the question and then raises SIGTERM while
    // the box is still open.
    QTimer::singleShot(0, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            asked = box->text();
        kill(getpid(), SIGTERM);
    });
    window.close();
    // The recorder is put back once close returns, before the checks.
    SetMessagePresenter(&messages);
    EXPECT_EQ(asked, "Save changes to one.tcf?");
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, kWaitLimitMs));
    EXPECT_TRUE(Unchanged());
}
