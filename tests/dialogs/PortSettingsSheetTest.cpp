/*
 * Tests that the settings sheet over an open port shows the port's line settings and event mask
 * when it opens, writes them back only when OK is accepted, and stays open with a message when a
 * value is refused. Each test opens a CComPort through the fixture on a pty or a virtual
 * null-modem, builds a sheet with ShowSheet, and drives its controls by id with Click and Type.
 * Results are checked through the port's getters and, for a pty, through the kernel flags read
 * from the master side. MessageRecorder gathers the texts the sheet shows, so refusals are
 * compared as strings.
 */
#include "dialogs/PortSettingsSheet.h"
#include "serial/ComPort.h"
#include "serial/platform/TtySettings.h"
#include "serial/platform/VirtualDevice.h"
#include "settings/TerminalOptions.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/WaitLimit.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The kernel's flag for two stop bits.
constexpr uint32_t kTwoStopBitsFlag = 0100;

// The sheet's page switcher: index 0 is the settings page and index 1 the events page, as
// OpensWithThePortsSettings checks.
QTabWidget* Tabs(QWidget& sheet)
{
    return sheet.findChild<QTabWidget*>();
}

void ShowEventsPage(QWidget& sheet)
{
    // OK applies the events page only once that page has been shown, as
    // PagesNeverShownAndCancelApplyNothing checks, so tests call this before touching event
    // controls.
    Tabs(sheet)->setCurrentIndex(1);
}

// Each test opens the port on a pty, whose kernel settings keep the bit rate and the stop bits,
// or on the virtual null-modem, which keeps every line setting, and shows sheets on it.
class PortSettingsSheetTest : public ::testing::Test
{
protected:
    // Open the port anew; called inside ASSERT_NO_FATAL_FAILURE.
    void OpenPty()
    {
        // The port closes before the old pty is replaced, so it never holds a device that is
        // already gone; this lets DefineStartsFromTheLastRateShown reopen the same port in a loop.
        port.Close();
        pty = std::make_unique<Pty>();
        ASSERT_TRUE(pty->IsValid());
        ASSERT_EQ(port.Open(pty->SlavePath(), 2048, 2048), 0u);
    }
    void OpenVirtual(const char* name)
    {
        port.Close();
        // ASSERT here returns only from this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        modem = VirtualNullModem::Create(name);
        ASSERT_TRUE(modem);
        ASSERT_EQ(port.Open(modem->Path(), 2048, 2048), 0u);
    }

    // A new sheet on the port, shown; it replaces the one before.
    PortSettingsSheet& ShowSheet()
    {
        // The previous sheet is destroyed before the new one is built, so at most one sheet is
        // ever open on the port.
        shownSheet.reset();
        shownSheet = std::make_unique<PortSettingsSheet>(port, nullptr);
        shownSheet->show();
        return *shownSheet;
    }

    // The pty's settings as the kernel keeps them.
    TtyFlags PtyFlags() const
    {
        TtyFlags flags;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function; on
        // failure the flags stay as constructed.
        EXPECT_EQ(ReadTtyFlags(pty->MasterFd(), flags), 0u);
        return flags;
    }

    // Members are destroyed in reverse order, so the sheet goes before the port it refers to, and
    // the port before the pty or modem it has open.
    std::unique_ptr<Pty> pty;
    std::unique_ptr<VirtualNullModem> modem;
    CComPort port;
    std::unique_ptr<PortSettingsSheet> shownSheet;
    MessageRecorder messages;
};

TEST_F(PortSettingsSheetTest, OpensWithThePortsSettings)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    PortSettingsSheet& sheet = ShowSheet();
    EXPECT_EQ(sheet.windowTitle(), "COM Settings");
    QTabWidget* tabs = Tabs(sheet);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Settings");
    EXPECT_EQ(tabs->tabText(1), "Events");
    EXPECT_EQ(tabs->widget(0)->objectName(), "130");
    EXPECT_EQ(tabs->widget(1)->objectName(), "135");

    EXPECT_EQ(tabs->currentIndex(), 0);
    for (int id :
        {IDC_BAUD_9600, IDC_DATABITS_8, IDC_PARITY_NONE, IDC_STOPBITS_1, IDC_HANDSHAKE_OFF})
        EXPECT_TRUE(IsChecked(sheet, id)) << id;
    // With a listed rate checked, the define edit is disabled but still shows that rate.
    QLineEdit* define = Find<QLineEdit>(sheet, IDC_BAUD_DEFINE_EDIT);
    EXPECT_FALSE(define->isEnabled());
    EXPECT_EQ(define->text(), "9600");
    EXPECT_EQ(Find<QLineEdit>(sheet, IDC_BAUD_REAL)->text(), "9600");
    EXPECT_FALSE(Find<QLineEdit>(sheet, IDC_BAUD_REAL)->isEnabled());
}

