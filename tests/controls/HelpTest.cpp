/*
 * Tests where the manual is looked for, the manual window, and the advice shown when a port fails
 * to open. FindManual runs against temporary folder trees. OpenManual runs with a TestManual,
 * which supplies the manual and keeps track of the open windows and of links handed to the
 * desktop, while a MessageRecorder captures message boxes. OpenFailureAdvice is checked for both a
 * local device path and a network port path.
 */
#include "controls/Help.h"

#include "controls/LinkLabel.h"
#include "serial/platform/ErrorCodes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestManual.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(FindManual, LooksBesideTheProgramThenInTheBuildTreeThenInstalled)
{
    // Layouts relative to a temporary root: the manual beside the program, in a docs folder beside
    // it, or under share/ravelin one level above it.
    const struct
    {
        const char* name;
        const char* manual; // where the manual is, relative to the root; empty: nowhere
        const char* program; // the program's folder, relative to the root
    } cases[] = {
        {"beside the program", "opt/manual.html", "opt"},
        {"build tree", "docs/manual.html", "app"},
        {"installed", "share/ravelin/manual.html", "bin"},
        {"nowhere: the installed place", "", "bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so a manual written by an earlier case cannot be found by a
        // later one.
        TempDir root;
        const QDir dir(QString::fromStdString(root.Path()));
        ASSERT_TRUE(dir.mkpath(c.program));
        // When no manual exists, the expected answer is still the installed place; for a program
        // in root/bin that is root/share/ravelin/manual.html.
        const QString manual
            = *c.manual ? dir.filePath(c.manual) : dir.filePath("share/ravelin/manual.html");
        if (*c.manual) {
            ASSERT_TRUE(dir.mkpath(QFileInfo(manual).path()));
            WriteFileBytes(manual.toStdString(), "<html></html>");
        }
        EXPECT_EQ(FindManual(dir.filePath(c.program)), manual);
    }
}

TEST(OpenManual, ShowsTheManualInItsOwnWindowWithContentsAndLinks)
{
    TestManual manual;
    MessageRecorder messages;
    QWidget owner;
    OpenManual(&owner);
    OpenManual(&owner); // raises the open window instead of opening a second one
    ASSERT_EQ(TestManual::Windows().size(), 1);
    ManualWindow* window = TestManual::Windows().front();
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Ravelin manual");
    EXPECT_TRUE(manual.opened.isEmpty()) << "no web browser is needed";
    EXPECT_TRUE(messages.texts.isEmpty());

    // The headings as a tree: the title, its two chapters, the section under the second.
    QTreeWidget* contents = window->Contents();
    ASSERT_EQ(contents->topLevelItemCount(), 1);
    QTreeWidgetItem* title = contents->topLevelItem(0);
    EXPECT_EQ(title->text(0), "Ravelin manual");
    ASSERT_EQ(title->childCount(), 2);
    EXPECT_EQ(title->child(0)->text(0), "Start");
    EXPECT_EQ(title->child(1)->text(0), "Keys");
    ASSERT_EQ(title->child(1)->childCount(), 1);
    EXPECT_EQ(title->child(1)->child(0)->text(0), "Type As Text");

    QTextBrowser* browser = window->Browser();
    QScrollBar* scroll = browser->verticalScrollBar();
    // Waits until the window is shown, so the browser has laid out the document and scroll
    // positions mean something.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(scroll->value(), 0);
    // Emitting the signal acts like a click on the "Type As Text" entry, which must scroll the
    // browser down to that section.
    emit contents->itemClicked(title->child(1)->child(0), 0);
    const int section = scroll->value();
    EXPECT_GT(section, 0);

    // A link within the manual is followed here; Back returns; a web link goes to the desktop.
    scroll->setValue(0);
    // The Keys chapter heads the section clicked above, so its scroll position must fall between 0
    // and that section's position.
    emit browser->anchorClicked(QUrl("#keys"));
    EXPECT_EQ(browser->source().fragment(), "keys");
    EXPECT_GT(scroll->value(), 0);
    EXPECT_LT(scroll->value(), section);
    EXPECT_TRUE(browser->isBackwardAvailable());
    // A web link goes to the desktop opener. The test manual's opener reports result 31, so
    // exactly one message carries that failure's text.
    emit browser->anchorClicked(QUrl("https://example.org/"));
    EXPECT_EQ(manual.opened, QStringList {"https://example.org/"});
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Unable to open hyperlink:\n\n" + LinkResultText(31));
}

TEST(OpenManual, AMissingManualIsReportedWithItsPath)
{
    MessageRecorder messages;
    TempDir dir;
    // Points the manual at a file that is never written.
    SetManualPath(QString::fromStdString(dir.File("manual.html")));
    QWidget owner;
    OpenManual(&owner);
    // Cleared before the assertions, so a failed ASSERT cannot leave the override in place for
    // later tests.
    SetManualPath(QString());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0], "Unable to open the manual:\n\nThe specified file was not found.");
    // The missing path goes in the message details, not in its main text.
    EXPECT_EQ(messages.details[0], QString::fromStdString(dir.File("manual.html")));
    EXPECT_TRUE(TestManual::Windows().isEmpty());
}

TEST(OpenFailureAdvice, TellsWhatToDo)
{
    const QString permission = OpenFailureAdvice(ERROR_PRIVILEGE_NOT_HELD, "/nonexistent/ttyUSB0");
    EXPECT_TRUE(permission.contains("dialout"));
    EXPECT_TRUE(permission.contains("log in again"));
    EXPECT_TRUE(OpenFailureAdvice(ERROR_FILE_NOT_FOUND, "").contains("Options > Devices..."));
    EXPECT_TRUE(OpenFailureAdvice(ERROR_ACCESS_DENIED, "").contains("Close the program"));
    EXPECT_EQ(OpenFailureAdvice(ERROR_GEN_FAILURE, ""),
        "A device attached to the system is not functioning.");
    // A code with no advice of its own gets the generic sentence with the number in it.
    EXPECT_EQ(OpenFailureAdvice(4711, ""), "The device reported error 4711.");
}

TEST(OpenFailureAdvice, NetworkPortsGetNetworkAdvice)
{
    const std::string path = "rfc2217://rack1:2001";
    // For a network port, each of these codes must give some advice, and none of it may point at
    // local device files, unplugging or closing other programs.
    for (const uint32_t code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_CONNECTION_REFUSED,
             ERROR_TIMEOUT, ERROR_DEVICE_NOT_CONNECTED}) {
        const QString advice = OpenFailureAdvice(code, path);
        EXPECT_FALSE(advice.contains("/dev") || advice.contains("Plug in")
            || advice.contains("Close the program"))
            << code << ": " << advice.toStdString();
        EXPECT_FALSE(advice.isEmpty());
    }
    EXPECT_TRUE(OpenFailureAdvice(ERROR_ACCESS_DENIED, path).contains("Another client"));
    EXPECT_EQ(OpenFailureAdvice(ERROR_INVALID_PARAMETER, path),
        "The device does not accept the line settings.");
}

} // namespace
