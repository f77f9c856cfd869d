/*
 * Tests the main window end to end through the fixture. Each test calls Open() to build the window
 * from the settings file at files.settingsFile, then drives it by clicks, keys and triggered
 * actions. It checks labels, the message boxes recorded in messages, and the settings file written
 * when the window closes. Modal dialogs are answered from QTimer::singleShot callbacks queued
 * before the action that opens them, because the action runs the dialog's own event loop and only
 * returns once the dialog ends. FileSizeLimit scopes make writes fail as on a full disk, and
 * TestManual collects the manual windows that get opened.
 */
#include "app/MainDialog.h"

#include "controls/DataView.h"
#include "controls/MessageBox.h"
#include "resources/Ids.h"
#include "settings/ProgramPaths.h"
#include "settings/TerminalOptions.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestManual.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST_F(MainDialogTest, EveryControlAndMenuCommandCarriesItsIdentifier)
{
    MainDialog& window = Open();
    EXPECT_EQ(window.objectName(), "102");
    // ID_COMMAND_SEND, ID_COMMAND_EDIT, ID_COMMAND_ADD and ID_DATA_CLEAR appear in both lists, so
    // the same identifier names both a button and a menu action. findChild<QWidget*> and
    // findChild<QAction*> keep the two apart.
    for (const int id : {IDC_COUNTERS, IDC_STOP, IDC_CTS, IDC_DSR, IDC_COMMAND_LIST, IDC_DATA_VIEW,
             IDC_COMMAND_LINE, IDC_CD, IDC_RI, IDC_DTR, IDC_RTS, IDC_SEND_LINE, IDC_LINE_MODE,
             IDC_COM_LABEL, IDC_BAUD_LABEL, IDC_FRAME, ID_COMMAND_SEND, ID_COMMAND_EDIT,
             ID_COMMAND_ADD, ID_DATA_CLEAR})
        EXPECT_NE(window.findChild<QWidget*>(ObjectName(id)), nullptr) << id;
    for (const int id :
        {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_APP_EXIT, ID_COMMAND_ADD, ID_COMMAND_EDIT,
            ID_COMMAND_DELETE, ID_COMMAND_SEND, ID_COMMAND_SEND_ALL, ID_COMMAND_TERMINATOR,
            ID_DATA_CLEAR, ID_DATA_BREAK, ID_DATA_HEX_MODE, ID_DATA_ASCII_FILTER, ID_DATA_STORE_RX,
            ID_DATA_SAVE, ID_DATA_UPLOAD, ID_OPTIONS_PORT_SELECT, ID_OPTIONS_PORT_SETTINGS,
            ID_OPTIONS_TRANSFER, ID_OPTIONS_VIEW, ID_APP_ABOUT})
        EXPECT_NE(window.findChild<QAction*>(ObjectName(id)), nullptr) << id;
    const QList<QAction*> menus = window.findChild<QMenuBar*>()->actions();
    // ASSERT rather than EXPECT, because the next line indexes into menus.
    ASSERT_EQ(menus.size(), 6);
    EXPECT_EQ(menus[kDataMenuPosition]->text(), "&Data");
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(MainDialogTest, StartWithoutSettingsOpensComOneAndWritesAllNineKeysAtClose)
{
    MainDialog& window = Open();
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
    EXPECT_TRUE(window.Port().IsOpen()) << "COM1 is the loopback plug without serial devices";
    EXPECT_EQ(Label(IDC_COM_LABEL), "COM1");
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "9600");
    EXPECT_TRUE(Action(ID_DATA_HEX_MODE)->isChecked());
    EXPECT_FALSE(Action(ID_DATA_ASCII_FILTER)->isChecked());
    EXPECT_FALSE(Action(ID_DATA_STORE_RX)->isChecked());
    EXPECT_EQ(Child<QPushButton>(IDC_STOP)->text(), "Stop");
    EXPECT_TRUE(Child<QLineEdit>(IDC_COUNTERS)->text().isEmpty());
    EXPECT_TRUE(messages.boxes.empty());

    // Closing does two things at once: it closes the port and it writes the settings file.
    window.close();
    EXPECT_FALSE(window.Port().IsOpen());
    const std::string ini = ReadFileBytes(files.settingsFile);
    // Each key is found by substring search, so neither the order of the keys nor their section is
    // checked.
    for (const char* line : {"PORT=COM1", "FILE=noname.tcf", "VIEWRXTX=1", "VIEWCMDDATA=0",
             "VIEWCMDNUM=2", "VIEWTXDATA=1", "VIEWHEX=1", "TXTIMEOUT=500", "TXBLOCKSIZE=256"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST_F(MainDialogTest, UnreadableSettingsStartWithDefaultsSayItOnceAndStayAsTheyAre)
{
    // A directory at the settings path makes the read fail with "Is a directory", and it also
    // makes any later write fail.
    std::filesystem::create_directory(files.settingsFile);
    // Capture starts before Open, because the message is printed while the window is being built.
    testing::internal::CaptureStderr();
    MainDialog& window = Open();
    const std::string said = "The settings file " + files.settingsFile
        + " could not be read (Is a directory); the settings will not be saved.";
    EXPECT_EQ(window.windowTitle(), "Ravelin [noname.tcf]");
    EXPECT_EQ(Label(IDC_COM_LABEL), "COM1");
    // The same text that goes to stderr also becomes the first line of the data view.
    EXPECT_EQ(Child<DataView>(IDC_DATA_VIEW)->LineText(0), said);
    window.close();
    // Exactly one copy of the message is printed, even after close has tried to save.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said + "\n");
    // The directory is still empty, so nothing was written into it at close.
    EXPECT_TRUE(std::filesystem::is_empty(files.settingsFile));
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(MainDialogTest, SettingsThatCannotBeSavedStayAsTheyWereAndTheFailureIsSaid)
{
    // The old file is 229 bytes: a 24-byte prefix, 200 'a's and ".tcf\n". The window's own write
    // repeats that long FILE value, so it cannot fit under the limit.
    const std::string old = "[Config]\nPORT=COM1\nFILE=" + std::string(200, 'a') + ".tcf\n";
    WriteFileBytes(files.settingsFile, old);
    MainDialog& window = Open();
    // Capture starts after Open, so only what close prints is checked.
    testing::internal::CaptureStderr();
    {
        // The limit is 229 / 2 = 114 bytes. It holds only inside this scope, so it applies to the
        // save at close and to nothing else.
        FileSizeLimit full(old.size() / 2);
        window.close();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "The settings could not be saved to " + files.settingsFile + " (File too large).\n");
    // The failed save leaves the old bytes in place.
    EXPECT_EQ(ReadFileBytes(files.settingsFile), old);
    // Exactly one entry remains, so the failed save leaves no temporary or partial file next to
    // the settings file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST_F(MainDialogTest, HexModeCheckMarkFollowsTheStoredValue)
{
    // Only the low 8 bits are kept; any other nonzero value is hex mode, checked.
    const struct
    {
        const char* stored;
        bool checked;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"256", false}, {"257", true}};
    for (const auto& c : cases) {
        // A file of its own: the previous window writes its settings when it goes.
        files.settingsFile = dir.File(std::string("hex") + c.stored + ".INI");
        WriteFileBytes(files.settingsFile, std::string("[Config]\nVIEWHEX=") + c.stored + "\n");
        MainDialog& window = Open();
        EXPECT_EQ(Action(ID_DATA_HEX_MODE)->isChecked(), c.checked) << c.stored;
        // The stored option is normalised to 0 or 1. "2" gives 1, 256 (0x100) keeps a low byte of
        // 0 and gives 0, and 257 keeps 1.
        EXPECT_EQ(window.ViewAndTransferOptions().hexMode, c.checked ? 1 : 0) << c.stored;
    }
}

TEST_F(MainDialogTest, PortThatCannotOpenIsReportedAndForgotten)
{
    // The [Ports] map points COM3 at a path that does not exist, so opening the port fails during
    // Open.
    WriteFileBytes(files.settingsFile,
        "[Config]\nPORT=COM3\nVIEWHEX=0\n[Ports]\nCOM3=" + dir.File("no-such-device") + "\n");
    MainDialog& window = Open();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0], "Error open COM3 !");
    EXPECT_FALSE(messages.details[0].isEmpty()) << "the reason goes with the message";
    EXPECT_FALSE(window.Port().IsOpen());
    // Both port labels are blanked when the open fails.
    EXPECT_EQ(Label(IDC_COM_LABEL), "");
    EXPECT_EQ(Label(IDC_BAUD_LABEL), "");
    // VIEWHEX=0 is still applied even though the port failed.
    EXPECT_FALSE(Action(ID_DATA_HEX_MODE)->isChecked());

    // The window works on without a port.
    QTest::mouseClick(Child<QLabel>(IDC_LINE_MODE), Qt::LeftButton);
    EXPECT_EQ(Label(IDC_LINE_MODE), "ASC");
    // Clicking the baud label with no open port asks for a port instead of opening the settings.
    QTest::mouseClick(Child<QLabel>(IDC_BAUD_LABEL), Qt::LeftButton);
    EXPECT_EQ(messages.boxes.back(), "Select Port, please!");

    window.close();
    const std::string ini = ReadFileBytes(files.settingsFile);
    // The trailing newline makes only an empty PORT value match.
    EXPECT_NE(ini.find("PORT=\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("COM3=" + dir.File("no-such-device")), std::string::npos)
        << "the device map is written back";
}

TEST_F(MainDialogTest, LayoutFollowsTheClientSizeAndTheWindowKeepsItsMinimum)
{
    MainDialog& window = Open();
    QWidget* client = Child<QWidget>(IDC_DATA_VIEW)->parentWidget();
    // Adding the frame difference (window height minus client height) makes the client area come
    // out at exactly 600 by 500.
    window.resize(600, 500 + (window.height() - client->height()));
    // Lets the resize and the layout run before the sizes are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(client->size(), QSize(600, 500));
    EXPECT_EQ(Child<QWidget>(IDC_DATA_VIEW)->geometry(), QRect(329, 34, 253, 417));
    EXPECT_EQ(Child<QWidget>(IDC_FRAME)->geometry(), QRect(7, 0, 586, 464));
    // The command list ends 128 pixels above the client bottom: 500 - 128 = 372.
    EXPECT_EQ(Child<QWidget>(IDC_COMMAND_LIST)->geometry().bottom() + 1, 500 - 128);
    const struct
    {
        int id;
        int y;
    } rows[] = {{ID_COMMAND_SEND, 386}, {ID_COMMAND_ADD, 386}, {IDC_COMMAND_LINE, 427},
        {IDC_LINE_MODE, 427}, {IDC_SEND_LINE, 427}, {IDC_DTR, 474}, {IDC_RI, 474}, {IDC_STOP, 472},
        {IDC_COUNTERS, 472}, {IDC_BAUD_LABEL, 472}};
    for (const auto& row : rows)
        EXPECT_EQ(Child<QWidget>(row.id)->y(), row.y) << row.id;

    // A resize below the minimum is clamped to at least 450 by 400.
    window.resize(100, 100);
    EXPECT_GE(window.width(), 450);
    EXPECT_GE(window.height(), 400);
}

// The window comes back where it was closed, kept on the screen; its size goes to the settings
// file at close.
TEST_F(MainDialogTest, WindowComesBackWhereItWasAndOnTheScreen)
{
    // The available area is the screen minus areas such as task bars. It is used to work out where
    // an off-screen window should land.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char* stored;
        QRect expected;
    } cases[] = {
        {"WindowX=30\nWindowY=40\nWindowWidth=620\nWindowHeight=470\n", QRect(30, 40, 620, 470)},
        {"WindowX=9000\nWindowY=-9000\nWindowWidth=620\nWindowHeight=470\n",
            QRect(QPoint(), QSize(620, 470)).translated(screen.center() - QPoint(310, 235))},
    };
    for (const auto& c : cases) {
        WriteFileBytes(files.settingsFile, std::string("[Options]\n") + c.stored);
        MainDialog& window = Open();
        EXPECT_EQ(window.geometry().size(), c.expected.size()) << c.stored;
        // Allows up to 2 pixels of rounding in the centre, measured as Manhattan distance.
        EXPECT_LE((window.geometry().center() - c.expected.center()).manhattanLength(), 2)
            << c.stored;
        // Close writes the geometry back; the next case overwrites the file before it opens again.
        window.close();
    }

    // This window reads the geometry that the last case's close wrote.
    MainDialog& window = Open();
    window.resize(700, 480);
    window.close();
    const std::string ini = ReadFileBytes(files.settingsFile);
    for (const char* line : {"WindowWidth=700", "WindowHeight=480", "WindowMaximized=0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST_F(MainDialogTest, EnterAndEscapeNeverCloseTheWindow)
{
    MainDialog& window = Open();
    // Each of the three focus targets gets Escape and then Return, and the window has to stay
    // visible after both.
    for (const int id : {ID_COMMAND_SEND, IDC_COMMAND_LINE, IDC_COMMAND_LIST}) {
        Child<QWidget>(id)->setFocus();
        QTest::keyClick(Child<QWidget>(id), Qt::Key_Escape);
        QTest::keyClick(Child<QWidget>(id), Qt::Key_Return);
        EXPECT_TRUE(window.isVisible()) << id;
    }
    Child<QWidget>(IDC_COMMAND_LINE)->setFocus();
    // Ordinary characters still reach the command line, so the key handling swallows only Enter
    // and Escape.
    QTest::keyClicks(Child<QWidget>(IDC_COMMAND_LINE), "3A");
    EXPECT_EQ(Child<QLineEdit>(IDC_COMMAND_LINE)->text(), "3A");
}

TEST_F(MainDialogTest, ModeLabelStopButtonAndDataMenuToggle)
{
    MainDialog& window = Open();
    // The label starts as "Hex". After cycling through "ASC" it reads "HEX", so the first and
    // later spellings differ.
    EXPECT_EQ(Label(IDC_LINE_MODE), "Hex");
    QTest::mouseClick(Child<QLabel>(IDC_LINE_MODE), Qt::LeftButton);
    EXPECT_EQ(Label(IDC_LINE_MODE), "ASC");
    EXPECT_EQ(window.CommandLineMode(), 1);
    QTest::mouseClick(Child<QLabel>(IDC_LINE_MODE), Qt::LeftButton);
    EXPECT_EQ(Label(IDC_LINE_MODE), "HEX");

    QTest::mouseClick(Child<QPushButton>(IDC_STOP), Qt::LeftButton);
    EXPECT_EQ(Child<QPushButton>(IDC_STOP)->text(), "Run");
    QTest::mouseClick(Child<QPushButton>(IDC_STOP), Qt::LeftButton);
    EXPECT_EQ(Child<QPushButton>(IDC_STOP)->text(), "Stop");

    Action(ID_DATA_HEX_MODE)->trigger();
    EXPECT_EQ(window.ViewAndTransferOptions().hexMode, 0);
    EXPECT_FALSE(Action(ID_DATA_HEX_MODE)->isChecked());
    // Returns the new check state as 0 or 1. After the trigger the item was off, yet 2 returns 1,
    // so any nonzero value checks it and 0 clears it.
    EXPECT_EQ(window.SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, 2), 1);
    EXPECT_EQ(window.SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, 1), 1);
    EXPECT_EQ(window.SetMenuCheck(kDataMenuPosition, ID_DATA_HEX_MODE, 0), 0);
}

TEST_F(MainDialogTest, SaveDataFileWritesTheViewsLinesAndRefusesAnEmptyView)
{
    Open();
    // With an empty view, saving stops with a message before any file dialog opens.
    Action(ID_DATA_SAVE)->trigger();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0], "Data list empty!");

    auto& view = *Child<DataView>(IDC_DATA_VIEW);
    // The percent sign checks that the view's text is written verbatim. The trailing newline
    // leaves an empty last line, so the file gets "100% done\n" followed by "\n".
    view.AppendText("100% done\n");
    const std::string log = dir.File("saved.log");
    // Queues the answer for the file dialog that the next trigger opens.
    AnswerFileDialog(log);
    Action(ID_DATA_SAVE)->trigger();
    EXPECT_EQ(ReadFileBytes(log), "100% done\n\n");

    // The folder does not exist, so opening the file fails.
    AnswerFileDialog(dir.File("missing/saved.log"));
    Action(ID_DATA_SAVE)->trigger();
    EXPECT_EQ(messages.boxes.back(), "Error open file!");

    // A full disk is reported, and leaves no part of a log behind.
    view.AppendText(std::string(2000, 'x').c_str());
    {
        // 1000 bytes is less than the 2000 'x's in the view, so the write fails partway.
        FileSizeLimit full(1000);
        AnswerFileDialog(dir.File("full.log"));
        Action(ID_DATA_SAVE)->trigger();
    }
    EXPECT_EQ(messages.boxes.back(), "Error write file!");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                  std::filesystem::directory_iterator()),
        2); // saved.log and the lock file of the open window's settings

    QTest::mouseClick(Child<QPushButton>(ID_DATA_CLEAR), Qt::LeftButton);
    // Clearing the view leaves one empty line, not zero lines.
    EXPECT_EQ(view.LineCount(), 1);
}

