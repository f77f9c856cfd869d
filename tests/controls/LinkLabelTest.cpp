/*
 * Tests LinkLabel, which turns a QLabel into a hyperlink. It takes the label's text or its own
 * target, underlines it, gives it a pointing cursor and link, visited and hover colours, and fits
 * the label to its text. A click hands the target to a replaceable opener, and a failure is
 * reported in a message. The fixture installs a recording opener through SetLinkOpener and removes
 * it again in its destructor. The file also tests the failure texts, how a browser command is
 * split into words, and OpenThroughDesktop with PATH and BROWSER controlled by ScopedEnvironment.
 */
#include "controls/LinkLabel.h"

#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// The unvisited and visited text colours that the tests expect LinkLabel to set on the label's
// WindowText role.
const QColor kLinkColour(0, 0, 238);
const QColor kVisitedColour(85, 26, 139);

QColor TextColour(const QLabel& label)
{
    return label.palette().color(QPalette::WindowText);
}

// A shown window with one label at a known place, an opener that records its targets and
// answers `result`, and a recorder of message boxes.
class LinkLabelTest : public ::testing::Test
{
protected:
    // The label sits at (40, 30) with size 200×40 inside a 400×200 window, so the point (390, 190)
    // is inside the window but off the label; the tests move the pointer there to leave the link.
    LinkLabelTest()
    {
        window.resize(400, 200);
        label = new QLabel(&window);
        label->setGeometry(40, 30, 200, 40);
        // The lambda reads `result` when it is called, not when it is installed, so a test can
        // change the answer between two clicks.
        SetLinkOpener([this](const QString& target) {
            opened << target;
            return result;
        });
    }
    // Removes the opener so no later test calls a lambda that holds this destroyed fixture.
    ~LinkLabelTest() override { SetLinkOpener({}); }

    void Show()
    {
        window.show();
        // ASSERT in a void helper returns only from Show, so a test that calls it goes on even
        // when the window was never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QLabel* label = nullptr;
    QStringList opened;
    int result = LinkResult::kOpened;
    MessageRecorder messages;
};

TEST_F(LinkLabelTest, LabelledControlTakesItsTextAsTarget)
{
    label->setText("https://example.org/ravelin");
    LinkLabel link;
    link.Attach(label);

    EXPECT_EQ(link.Target(), "https://example.org/ravelin");
    EXPECT_EQ(label->text(), "https://example.org/ravelin");
    EXPECT_EQ(label->toolTip(), "https://example.org/ravelin");
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(TextColour(*label), kLinkColour);
}

// A target set before attaching fills an empty label. A later target changes only the tooltip and
// leaves the text as it was.
TEST_F(LinkLabelTest, EmptyControlShowsTargetAndNewTargetKeepsText)
{
    LinkLabel link;
    link.SetTarget("mailto:ravelin@example.org");
    link.Attach(label);
    EXPECT_EQ(label->text(), "mailto:ravelin@example.org");

    link.SetTarget("mailto:other@example.org");
    EXPECT_EQ(label->text(), "mailto:ravelin@example.org");
    EXPECT_EQ(label->toolTip(), "mailto:other@example.org");
}

// For each alignment, the label shrinks to its text while the edge or centre named by the
// alignment stays where it was. For the rectangle (40, 30, 200, 40), left alignment keeps x = 40,
// right alignment keeps right() = 239, and centring keeps center().x() = 139 within one pixel.
TEST_F(LinkLabelTest, FitsToTextKeepingItsVisualPlace)
{
    const struct
    {
        const char* name;
        Qt::Alignment alignment;
    } cases[] = {
        {"left, top", Qt::AlignLeft | Qt::AlignTop},
        {"centred", Qt::AlignHCenter | Qt::AlignVCenter},
        {"right, centred", Qt::AlignRight | Qt::AlignVCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel fitted("Link text", &window);
        fitted.setAlignment(c.alignment);
        const QRect before(40, 30, 200, 40);
        fitted.setGeometry(before);
        LinkLabel link;
        link.Attach(&fitted);

        const QRect after = fitted.geometry();
        // Flag 0 gives the plain one-line text size; one pixel of slack allows for rounding.
        const QSize text = QFontMetrics(fitted.font()).size(0, "Link text");
        EXPECT_NEAR(after.width(), text.width(), 1);
        EXPECT_NEAR(after.height(), text.height(), 1);
        if (c.alignment & Qt::AlignLeft) {
            EXPECT_EQ(after.left(), before.left());
        }
        if (c.alignment & Qt::AlignRight) {
            EXPECT_EQ(after.right(), before.right());
        }
        if (c.alignment & Qt::AlignHCenter) {
            EXPECT_NEAR(after.center().x(), before.center().x(), 1);
        }
        if (c.alignment & Qt::AlignTop) {
            EXPECT_EQ(after.top(), before.top());
        }
        if (c.alignment & Qt::AlignVCenter) {
            EXPECT_NEAR(after.center().y(), before.center().y(), 1);
        }
    }
}

TEST_F(LinkLabelTest, HoverColourWhileThePointerIsOver)
{
    label->setText("Link");
    LinkLabel link;
    link.Attach(label);
    Show();
    // Hover uses the application's Highlight colour whether or not the link has been visited.
    const QColor hover = QApplication::palette().color(QPalette::Highlight);

    QTest::mouseMove(label, label->rect().center());
    // Enter and leave events arrive through the event loop, so the colour is polled up to the wait
    // limit rather than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TextColour(*label) == hover; }, kWaitLimitMs));
    QTest::mouseMove(&window, QPoint(390, 190));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TextColour(*label) == kLinkColour; }, kWaitLimitMs));

    // Once the link is visited, leaving it must restore the visited colour, not the link colour.
    link.SetVisited(true);
    QTest::mouseMove(label, label->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return TextColour(*label) == hover; }, kWaitLimitMs));
    QTest::mouseMove(&window, QPoint(390, 190));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return TextColour(*label) == kVisitedColour; }, kWaitLimitMs));
}

