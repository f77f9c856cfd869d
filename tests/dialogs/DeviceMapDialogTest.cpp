/*
 * Checks the dialog that maps COM numbers to devices, using two real pseudo-terminals and a
 * temporary folder. SetUp writes the port entries before each test and TearDown empties them, so
 * every dialog starts from the same map. The helpers address rows by their 1-based COM number;
 * column 0 is the name, 1 the device, 2 the description and 3 the state. The tests edit cells,
 * select rows and press Assign, Clear and OK, then read Entries, the note label and the recorded
 * messages.
 */
#include "dialogs/DeviceMapDialog.h"
#include "controls/FileFolders.h"
#include "serial/DeviceMap.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// COM1 a free pty, COM2 a folder (refused), COM3 a path that does not exist yet; the loopback
// plug takes COM20 by itself.
class DeviceMapDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both ptys must open, because COM1 and later COM5 need a real terminal device. An ASSERT
        // failure in SetUp stops the test body from running.
        ASSERT_TRUE(pty1_.IsValid() && pty2_.IsValid());
        // COM3 names a file inside the folder that is never created, so its state reads missing.
        LoadPortEntries({{1, pty1_.SlavePath()}, {2, folder_.Path()}, {3, folder_.File("later")}});
    }
    void TearDown() override { LoadPortEntries({}); }

    // Table rows are 0-based, so COM n sits at row n - 1. For example, COM20 is row 19.
    static std::string Cell(DeviceMapDialog& dialog, int n, int column)
    {
        return Find<QTableWidget>(dialog, IDC_DEVMAP_TABLE)
            ->item(n - 1, column)
            ->text()
            .toStdString();
    }
    static void Edit(DeviceMapDialog& dialog, int n, const std::string& device)
    {
        Find<QTableWidget>(dialog, IDC_DEVMAP_TABLE)
            ->item(n - 1, 1)
            ->setText(QString::fromStdString(device));
    }
    static void Select(DeviceMapDialog& dialog, int n)
    {
        Find<QTableWidget>(dialog, IDC_DEVMAP_TABLE)->selectRow(n - 1);
    }

    Pty pty1_;
    Pty pty2_;
    TempDir folder_;
    FileFolders folders_;
    MessageRecorder messages_;
};

} // namespace

TEST_F(DeviceMapDialogTest, ShowsEachPortsDeviceDescriptionAndState)
{
    DeviceMapDialog dialog(nullptr, folders_);
    EXPECT_EQ(dialog.objectName(), QString::number(IDD_DEVICE_MAP));
    // COM4 has no entry and shows empty cells. COM20 is filled by the loopback plug without any
    // entry in the loaded map.
    const struct
    {
        int n;
        std::string device;
        std::string description;
        std::string state;
    } rows[] = {
        {1, pty1_.SlavePath(), "pseudo-terminal", "free"},
        {2, folder_.Path(), "", "refused: not a terminal device"},
        {3, folder_.File("later"), "", "missing"},
        {4, "", "", ""},
        {20, "loopback", "loopback plug", "free"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Cell(dialog, row.n, 0), "COM" + std::to_string(row.n));
        EXPECT_EQ(Cell(dialog, row.n, 1), row.device) << row.n;
        EXPECT_EQ(Cell(dialog, row.n, 2), row.description) << row.n;
        EXPECT_EQ(Cell(dialog, row.n, 3), row.state) << row.n;
    }
    // rfind with a start position of 0 can match only at the very start, so comparing its result
    // with 0 checks that the note begins with the COM2 explanation.
    EXPECT_EQ(Find<QLabel>(dialog, IDC_DEVMAP_NOTE)
                  ->text()
                  .toStdString()
                  .rfind("COM2: " + folder_.Path() + " is not a terminal device.", 0),
        0u);
}

TEST_F(DeviceMapDialogTest, AssignTypeAndClearMakeTheEntries)
{
    DeviceMapDialog dialog(nullptr, folders_);
    dialog.show();
    Select(dialog, 2);
    // Clearing COM2, the only refused row, also empties the note.
    QTest::mouseClick(Find<QPushButton>(dialog, IDC_DEVMAP_CLEAR), Qt::LeftButton);
    EXPECT_EQ(Cell(dialog, 2, 1), "");
    EXPECT_TRUE(Find<QLabel>(dialog, IDC_DEVMAP_NOTE)->text().isEmpty());

    // Typing into a device cell re-checks that device at once, so COM5's state reads free without
    // any button press.
    Edit(dialog, 5, pty2_.SlavePath());
    EXPECT_EQ(Cell(dialog, 5, 3), "free");
    Select(dialog, 6);
    Find<QComboBox>(dialog, IDC_DEVMAP_FOUND)->setCurrentText("loopback");
    QTest::mouseClick(Find<QPushButton>(dialog, IDC_DEVMAP_ASSIGN), Qt::LeftButton);
    EXPECT_EQ(Cell(dialog, 6, 1), "loopback");
    EXPECT_EQ(Cell(dialog, 6, 2), "loopback plug");
    Select(dialog, 1);
    QTest::mouseClick(Find<QPushButton>(dialog, IDC_DEVMAP_CLEAR), Qt::LeftButton);

    Click(dialog, IDOK);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const std::map<unsigned, std::string> expected {
        {3, folder_.File("later")}, {5, pty2_.SlavePath()}, {6, "loopback"}};
    // Entries holds only rows that have a device. COM1 and COM2 were cleared, COM3 stays as
    // loaded, COM5 and COM6 were added, and COM20's loopback is left out.
    EXPECT_EQ(dialog.Entries(), expected) << "COM20's automatic loopback place is not written";
    EXPECT_TRUE(messages_.boxes.isEmpty());
}