namespace {

// Answers the file dialog that is open: notes the folder it starts in, then chooses file, or
// cancels when file is empty.
void AnswerFileDialogNotingStart(QString& start, const std::string& file)
{
    // Works only from a timer callback run while the dialog's event loop is active; at any other
    // time there is no modal widget.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The start folder is read before selectFile can change it.
    start = dialog->directory().absolutePath();
    if (file.empty()) {
        dialog->reject();
        return;
    }
    dialog->selectFile(QString::fromStdString(file));
    QMetaObject::invokeMethod(dialog, "accept");
}

} // namespace

// Each kind of file dialog starts in the last folder of its kind, also after a restart: a device
// browsed in the device map does not move the command files' Save As there.
TEST_F(MainDialogTest, FileDialogsStartInTheLastFolderOfTheirKind)
{
    const std::string sets = dir.File("sets");
    const std::string devices = dir.File("devices");
    MakeDirectories(sets);
    MakeDirectories(devices);
    WriteFileBytes(devices + "/ttyTest", "");
    WriteFileBytes(files.settingsFile, "[Options]\nFolderCommands=" + sets + "\n");
    QString browseStart;
    // Queues a callback for the device-map dialog, which in turn queues another for the file
    // dialog that Browse opens. It then clicks Browse, which blocks until the inner callback
    // answers, and rejects the map. The two timers are nested because each modal dialog blocks the
    // code that opened it.
    const auto browseInDeviceMap = [&] {
        QTimer::singleShot(0, [&] {
            auto* map = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(map, nullptr);
            QTimer::singleShot(
                0, [&] { AnswerFileDialogNotingStart(browseStart, devices + "/ttyTest"); });
            map->findChild<QPushButton*>(ObjectName(IDC_DEVMAP_BROWSE))->click();
            map->reject();
        });
        Action(ID_OPTIONS_DEVICES)->trigger();
    };

    MainDialog& window = Open();
    browseInDeviceMap();
    // With no device folder stored yet, browsing starts in /dev.
    EXPECT_EQ(browseStart, "/dev");
    QString saveStart;
    // An empty file name makes the helper cancel Save As once it has noted the start folder.
    QTimer::singleShot(0, [&] { AnswerFileDialogNotingStart(saveStart, {}); });
    Action(ID_FILE_SAVE_AS)->trigger();
    // Save As still starts in FolderCommands, even though a device was just browsed elsewhere.
    EXPECT_EQ(saveStart.toStdString(), sets);
    window.close();
    const std::string settings = ReadFileBytes(files.settingsFile);
    EXPECT_NE(settings.find("FolderDevices=" + devices + "\n"), std::string::npos) << settings;

    // A fresh window has to read FolderDevices back from the file the first close wrote.
    Open();
    browseInDeviceMap();
    EXPECT_EQ(browseStart.toStdString(), devices);
}

