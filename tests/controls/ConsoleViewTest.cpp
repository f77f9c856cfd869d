/*
 * Exercises ConsoleView as a shown widget. The screen size follows the widget, repaints are
 * deferred and limited to damaged rows, and selection with Ctrl+Shift+C/V goes through the
 * clipboard. Shift+PgUp and PgDn move through the scrollback, and Tab and Backspace are sent to
 * the far end. ShownConsole owns the view and records what it sends; once CountPaints is called,
 * it also records the rectangle of every viewport paint. Tests call Flush or wait with qWaitFor
 * because repaints and resizes happen later from the event loop.
 */
#include "controls/ConsoleView.h"
#include "tests/support/WaitLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A shown console view that collects what it sends and the paints of its viewport.
struct ShownConsole : QObject
{
    // Showing, activating and focusing the view lets QTest key clicks reach it.
    ShownConsole()
    {
        view.SetSink([this](const char* data, std::size_t size) { sent.append(data, size); });
        view.resize(500, 300);
        view.show();
        view.activateWindow();
        view.setFocus();
    }

    // Records each paint rectangle and returns false so that painting still happens.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }

    // Installed on demand, so paints caused by showing the window are not counted.
    void CountPaints() { view.viewport()->installEventFilter(this); }

    void Feed(const std::string& bytes) { view.Feed(bytes.data(), bytes.size()); }

    // Assumes the rows fill the viewport height evenly; integer division gives the cell height in
    // pixels.
    int CellHeight() const { return view.viewport()->height() / view.Screen().Rows(); }

    // Places x one pixel inside the cell's left edge and y at its vertical middle. With 16-pixel
    // cells, row 2 gives y 40.
    QPoint CellCentre(int row, int col) const
    {
        const int width = view.viewport()->width() / view.Screen().Cols();
        return {col * width + 1, row * CellHeight() + CellHeight() / 2};
    }

    ConsoleView view;
    std::string sent;
    std::vector<QRect> paints;
};

} // namespace

// The screen follows the widget: a wider and taller widget gives more columns and rows.
TEST(ConsoleView, ScreenFollowsTheWidgetSize)
{
    ShownConsole console;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.view));
    const int rows = console.view.Screen().Rows();
    const int cols = console.view.Screen().Cols();
    EXPECT_GT(rows, 5);
    EXPECT_GT(cols, 20);
    console.view.resize(900, 600);
    // The screen resizes only after the resize event is processed, so the test waits rather than
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.view.Screen().Cols() > cols; }, kWaitLimitMs));
    EXPECT_GT(console.view.Screen().Rows(), rows);
}

// Feeding paints nothing on the spot; a flood of reads is one repaint, and a change in one row
// repaints only that row.
TEST(ConsoleView, RepaintsOnlyDamagedRowsAndCoalesces)
{
    ShownConsole console;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.view));
    console.Feed("first\r\nsecond\r\n");
    // Flushing and processing events first lets the paints for these two lines finish before
    // counting starts.
    console.view.Flush();
    QCoreApplication::processEvents();
    console.CountPaints();

    // Each feed returns to column 0 of row 2 and rewrites it, so all 500 damage the same row.
    for (int i = 0; i < 500; ++i)
        console.Feed("\rcounting " + std::to_string(i));
    EXPECT_TRUE(console.paints.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.paints.empty(); }, kWaitLimitMs));
    QCoreApplication::processEvents();
    // After the first paint and any pending events, there is still only one paint, covering
    // exactly row 2's height.
    EXPECT_EQ(console.paints.size(), 1u);
    const QRect& rect = console.paints.front();
    EXPECT_EQ(rect.top(), 2 * console.CellHeight());
    EXPECT_EQ(rect.height(), console.CellHeight());
    EXPECT_EQ(console.view.Screen().LineText(2), "counting 499");
}