TEST_F(DeviceMapDialogTest, RefusedPathsAreExplainedAndKeepTheDialogOpen)
{
    // A fresh dialog is opened for each path. COM2 is cleared first so that COM7 is the only
    // refused row and the note names only it.
    for (const std::string& refused :
        {std::string("/dev/null"), std::string("/dev/tty"), std::string("relative/ttyUSB0")}) {
        DeviceMapDialog dialog(nullptr, folders_);
        dialog.show();
        Edit(dialog, 2, "");
        Edit(dialog, 7, refused);
        EXPECT_EQ(Cell(dialog, 7, 3).rfind("refused: ", 0), 0u) << refused;
        EXPECT_NE(
            Find<QLabel>(dialog, IDC_DEVMAP_NOTE)->text().toStdString().find("COM7: " + refused),
            std::string::npos);
        // OK is refused while any row is refused: the dialog stays open and shows a message that
        // starts with the COM7 explanation. Escape then rejects the dialog, leaving Entries empty.
        Click(dialog, IDOK);
        EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
        ASSERT_FALSE(messages_.texts.isEmpty());
        EXPECT_TRUE(messages_.texts.back().startsWith(QString::fromStdString("COM7: " + refused)));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.Entries().empty());
    }
}

TEST_F(DeviceMapDialogTest, NetworkAddressesAreStoredAsTypedAndMalformedOnesRefused)
{
    const struct
    {
        std::string typed;
        std::string description; // empty: refused
    } cases[] = {
        {"rfc2217://rack1:2001", "RFC 2217 at rack1:2001"},
        {"tcp://192.168.1.20:4001", "raw TCP at 192.168.1.20:4001"},
        {"rfc2217://[fe80::1]:2001", "RFC 2217 at [fe80::1]:2001"},
        {"rfc2217://rack1", ""}, // no port
        {"tcp://rack1:65536", ""},
        {"tcp://fe80::1:2001", ""}, // IPv6 without brackets
        {"telnet://rack1:23", ""},
    };
    // The probe passed to the dialog answers every address with ERROR_CONNECTION_REFUSED, so a
    // well-formed address ends in the state refused.
    const auto refused = [](const std::string&) { return ERROR_CONNECTION_REFUSED; };
    for (const auto& c : cases) {
        DeviceMapDialog dialog(nullptr, folders_, {}, refused);
        dialog.show();
        EXPECT_FALSE(Find<QLabel>(dialog, IDC_DEVMAP_FORMS)->text().isEmpty());
        Edit(dialog, 2, "");
        Edit(dialog, 9, c.typed);
        const QString note = Find<QLabel>(dialog, IDC_DEVMAP_NOTE)->text();
        if (!c.description.empty()) {
            EXPECT_TRUE(note.isEmpty()) << c.typed << ": " << note.toStdString();
            EXPECT_EQ(Cell(dialog, 9, 2), c.description);
            // The probe's result arrives later, so the state cell is polled for up to
            // kWaitLimitMs. OK still accepts the address, because a refused connection does not
            // make it malformed.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return Cell(dialog, 9, 3) == "refused"; }, kWaitLimitMs))
                << c.typed << ": the probe's state awaited, " << Cell(dialog, 9, 3) << " shown";
            Click(dialog, IDOK);
            ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(dialog.Entries().at(9), c.typed);
            continue;
        }
        // A malformed address shows its refusal as soon as it is typed. COM9 is table row 8, and
        // its tooltip carries the full state text.
        EXPECT_EQ(Cell(dialog, 9, 3), "refused: not a valid network address") << c.typed;
        EXPECT_EQ(Find<QTableWidget>(dialog, IDC_DEVMAP_TABLE)->item(8, 3)->toolTip(),
            "refused: not a valid network address")
            << "the whole state, which the column cuts";
        Click(dialog, IDOK);
        // The note was read before OK was pressed, so the hint naming both accepted forms already
        // appears while the address is typed.
        EXPECT_TRUE(note.contains("rfc2217://host:port or tcp://host:port")) << c.typed;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
        ASSERT_FALSE(messages_.texts.isEmpty());
        EXPECT_TRUE(messages_.texts.back().startsWith(
            QString::fromStdString("COM9: " + c.typed + " is not a valid network address.")))
            << messages_.texts.back().toStdString();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }
}