TEST_F(MainDialogTest, SaveDataFileSuggestsTestLogAlsoAfterAStoredCommandFile)
{
    const std::string commandFile = dir.File("one.tcf");
    WriteFileBytes(commandFile, "CMD=hello,41 42\n");
    WriteFileBytes(files.settingsFile, "[Config]\nFILE=" + commandFile + "\n");
    Open();
    Child<DataView>(IDC_DATA_VIEW)->AppendText("data\n");
    QString suggested;
    QTimer::singleShot(0, [&suggested] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The first selected file is the name the dialog was opened with, before any user choice.
        suggested = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    Action(ID_DATA_SAVE)->trigger();
    EXPECT_TRUE(suggested.endsWith("/test.log")) << suggested.toStdString();
}

TEST_F(MainDialogTest, OptionDialogsChangeTheDelaysAndTheCommandList)
{
    const std::string commandFile = dir.File("one.tcf");
    WriteFileBytes(commandFile, "CMD=hello,41 42\n");
    WriteFileBytes(files.settingsFile, "[Config]\nFILE=" + commandFile + "\n");
    MainDialog& window = Open();
    auto* list = Child<QListWidget>(IDC_COMMAND_LIST);
    ASSERT_EQ(list->count(), 1);
    // The default view numbers each command. After the view options turn numbers off and data on,
    // the list shows the name with its bytes in brackets.
    EXPECT_EQ(list->item(0)->text(), "1. hello");

    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>(ObjectName(IDC_VIEW_COMMAND_NUMBERS))->setChecked(false);
        dialog->findChild<QCheckBox*>(ObjectName(IDC_VIEW_COMMAND_DATA))->setChecked(true);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action(ID_OPTIONS_VIEW)->trigger();
    EXPECT_EQ(list->item(0)->text(), "hello (41 42)");

    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(ObjectName(IDC_CHAR_DELAY))->setText("15");
        dialog->findChild<QLineEdit*>(ObjectName(IDC_BLOCK_DELAY))->setText("250");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action(ID_OPTIONS_TRANSFER)->trigger();
    // The transfer dialog's text fields end up as the command set's delays.
    EXPECT_EQ(window.Commands().charDelay, 15u);
    EXPECT_EQ(window.Commands().blockDelay, 250u);
}

TEST_F(MainDialogTest, AboutOpensModally)
{
    Open();
    QString shown;
    QTimer::singleShot(0, [&] {
        // If no modal widget is up, shown stays empty and the check below fails.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal->objectName();
            modal->close();
        }
    });
    Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(shown, "134");
}