TEST(ConsoleView, MouseSelectionCopiesWithCtrlShiftC)
{
    ShownConsole console;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.view));
    console.Feed("$ uname -a\r\nLinux board 6.1\r\n$ ");
    console.view.Flush();
    QWidget* viewport = console.view.viewport();
    // Drags from the "u" in row 0 to the left edge of column 5 in row 1. The expected text stops
    // before the space at column 5, and the rows are joined by a newline.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, console.CellCentre(0, 2));
    QTest::mouseMove(viewport, console.CellCentre(1, 5));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, console.CellCentre(1, 5));
    EXPECT_EQ(console.view.SelectedText(), "uname -a\nLinux");

    // Clearing first shows that the clipboard text came from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(&console.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "uname -a\nLinux");
    EXPECT_EQ(console.sent, "") << "copying sends nothing";
}

TEST(ConsoleView, CtrlShiftVPastesTheClipboardToTheSink)
{
    ShownConsole console;
    QApplication::clipboard()->setText(QStringLiteral("print(6*7)\n"));
    QTest::keyClick(&console.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // The trailing newline goes out as CR, and no paste markers appear because the far end never
    // asked for them.
    EXPECT_EQ(console.sent, "print(6*7)\r");
}

// Shift+PgUp shows older lines, which stay in place while more arrive; a typed key goes back
// to the screen.
TEST(ConsoleView, ShiftPageUpShowsTheScrollback)
{
    ShownConsole console;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.view));
    std::string stream;
    for (int i = 0; i < 200; ++i)
        stream += "line " + std::to_string(i) + "\r\n";
    console.Feed(stream);
    console.view.Flush();
    const int rows = console.view.Screen().Rows();
    QScrollBar* bar = console.view.verticalScrollBar();
    // The view starts on the newest lines, with the bar at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());

    QTest::keyClick(&console.view, Qt::Key_PageUp, Qt::ShiftModifier);
    // One page is rows - 1 lines, and the bar value counts from the top of the same range, so it
    // drops by the same amount.
    EXPECT_EQ(console.view.ScrollOffset(), rows - 1);
    EXPECT_EQ(bar->value(), bar->maximum() - (rows - 1));
    // topLine is the absolute number of the first shown line. It must stay fixed while two more
    // lines scroll off.
    const int topLine = console.view.Screen().LinesScrolled() - console.view.ScrollOffset();

    console.Feed("more\r\nand more\r\n");
    console.view.Flush();
    EXPECT_EQ(console.view.Screen().LinesScrolled() - console.view.ScrollOffset(), topLine);

    QTest::keyClick(&console.view, Qt::Key_PageDown, Qt::ShiftModifier);
    // The offset grew by 2 with the new lines, so paging down by rows - 1 leaves 2.
    EXPECT_EQ(console.view.ScrollOffset(), 2);
    bar->setValue(0);
    // Bar value 0 shows the oldest history line.
    EXPECT_EQ(console.view.ScrollOffset(), console.view.Screen().HistoryLines());
    // A typed key both sends its text and returns the view to the live screen.
    QTest::keyClick(&console.view, Qt::Key_A);
    EXPECT_EQ(console.view.ScrollOffset(), 0);
    EXPECT_EQ(console.sent, "a");
}

// Tab goes to the far end rather than moving the focus; Backspace follows the setting.
TEST(ConsoleView, TabAndBackspaceGoToTheSink)
{
    QWidget window;
    auto* view = new ConsoleView(&window);
    (new QWidget(&window))->setFocusPolicy(Qt::StrongFocus); // where Tab would move the focus
    std::string sent;
    view->SetSink([&](const char* data, std::size_t size) { sent.append(data, size); });
    window.show();
    view->setFocus();
    // The view's default Backspace is DEL, as the expected 0x7f shows; after SetBackspace(Bs), it
    // sends 0x08.
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Backspace);
    view->SetBackspace(BackspaceCode::Bs);
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(sent, "\t\x7f\x08");
}
