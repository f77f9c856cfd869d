/*
 * Shows real about boxes and drives them with simulated mouse input, checking the box's
 * identifiers, title, size and controls, what its two link labels open, how it paints, and that
 * repeated modal runs leave no widgets behind. The fixture installs a link opener that only
 * records targets, so a click never reaches the desktop. The test without the fixture uses
 * TestManual instead to capture the manual window. MessageRecorder collects any message box shown,
 * and the tests that check it expect it to be empty.
 */
#include "dialogs/AboutDialog.h"

#include "tests/support/MessageRecorder.h"
#include "tests/support/TestManual.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records the targets that links open, opening none of them.
class AboutDialogTest : public ::testing::Test
{
protected:
    AboutDialogTest()
    {
        // Every target is reported as opened, so the dialog takes its success path. The
        // destructor's empty opener restores the default for the tests that follow.
        SetLinkOpener([this](const QString& target) {
            opened << target;
            return LinkResult::kOpened;
        });
    }
    ~AboutDialogTest() override { SetLinkOpener({}); }

    QStringList opened;
    MessageRecorder messages;
};

TEST_F(AboutDialogTest, ShowsItsTextsAndOpensBothLinks)
{
    AboutDialog box;
    box.show();
    // Clicks and the checks after them run only once the window is on screen. The ASSERT ends the
    // test if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.objectName(), "134");
    EXPECT_EQ(box.windowTitle(), "About Ravelin");
    EXPECT_EQ(box.size(), QSize(364, 162));
    auto* ok = box.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());

    auto* manual = box.findChild<QLabel*>("1027");
    auto* mail = box.findChild<QLabel*>("1028");
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->text(), "ravelin@example.org");
    EXPECT_EQ(mail->toolTip(), "mailto:ravelin@example.org");
    EXPECT_TRUE(manual->toolTip().startsWith("file:///"));
    EXPECT_TRUE(manual->toolTip().endsWith("/manual.html"));
    EXPECT_EQ(manual->geometry().left(), 20);

    QTest::mouseClick(mail, Qt::LeftButton, {}, mail->rect().center());
    EXPECT_EQ(opened, QStringList {"mailto:ravelin@example.org"});
    // Moves the pointer off the mail label to a point still inside the box's 364-pixel width, so
    // the label's hover state ends. The wait then polls for up to kWaitLimitMs for the label's
    // text colour to reach the expected value.
    QTest::mouseMove(&box, QPoint(350, 10));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return mail->palette().color(QPalette::WindowText) == QColor(85, 26, 139); },
        kWaitLimitMs));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(messages.texts.isEmpty());
}

// The manual link opens the program's own manual window, not the desktop's browser; the modal
// box closes first, so that the manual can be used.
TEST(AboutDialog, ManualLinkClosesTheBoxAndOpensTheManualWindow)
{
    TestManual manual;
    MessageRecorder messages;
    QWidget owner;
    AboutDialog box(&owner);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<QLabel*>("1027");
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // The click both closes the box with an accepted result and opens exactly one manual window,
    // parented to the box's owner rather than to the box.
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ASSERT_EQ(TestManual::Windows().size(), 1);
    EXPECT_EQ(TestManual::Windows().front()->parentWidget(), &owner);
    EXPECT_TRUE(TestManual::Windows().front()->isVisible());
    EXPECT_TRUE(manual.opened.isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(AboutDialogTest, PaintsTheBannerOnGrey)
{
    AboutDialog box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The pixels at (2, 2) and (10, 150) lie outside any text, so both must show the grey
    // background.
    const QImage image = box.grab().toImage();
    const QColor grey(192, 192, 192);
    EXPECT_EQ(image.pixelColor(2, 2), grey);
    EXPECT_EQ(image.pixelColor(10, 150), grey);

    // The version line starts at (25, 20), the notice line at (25, 45).
    auto hasInk = [&](int top) {
        // Scans a band 14 pixels high, with x from 25 to 119, for any pixel whose lightness is
        // below 96. The grey background has lightness 192, so only drawn text can pass.
        for (int y = top; y < top + 14; ++y) {
            for (int x = 25; x < 120; ++x) {
                if (image.pixelColor(x, y).lightness() < 96)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasInk(20));
    EXPECT_TRUE(hasInk(45));
}

TEST_F(AboutDialogTest, OpeningAndClosingRepeatedlyLeavesNoWidgets)
{
    const auto before = QApplication::allWidgets().size();
    // The zero-delay timer fires once exec's modal loop is running and clicks OK, which ends exec
    // with Accepted; this repeats for twenty rounds.
    for (int round = 0; round < 20; ++round) {
        AboutDialog box;
        QTimer::singleShot(0, &box,
            [&box] { QTest::mouseClick(box.findChild<QPushButton*>("1"), Qt::LeftButton); });
        EXPECT_EQ(box.exec(), QDialog::Accepted);
    }
    // Pending events are delivered before the widget count is compared with the starting count, so
    // any widget that outlives its box shows up as a difference.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

} // namespace