// Help works on a machine with no web browser: F1, the Help menu and the About box's link all
// open the program's own manual window, one at a time.
TEST_F(MainDialogTest, ManualOpensInItsOwnWindowFromF1TheHelpMenuAndTheAboutLink)
{
    TestManual manual;
    MainDialog& window = Open();
    // F1 is delivered only to an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction* help = Action(ID_HELP);
    EXPECT_EQ(help->text(), "&Manual");
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    const QList<QAction*> menus = window.findChild<QMenuBar*>()->actions();
    // The Manual action sits in the last menu.
    EXPECT_TRUE(menus.back()->menu()->actions().contains(help));

    auto* list = Child<QWidget>(IDC_COMMAND_LIST);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F1);
    ASSERT_EQ(TestManual::Windows().size(), 1);
    ManualWindow* shown = TestManual::Windows().front();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->parentWidget(), &window);
    shown->close();
    // Flushes deferred deletions, so the closed manual window has left the list before it is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(TestManual::Windows().isEmpty());

    // Opens the manual again, so a window is already up when the About link is clicked below.
    help->trigger();
    ASSERT_EQ(TestManual::Windows().size(), 1);
    QTimer::singleShot(0, [] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        auto* link = about->findChild<QLabel*>(ObjectName(IDC_ABOUT_MANUAL));
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    });
    Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the About box has closed";
    // The About link reuses the open manual window and raises it; it does not add a second one.
    EXPECT_EQ(TestManual::Windows().size(), 1) << "the open window is raised";
    EXPECT_TRUE(manual.opened.isEmpty()) << "no desktop handler was asked";
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// An upload disables the window; closing it then would pull the port from under the upload.
TEST_F(MainDialogTest, DisabledWindowDuringAnUploadIsNotClosed)
{
    MainDialog& window = Open();
    // While the window is disabled, close is ignored and the port stays open. Once it is enabled
    // again, close works normally.
    window.setEnabled(false);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Port().IsOpen());
    window.setEnabled(true);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Port().IsOpen());
}