TEST_F(LinkLabelTest, ClickOpensTargetAndAFailureClearsVisited)
{
    label->setText("ravelin-test:target");
    LinkLabel link;
    link.Attach(label);
    Show();

    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(opened, QStringList {"ravelin-test:target"});
    EXPECT_TRUE(link.IsVisited());
    EXPECT_TRUE(messages.texts.isEmpty());
    QTest::mouseMove(&window, QPoint(390, 190));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return TextColour(*label) == kVisitedColour; }, kWaitLimitMs));

    // Makes the next click fail. The failure must clear the visited mark, keep the target, and
    // show the same text LinkResultText gives for 31.
    result = LinkResult::kNoAssociation;
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_FALSE(link.IsVisited());
    EXPECT_EQ(link.Target(), "ravelin-test:target");
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0],
        "Unable to open hyperlink:\n\n"
        "There is no application associated\nwith the given filename extension.");
    QTest::mouseMove(&window, QPoint(390, 190));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TextColour(*label) == kLinkColour; }, kWaitLimitMs));
}

TEST_F(LinkLabelTest, ReleaseOutsideTheLinkOpensNothing)
{
    label->setText("Link");
    LinkLabel link;
    link.Attach(label);
    Show();
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    // The press is on the label, but the release is 20 pixels beyond its bottom-right corner,
    // which must not count as a click.
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().bottomRight() + QPoint(20, 20));
    EXPECT_TRUE(opened.isEmpty());
}

// Codes 0, 2, 26, 31 and 32 have their own texts; any other code, negative ones included, gets the
// Unknown Error text with the number in it.
TEST(LinkResultText, DescribesEachFailure)
{
    const struct
    {
        int result;
        const char* text;
    } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {26, "A sharing violation occurred. "},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {7, "Unknown Error (7) occurred."},
        {-1, "Unknown Error (-1) occurred."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkResultText(c.result), c.text) << c.result;
}

// The command is split into words, with quotes keeping a path with spaces as one word. The word
// holding %1 or %s and every word after it are dropped, then the target is appended. Without a
// placeholder, the target is simply appended, and an empty command gives no words at all.
TEST(BrowserCommandLine, CutsAtThePlaceholderAndAppendsTheTarget)
{
    const struct
    {
        const char* command;
        QStringList words;
    } cases[] = {
        {"firefox \"%1\"", {"firefox", "T"}},
        {"firefox -new-tab %1 --later", {"firefox", "-new-tab", "T"}},
        {"w3m", {"w3m", "T"}},
        {"\"/opt/my browser/run\" --window", {"/opt/my browser/run", "--window", "T"}},
        {"chromium %s", {"chromium", "T"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandLine(c.command, "T"), c.words) << c.command;
}

// Sets environment variables for the life of the object.
class ScopedEnvironment
{
public:
    // For each variable, keeps its old value and whether it was set at all; a null QByteArray
    // means the variable is unset for the object's lifetime.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Restores each variable, unsetting those that were not set before, so tests cannot change the
    // environment seen by later tests.
    ~ScopedEnvironment()
    {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        // Kept as a bare pointer and used again in the destructor, so the name must outlive the
        // object; the callers here pass string literals.
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

TEST(OpenThroughDesktop, MissingLocalFilesAreReportedAsSuch)
{
    TempDir dir;
    const QString base = QString::fromStdString(dir.Path());
    // Inside an existing folder, a missing file is kFileNotFound; behind a missing folder, the
    // file URL gives kPathNotFound.
    EXPECT_EQ(OpenThroughDesktop(base + "/manual.html"), LinkResult::kFileNotFound);
    EXPECT_EQ(
        OpenThroughDesktop("file://" + base + "/gone/manual.html"), LinkResult::kPathNotFound);
}

TEST(OpenThroughDesktop, NoProgramForTheLinkIsNoAssociation)
{
    TempDir emptyPath;
    // PATH holds only an empty folder and BROWSER is unset, so no program can be found for an
    // unknown scheme.
    ScopedEnvironment env(
        {{"PATH", QByteArray::fromStdString(emptyPath.Path())}, {"BROWSER", QByteArray()}});
    EXPECT_EQ(OpenThroughDesktop("ravelin-test-nohandler:x"), LinkResult::kNoAssociation);
}

TEST(OpenThroughDesktop, FallsBackToTheBrowserCommand)
{
    TempDir bin;
    const std::string script = bin.File("fakebrowser");
    const std::string record = bin.File("args");
    // The script writes its arguments one per line to a .part file and then moves it into place,
    // so the wait below never reads a half-written record. It calls mv by its full path because
    // PATH holds only this folder.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << record << ".part\n"
                          << "/bin/mv " << record << ".part " << record << "\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    // BROWSER has no placeholder, so the target is appended after --new-window, as the splitting
    // test shows.
    ScopedEnvironment env(
        {{"PATH", QByteArray::fromStdString(bin.Path())}, {"BROWSER", "fakebrowser --new-window"}});

    EXPECT_EQ(OpenThroughDesktop("ravelin-test:abc"), LinkResult::kOpened);
    // The browser runs as its own process and may write its record after the call has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ReadFileBytes(record).empty(); }, kWaitLimitMs));
    EXPECT_EQ(ReadFileBytes(record), "--new-window\nravelin-test:abc\n");
}

} // namespace