TEST_F(PortSettingsSheetTest, UnlistedRateOpensOnDefineWithTheRealRate)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // 7000 matches no rate button, so the sheet opens on Define with the typed rate, while the
    // real-rate field shows what the divisor gives.
    ASSERT_EQ(port.SetLineParameters(7000, 8, 0, 0), 0u);
    PortSettingsSheet& sheet = ShowSheet();
    EXPECT_TRUE(IsChecked(sheet, IDC_BAUD_DEFINE));
    QLineEdit* define = Find<QLineEdit>(sheet, IDC_BAUD_DEFINE_EDIT);
    EXPECT_TRUE(define->isEnabled());
    EXPECT_EQ(define->text(), "7000");
    EXPECT_EQ(Find<QLineEdit>(sheet, IDC_BAUD_REAL)->text(), "7200");

    // The real rate stays that of the rate the port had when the sheet opened.
    Click(sheet, IDC_BAUD_115200);
    // Clicking a listed rate copies it into the define edit, yet the real-rate field keeps the
    // value from opening.
    EXPECT_EQ(define->text(), "115200");
    EXPECT_EQ(Find<QLineEdit>(sheet, IDC_BAUD_REAL)->text(), "7200");
}

TEST_F(PortSettingsSheetTest, DefineStartsFromTheLastRateShown)
{
    struct Case
    {
        const char* typed; // nullptr: OK without typing
        uint32_t rate;
    };
    // The first case accepts the 57600 that Define took from the last rate clicked; the second
    // overwrites it by typing.
    for (const Case& c : {Case {nullptr, 57600}, Case {"12345", 12345}}) {
        ASSERT_NO_FATAL_FAILURE(OpenPty());
        PortSettingsSheet& sheet = ShowSheet();
        Click(sheet, IDC_BAUD_57600);
        Click(sheet, IDC_BAUD_DEFINE);
        QLineEdit* define = Find<QLineEdit>(sheet, IDC_BAUD_DEFINE_EDIT);
        EXPECT_TRUE(define->isEnabled());
        EXPECT_EQ(define->text(), "57600");
        if (c.typed)
            Type(sheet, IDC_BAUD_DEFINE_EDIT, c.typed);
        Click(sheet, IDC_STOPBITS_2);
        Click(sheet, IDOK);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(port.GetBaudRate(), static_cast<int32_t>(c.rate));
        // The kernel's ospeed must equal the rate, and cflag must carry the two-stop-bits flag
        // clicked above.
        const TtyFlags flags = PtyFlags();
        EXPECT_EQ(flags.ospeed, c.rate);
        EXPECT_NE(flags.cflag & kTwoStopBitsFlag, 0u);
    }
}

