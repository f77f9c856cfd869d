#include "app/MainDialog.h"

#include "dialogs/PortSettingsSheet.h"
#include "resources/Ids.h"
#include "serial/platform/VirtualDevice.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/support/WaitLimit.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// What the window offers follows from the device that its port stands for: over raw TCP only
// data flows. The port is opened on a virtual null-modem as COM5; then the device map gives COM5
// the device of each case without reopening, and a click on DTR has the window show the port
// again: the window reads what the device is from the map, not from what the port answers.
TEST_F(MainDialogTest, RawTcpPortShowsUnknownLinesRefusesBreakAndSaysSettingsStayHere)
{
    auto modem = VirtualNullModem::Create("window-network");
    ASSERT_NE(modem, nullptr);
    WriteFileBytes(
        files.settingsFile, "[Config]\nPORT=COM5\n[Ports]\nCOM5=" + modem->Path() + "\n");
    Open();
    ASSERT_TRUE(modem->IsPortOpen()) << Messages();
    modem->SetCts(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Child<QCheckBox>(IDC_CTS)->checkState() == Qt::Checked; }, kWaitLimitMs));

    const struct
    {
        std::string device;
        bool rawTcp;
    } cases[] = {
        {"tcp://127.0.0.1:2002", true},
        {"rfc2217://127.0.0.1:2001", false},
        {modem->Path(), false},
        {"tcp://[::1]:2002", true},
    };
    for (const auto& c : cases) {
        LoadPortEntries({{5, c.device}});
        QTest::mouseClick(Child<QCheckBox>(IDC_DTR), Qt::LeftButton);

        for (const int input : {IDC_CTS, IDC_DSR, IDC_CD, IDC_RI}) {
            const QCheckBox* box = Child<QCheckBox>(input);
            EXPECT_EQ(box->checkState() == Qt::PartiallyChecked, c.rawTcp) << c.device << input;
            EXPECT_EQ(box->isEnabled(), !c.rawTcp) << c.device << input;
        }
        EXPECT_EQ(Child<QCheckBox>(IDC_CTS)->checkState() == Qt::Checked, !c.rawTcp) << c.device;
        EXPECT_TRUE(Child<QCheckBox>(IDC_DTR)->isEnabled());

        const int boxesBefore = messages.texts.size();
        const auto breakBefore = modem->LastBreak();
        Action(ID_DATA_BREAK)->trigger();
        if (c.rawTcp) {
            ASSERT_EQ(messages.texts.size(), boxesBefore + 1) << c.device;
            EXPECT_EQ(messages.texts.back().toStdString(),
                "Break cannot be sent over a raw TCP connection (" + c.device + ").");
            EXPECT_EQ(modem->LastBreak(), breakBefore);
        } else {
            EXPECT_EQ(messages.texts.size(), boxesBefore) << c.device << Messages();
            EXPECT_NE(modem->LastBreak(), std::chrono::steady_clock::duration::zero());
        }

        // The settings stay editable; over raw TCP a line under the pages says where they go.
        QString note;
        bool editable = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<PortSettingsSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            if (auto* line = sheet->findChild<QLabel*>(ObjectName(IDC_SETTINGS_NOTE)))
                note = line->text();
            auto* rate = sheet->findChild<QRadioButton*>(ObjectName(IDC_BAUD_9600));
            editable = rate && rate->isEnabled();
            sheet->reject();
        });
        Action(ID_OPTIONS_PORT_SETTINGS)->trigger();
        EXPECT_TRUE(editable) << c.device;
        if (c.rawTcp)
            EXPECT_TRUE(note.contains("do not reach the device")) << note.toStdString();
        else
            EXPECT_TRUE(note.isEmpty()) << c.device << ": " << note.toStdString();
    }
    LoadPortEntries({});
}