TEST_F(PortSettingsSheetTest, OkWritesEveryChoiceWithTheHandshakingOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenVirtual("sheet-choices"));
    // Handshaking value 1 on the port is the hardware radio, the third one, so radio order differs
    // from port values.
    ASSERT_EQ(port.SetHandshaking(1), 0u);
    PortSettingsSheet& sheet = ShowSheet();
    // Hardware is the third radio, though its port value is 1.
    EXPECT_TRUE(IsChecked(sheet, IDC_HANDSHAKE_HARDWARE));

    Click(sheet, IDC_BAUD_19200);
    Click(sheet, IDC_DATABITS_5); // one and a half stop bits exist with 5 data bits only
    Click(sheet, IDC_PARITY_MARK);
    Click(sheet, IDC_STOPBITS_15);
    Click(sheet, IDC_HANDSHAKE_SOFTWARE);
    Click(sheet, IDOK);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(port.GetDataBits(), 5);
    // Mark parity is stored as 3 and one and a half stop bits as 1; software handshaking comes
    // back as 2.
    EXPECT_EQ(port.GetParity(), 3);
    EXPECT_EQ(port.GetStopBits(), 1);
    EXPECT_EQ(port.GetHandshaking(), 2);
    // A successful OK shows no message.
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(PortSettingsSheetTest, RefusedRateKeepsTheSheetOpenAndAppliesNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(OpenVirtual("sheet-refused"));
    // This mask is preset so the test can show it surviving a refused OK, even though TXEMPTY gets
    // clicked.
    ASSERT_EQ(port.SetEventMask(0x00F9), 0u);
    PortSettingsSheet& sheet = ShowSheet();
    ShowEventsPage(sheet);
    Click(sheet, IDC_EVENT_TXEMPTY);
    Tabs(sheet)->setCurrentIndex(0);
    Click(sheet, IDC_BAUD_DEFINE);
    Type(sheet, IDC_BAUD_DEFINE_EDIT, "fast"); // no digits: rate 0, which the port refuses
    Click(sheet, IDC_HANDSHAKE_HARDWARE);
    // The refusal must block both pages: rate, handshaking and mask all keep their earlier values.
    Click(sheet, IDOK);

    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(
        messages.texts, QStringList {"Port settings refused: the baud rate must be above 0."});
    // The port's own error stays set after the refused call.
    EXPECT_NE(port.LastError(), 0u);
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_EQ(port.GetHandshaking(), 0);
    EXPECT_EQ(port.GetEventMask(), 0x00F9u);

    // A combination the line cannot carry names the setting to change.
    Type(sheet, IDC_BAUD_DEFINE_EDIT, "250000");
    Click(sheet, IDC_DATABITS_8);
    Click(sheet, IDC_STOPBITS_15);
    Click(sheet, IDOK);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(messages.texts.back(), "Port settings refused: 1.5 stop bits need 5 data bits.");

    // Corrected, the same sheet applies both pages.
    Click(sheet, IDC_STOPBITS_1);
    // Choices made before the refusals are still in the controls, so this OK writes the hardware
    // handshaking and TXEMPTY clicked earlier.
    Click(sheet, IDOK);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(port.GetBaudRate(), 250000);
    EXPECT_EQ(port.GetHandshaking(), 1);
    EXPECT_EQ(port.GetEventMask(), 0x00F9u | EV_TXEMPTY);
}

TEST_F(PortSettingsSheetTest, EventsPageShowsTheMaskAndWritesMaskAndCharacter)
{
    ASSERT_NO_FATAL_FAILURE(OpenVirtual("sheet-events"));
    ASSERT_EQ(port.SetEventMask(0x00F9), 0u);
    ASSERT_EQ(port.SetEventChar(7, false), 0u);
    PortSettingsSheet& sheet = ShowSheet();
    ShowEventsPage(sheet);

    const int checked[] = {IDC_EVENT_BREAK, IDC_EVENT_CTS, IDC_EVENT_DSR, IDC_EVENT_ERR,
        IDC_EVENT_RLSD, IDC_EVENT_RXCHAR};
    const int clear[] = {IDC_EVENT_RING, IDC_EVENT_RXFLAG, IDC_EVENT_TXEMPTY};
    for (int id : checked)
        EXPECT_TRUE(IsChecked(sheet, id)) << id;
    for (int id : clear)
        EXPECT_FALSE(IsChecked(sheet, id)) << id;
    QLineEdit* eventChar = Find<QLineEdit>(sheet, IDC_EVENT_CHAR);
    EXPECT_EQ(eventChar->text(), "7");
    // While RXFLAG is clear, the character field, its group and its label are disabled; checking
    // RXFLAG enables them.
    EXPECT_FALSE(eventChar->isEnabled());
    EXPECT_FALSE(Find<QGroupBox>(sheet, IDC_EVENT_CHAR_GROUP)->isEnabled());
    EXPECT_FALSE(Find<QLabel>(sheet, IDC_EVENT_CHAR_LABEL)->isEnabled());

    Click(sheet, IDC_EVENT_RXFLAG);
    EXPECT_TRUE(eventChar->isEnabled());
    EXPECT_TRUE(Find<QLabel>(sheet, IDC_EVENT_CHAR_LABEL)->isEnabled());
    Click(sheet, IDC_EVENT_BREAK);
    Type(sheet, IDC_EVENT_CHAR, "13");
    Click(sheet, IDOK);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The mask loses BREAK and gains RXFLAG, and the typed decimal 13 becomes the event character.
    EXPECT_EQ(port.GetEventMask(), (0x00F9u & ~EV_BREAK) | EV_RXFLAG);
    EXPECT_EQ(port.GetEventChar(), 13);
}

TEST_F(PortSettingsSheetTest, EventCharacterOutOfRangeIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenVirtual("sheet-char"));
    ASSERT_EQ(port.SetEventMask(0x00F9), 0u);
    PortSettingsSheet& sheet = ShowSheet();
    // The focus checks below need the sheet to be the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    Click(sheet, IDC_BAUD_38400);
    ShowEventsPage(sheet);
    Click(sheet, IDC_EVENT_RXFLAG);
    QLineEdit* eventChar = Find<QLineEdit>(sheet, IDC_EVENT_CHAR);

    // By OK: the message, the sheet stays, and not even the first page applies.
    Type(sheet, IDC_EVENT_CHAR, "300");
    Click(sheet, IDOK);
    // 300 is above 255, and the refusal stops the whole sheet, so the 38400 clicked on the first
    // page is not applied either.
    EXPECT_EQ(messages.texts, QStringList {"Please enter an integer between 0 and 255."});
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return eventChar->hasFocus(); }, kWaitLimitMs));
    EXPECT_EQ(port.GetBaudRate(), 9600);

    // By leaving the page: the message, and the page stays.
    eventChar->deselect();
    // Leaving the page with a bad value shows the message again and keeps index 1.
    Tabs(sheet)->setCurrentIndex(0);
    EXPECT_EQ(messages.texts.size(), 2);
    EXPECT_EQ(Tabs(sheet)->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return eventChar->hasFocus(); }, kWaitLimitMs));
    EXPECT_EQ(eventChar->selectedText(), "300");

    // Letters cannot be typed; an empty field is refused like a number out of range.
    Type(sheet, IDC_EVENT_CHAR, "a");
    // The field rejects letters, so it is left empty, and an empty field is refused just like 300.
    EXPECT_EQ(eventChar->text(), "");
    Click(sheet, IDOK);
    EXPECT_EQ(messages.texts.size(), 3);
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(PortSettingsSheetTest, PagesNeverShownAndCancelApplyNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenVirtual("sheet-untouched"));
    ASSERT_EQ(port.SetEventMask(0x00F9), 0u);
    ASSERT_EQ(port.SetEventChar(9, false), 0u);
    {
        // OK without ever showing the events page: only the settings page applies.
        PortSettingsSheet& sheet = ShowSheet();
        Click(sheet, IDC_BAUD_2400);
        // The events page was never shown, so OK leaves the mask and the character as they were.
        Click(sheet, IDOK);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(port.GetBaudRate(), 2400);
        EXPECT_EQ(port.GetEventMask(), 0x00F9u);
        EXPECT_EQ(port.GetEventChar(), 9);
    }
    {
        PortSettingsSheet& sheet = ShowSheet();
        Click(sheet, IDC_BAUD_600);
        Click(sheet, IDC_DATABITS_5);
        ShowEventsPage(sheet);
        Click(sheet, IDC_EVENT_CTS);
        // Cancel discards the changes on both pages.
        Click(sheet, IDCANCEL);
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        EXPECT_EQ(port.GetBaudRate(), 2400);
        EXPECT_EQ(port.GetDataBits(), 8);
        EXPECT_EQ(port.GetEventMask(), 0x00F9u);
    }
}

TEST(PortSettings, RealRateIsTheDividedBaseClockAndGuardsTheDivisor)
{
    struct Case
    {
        int32_t rate;
        const char* shown;
    };
    // Each rate divides the base clock with truncation and divides it again, e.g. 115200 / 7000
    // gives divisor 16 and 115200 / 16 = 7200; 50000 gives divisor 2, so 57600.
    const Case cases[] = {
        {9600, "9600"}, {7000, "7200"}, {50000, "57600"}, {100000, "115200"}, {110, "110"},
        {1, "1"}, {115200, "115200"},
        {230400, "230400"}, // above the base clock: set exactly, shown as it is
        {0, ""}, {-1, ""}, // the getter's failure
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectiveRateText(c.rate), QString::fromLatin1(c.shown)) << c.rate;
}

} // namespace
