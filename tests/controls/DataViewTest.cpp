#include "controls/DataView.h"
#include "tests/support/WaitLimit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(DataView& view)
{
    std::vector<std::string> lines;
    const int count = view.LineCount();
    for (int i = 0; i < count; ++i) {
        lines.push_back(view.LineText(i));
    }
    return lines;
}

// The format of the character at position (from 0) of the document.
QTextCharFormat FormatAt(DataView& view, int position)
{
    view.Flush();
    QTextCursor cursor(view.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

CHARFORMAT ColorFormat(COLORREF color)
{
    CHARFORMAT format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = color;
    return format;
}

void Select(DataView& view, int start, int end)
{
    view.Flush();
    QTextCursor cursor(view.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

void TriggerMenuItem(DataView& view, const char* id)
{
    const std::unique_ptr<QMenu> menu = view.CreateContextMenu();
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(id));
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
}

struct LinesCase
{
    const char* name;
    std::vector<std::string> appends;
    std::vector<std::string> lines;
};

// Test names and failure messages show a case by its name.
void PrintTo(const LinesCase& lines, std::ostream* out)
{
    *out << lines.name;
}

class DataViewLines : public ::testing::TestWithParam<LinesCase>
{ };

// Lines read back the same whether the appends reached the document one by one or in one batch.
TEST_P(DataViewLines, ReadBackExactly)
{
    for (const bool flushEach : {false, true}) {
        DataView view;
        for (const std::string& text : GetParam().appends) {
            EXPECT_TRUE(view.AppendText(text.c_str()));
            if (flushEach) {
                view.Flush();
            }
        }
        EXPECT_EQ(Lines(view), GetParam().lines) << (flushEach ? "flushed each" : "one batch");
    }
}

INSTANTIATE_TEST_SUITE_P(DataView, DataViewLines,
    ::testing::Values(LinesCase {"Empty", {}, {""}},
        LinesCase {"JoinedAndLineFeed", {"abc", "def\n"}, {"abcdef", ""}},
        LinesCase {"CrLfIsOneBreak", {"a\r\nb"}, {"a", "b"}},
        LinesCase {"CrLfSplitOverAppends", {"a\r", "\nb"}, {"a", "b"}},
        LinesCase {"LoneCrAndLf", {"a\rb\n\nc"}, {"a", "b", "", "c"}},
        LinesCase {"LfCrIsTwoBreaks", {"a\n\rb"}, {"a", "", "b"}},
        LinesCase {"EightBitAndPercent", {"\x01\x7F\xE9\xFF %s%d"}, {"\x01\x7F\xE9\xFF %s%d"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DataView, LongLinesContinueOnTheNextLine)
{
    // A stream without line breaks, 100 bytes at a time, of every byte value but 0, CR and LF.
    std::string stream;
    for (int i = 0; stream.size() < 20000; ++i) {
        const char byte = static_cast<char>(1 + i % 255);
        if (byte != '\r' && byte != '\n') {
            stream.push_back(byte);
        }
    }
    DataView view;
    for (std::size_t at = 0; at < stream.size(); at += 100) {
        view.AppendText(stream.substr(at, 100).c_str());
    }
    const std::vector<std::string> lines = Lines(view);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), std::size_t(DataView::kMaxLineLength));
    EXPECT_EQ(lines[1].size(), std::size_t(DataView::kMaxLineLength));
    EXPECT_EQ(lines[0] + lines[1] + lines[2], stream);

    // A line break right at the limit ends the line without an empty continuation.
    view.SetText("");
    view.AppendText(std::string(DataView::kMaxLineLength, 'x').c_str());
    view.AppendText("\ny");
    EXPECT_EQ(
        Lines(view), (std::vector<std::string> {std::string(DataView::kMaxLineLength, 'x'), "y"}));
}

// With UTF-8 on, a character reads back whole, also where a long line continues on the next.
TEST(DataView, Utf8TextReadsBackWholeAndLongLinesBreakBetweenCharacters)
{
    DataView view;
    view.SetUtf8(true);
    view.AppendText("gr\xC3\xBC\xC3\x9F"
                    "e \xE2\x82\xAC\n");
    view.AppendText(std::string(DataView::kMaxLineLength - 1, 'x').c_str());
    view.AppendText("\xE2\x82\xAC!");
    EXPECT_EQ(Lines(view),
        (std::vector<std::string> {"gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x82\xAC",
            std::string(DataView::kMaxLineLength - 1, 'x'), "\xE2\x82\xAC!"}));
    EXPECT_EQ(view.document()->toPlainText().count(QChar(0x20AC)), 2);

    // Bytes that are no sequence at the start of a line are cut where the room ends.
    view.SetText("");
    view.AppendText(std::string(DataView::kMaxLineLength + 5, '\x80').c_str());
    EXPECT_EQ(view.LineCount(), 2);
}

TEST(DataView, FormatsApplyToTheirOwnRunOnly)
{
    DataView view;
    CHARFORMAT styled = ColorFormat(0x00FF0000);
    styled.dwMask |= CFM_BOLD | CFM_UNDERLINE;
    styled.dwEffects = CFE_BOLD | CFE_UNDERLINE;
    CHARFORMAT badSize = ColorFormat(0x000000FF);
    badSize.cbSize = 40;

    EXPECT_TRUE(view.AppendFormattedText("RX: ", ColorFormat(0x00000000)));
    EXPECT_TRUE(view.AppendFormattedText("41 0D ", styled));
    EXPECT_TRUE(view.AppendText("\n"));
    EXPECT_TRUE(view.AppendText("p"));
    EXPECT_FALSE(view.AppendFormattedText("q", badSize));
    EXPECT_TRUE(view.AppendFormattedText("r", ColorFormat(0x001010FF)));

    EXPECT_EQ(Lines(view), (std::vector<std::string> {"RX: 41 0D ", "pqr"}));
    EXPECT_EQ(FormatAt(view, 0).foreground().color(), QColor(0, 0, 0));
    EXPECT_FALSE(FormatAt(view, 3).fontWeight() > QFont::Normal);
    const QTextCharFormat data = FormatAt(view, 4);
    EXPECT_EQ(data.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(data.fontWeight() > QFont::Normal);
    EXPECT_TRUE(data.fontUnderline());
    EXPECT_FALSE(data.fontItalic());
    EXPECT_TRUE(FormatAt(view, 9).fontUnderline()); // the run's last character, "41 0D "
    const int secondLine = view.document()->findBlockByNumber(1).position();
    for (const int plain : {secondLine, secondLine + 1}) {
        EXPECT_FALSE(FormatAt(view, plain).hasProperty(QTextFormat::ForegroundBrush)) << plain;
        EXPECT_FALSE(FormatAt(view, plain).fontUnderline()) << plain;
    }
    EXPECT_EQ(FormatAt(view, secondLine + 2).foreground().color(), QColor(255, 16, 16));
}

TEST(DataView, SetTextEmptiesTheViewAndDropsQueuedAppends)
{
    DataView view;
    view.AppendText("old\nlines\n");
    view.Flush();
    view.AppendText("queued");
    view.SetText("");
    EXPECT_EQ(Lines(view), std::vector<std::string> {""}); // reading flushes what is queued
    view.AppendText("new");
    EXPECT_EQ(Lines(view), std::vector<std::string> {"new"});
}

TEST(DataView, ABatchBeyondTheBoundShowsTheNewestLineAtOnceAndEndsLikeOneBatch)
{
    DataView view; // left to its timer
    DataView reference; // flushed in one go
    CHARFORMAT blue;
    blue.dwMask = CFM_COLOR;
    blue.crTextColor = 0x00FF0000;
    std::string last;
    for (int i = 0; i < 3 * DataView::kMaxBatchCharacters / 40; ++i) {
        last = "line " + std::to_string(i) + std::string(30, '.');
        for (DataView* v : {&view, &reference}) {
            v->AppendText("RX: ");
            v->AppendFormattedText((last + "\n").c_str(), blue);
        }
    }
    reference.Flush();

    // The first batch, without a read that would flush the rest.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.document()->characterCount() > 1; }, kWaitLimitMs));
    const QTextBlock end = view.document()->lastBlock();
    EXPECT_EQ(end.text(), "");
    EXPECT_EQ(end.previous().text().toStdString(), "RX: " + last);
    EXPECT_LT(view.document()->characterCount(), reference.document()->characterCount());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.document()->toPlainText() == reference.document()->toPlainText(); },
        kWaitLimitMs));
    for (const int position : {0, 4, reference.document()->characterCount() / 2}) {
        EXPECT_EQ(FormatAt(view, position).foreground(), FormatAt(reference, position).foreground())
            << position;
    }
}

// After a flood the queue goes in once: the preview that shows the newest text meanwhile is
// not inserted again for every batch, and the view ends as one flush would leave it.
TEST(DataView, AQueueLeftByAFloodGoesInOnceWhenTheFloodEnds)
{
    DataView view; // left to its timer
    DataView reference; // flushed in one go
    CHARFORMAT blue;
    blue.dwMask = CFM_COLOR;
    blue.crTextColor = 0x00FF0000;
    const auto appendLines = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::string line = "line " + std::to_string(i) + std::string(60, '.') + "\n";
            for (DataView* v : {&view, &reference}) {
                v->AppendText("RX: ");
                v->AppendFormattedText(line.c_str(), blue);
            }
        }
    };
    // More than the view keeps, faster than a batch takes: only the preview goes in.
    const int lines = 2 * DataView::kMaxCharacters / 70;
    appendLines(0, lines);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.document()->characterCount() > 1; }, kWaitLimitMs));
    // The last lines of the flood, then its end.
    appendLines(lines, lines + 10);
    view.FlushSoon();
    reference.Flush();

    qsizetype inserted = 0;
    QObject::connect(view.document(), &QTextDocument::contentsChange,
        [&inserted](int, int, int added) { inserted += added; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.document()->toPlainText() == reference.document()->toPlainText(); },
        kWaitLimitMs));
    EXPECT_LE(
        inserted, reference.document()->characterCount() + 2 * DataView::kFloodPreviewCharacters);
    for (const int position : {0, 4, reference.document()->characterCount() - 2}) {
        EXPECT_EQ(FormatAt(view, position).foreground(), FormatAt(reference, position).foreground())
            << position;
    }
}

// A flood ends with a drain that nothing follows: what it left goes in batch after batch from
// the first step on, with no step that only renews the preview first. When more comes right after
// the drain, the flood goes on, and the next step only renews the preview.
TEST(DataView, AFloodHasEndedWhenNothingFollowsTheDrain)
{
    const std::string line = std::string(69, '.') + "\n";
    const auto append = [&line](std::initializer_list<DataView*> views, qsizetype characters) {
        for (qsizetype done = 0; done < characters; done += static_cast<qsizetype>(line.size())) {
            for (DataView* v : views) {
                v->AppendText(line.c_str());
            }
        }
    };
    for (const bool goesOn : {false, true}) {
        SCOPED_TRACE(goesOn ? "the flood goes on" : "the flood has ended");
        DataView view;
        DataView reference;
        append({&view, &reference}, 2 * DataView::kMaxCharacters);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return view.document()->characterCount() > 1; }, kWaitLimitMs));
        // More than a drained batch since the last step, then the drain.
        append({&view, &reference}, DataView::kMaxDrainedBatchCharacters + 50000);
        view.FlushSoon();
        if (goesOn) {
            append({&view, &reference}, DataView::kMaxDrainedBatchCharacters);
        }
        reference.Flush();

        std::vector<int> steps; // the characters each step inserted
        QObject::connect(view.document(), &QTextDocument::contentsChange,
            [&steps](int, int, int added) { steps.push_back(added); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view.document()->toPlainText() == reference.document()->toPlainText(); },
            kWaitLimitMs));
        ASSERT_FALSE(steps.empty());
        if (goesOn) {
            EXPECT_LE(steps.front(), DataView::kFloodPreviewCharacters);
        } else {
            const int characters = reference.document()->characterCount();
            EXPECT_LE(steps.size(),
                (characters + DataView::kMaxDrainedBatchCharacters - 1)
                    / DataView::kMaxDrainedBatchCharacters);
        }
    }
}

struct BoundCase
{
    const char* name;
    int lineLength;
    int lines;
    int flushEvery; // 0: one batch
};

void PrintTo(const BoundCase& bound, std::ostream* out)
{
    *out << bound.name;
}

class DataViewBound : public ::testing::TestWithParam<BoundCase>
{ };

// The oldest whole lines go; the newest text stays, whether it came in one batch or many.
TEST_P(DataViewBound, DropsOldestLines)
{
    const BoundCase& bound = GetParam();
    DataView view;
    const auto lineText = [&](int i) {
        std::string text = std::to_string(i);
        text.resize(static_cast<std::size_t>(bound.lineLength), '.');
        return text;
    };
    for (int i = 0; i < bound.lines; ++i) {
        view.AppendText((lineText(i) + "\n").c_str());
        if (bound.flushEvery && i % bound.flushEvery == 0) {
            view.Flush();
        }
    }
    const int count = view.LineCount();
    EXPECT_LE(count, DataView::kMaxLines);
    EXPECT_LE(view.document()->characterCount(), DataView::kMaxCharacters);
    // No more than needed goes: one more line would break a bound.
    const bool full = count == DataView::kMaxLines
        || view.document()->characterCount() + bound.lineLength + 1 > DataView::kMaxCharacters;
    EXPECT_TRUE(full) << count << " lines, " << view.document()->characterCount() << " characters";
    EXPECT_EQ(view.LineText(count - 1), "");
    EXPECT_EQ(view.LineText(count - 2), lineText(bound.lines - 1));
    EXPECT_EQ(view.LineText(0), lineText(bound.lines - count + 1));
}

INSTANTIATE_TEST_SUITE_P(DataView, DataViewBound,
    ::testing::Values(BoundCase {"ManyLinesOneBatch", 20, DataView::kMaxLines + 500, 0},
        BoundCase {"ManyLinesInBatches", 20, DataView::kMaxLines + 500, 997},
        BoundCase {"LongLinesOneBatch", 1000, 3000, 0},
        BoundCase {"LongLinesInBatches", 1000, 3000, 97}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Appends touch neither the document nor the screen on the spot; a batch costs one paint.
TEST(DataView, AppendsPaintOncePerBatch)
{
    DataView view;
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents(); // the paints that showing the view asked for

    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view.viewport()->installEventFilter(&counter);

    for (int i = 0; i < 200; ++i) {
        view.AppendText("RX: ");
        view.AppendText("line of data\n");
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(view.document()->blockCount(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.document()->blockCount() == 201; }, kWaitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 1; }, kWaitLimitMs));
    QCoreApplication::processEvents(); // any further paint that the batch asked for
    EXPECT_LE(counter.paints, 2);
}

TEST(DataView, AppendShowsTheEndAndRemovesTheSelection)
{
    DataView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();

    view.AppendText("one\ntwo\n");
    view.ScrollToEnd();
    EXPECT_EQ(bar->value(), 0); // the text fits: nothing scrolls

    for (int i = 0; i < 100; ++i) {
        view.AppendText("more lines\n");
    }
    view.ScrollToEnd();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    Select(view, 0, 3);
    bar->setValue(0);
    view.AppendText("x");
    view.Flush();
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_TRUE(view.textCursor().atEnd());
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(DataView, ContextMenuItemsAndEnabling)
{
    DataView view;
    view.AppendText("some text");
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));

    struct Item
    {
        const char* id;
        const char* text;
        bool enabledEmpty;
        bool enabledSelected;
    };
    const Item items[] = {
        {"12031", "Cu&t\tCtrl+X", false, false},
        {"12032", "&Copy\tCtrl+C", false, true},
        {"12033", "&Paste\tCtrl+V", false, false},
        {"12044", "Paste to P&ort", true, true},
        {"", "", true, true}, // separator
        {"12034", "Select &All", true, true},
        {"12040", "&Bold", true, true},
        {"12041", "Ita&lic", true, true},
        {"12042", "&Underline", true, true},
        {"12043", "C&olor", true, true},
    };
    for (const bool selected : {false, true}) {
        Select(view, 0, selected ? 4 : 0);
        const std::unique_ptr<QMenu> menu = view.CreateContextMenu();
        EXPECT_EQ(menu->objectName(), "12010");
        EXPECT_EQ(menu->title(), "&Edit");
        menu->popup(view.mapToGlobal(QPoint(10, 10)));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), int(std::size(items)));
        for (int i = 0; i < actions.size(); ++i) {
            const Item& item = items[i];
            EXPECT_EQ(actions[i]->isSeparator(), *item.id == '\0') << i;
            EXPECT_EQ(actions[i]->objectName(), item.id);
            EXPECT_EQ(actions[i]->text(), QString::fromLatin1(item.text));
            EXPECT_EQ(actions[i]->isEnabled(), selected ? item.enabledSelected : item.enabledEmpty)
                << item.id << (selected ? " with a selection" : " without a selection");
        }
        menu->close();
    }
}

// A right click opens the menu once, on the release; a request from the keyboard opens it too.
TEST(DataView, MenuOpensOncePerRequest)
{
    DataView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.AppendText("text");
    view.Flush();

    int opened = 0;
    int rounds = 0;
    QPoint shownAt;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        ++rounds;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            EXPECT_EQ(popup->objectName(), "12010");
            ++opened;
            shownAt = popup->pos();
            popup->close();
        }
    });
    closer.start(5);

    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(20, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, kWaitLimitMs));
    EXPECT_EQ(shownAt, view.viewport()->mapToGlobal(QPoint(20, 10)));
    // Two more rounds of the closer: a second menu from the same click would be counted by then.
    const int seen = rounds;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rounds >= seen + 2; }, kWaitLimitMs));
    EXPECT_EQ(opened, 1);

    // A request from the keyboard comes with the insertion point's position.
    QContextMenuEvent request(
        QContextMenuEvent::Keyboard, QPoint(40, 30), view.mapToGlobal(QPoint(40, 30)));
    QApplication::sendEvent(&view, &request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 2; }, kWaitLimitMs));
    EXPECT_EQ(shownAt, view.viewport()->mapToGlobal(view.cursorRect().center()));
}

// Bold, italic and underline: a mixed selection takes the effect, a uniform one flips.
TEST(DataView, EffectTogglesOnSelection)
{
    struct Effect
    {
        const char* id;
        std::uint32_t bit;
        bool (*has)(const QTextCharFormat&);
    };
    const Effect effects[] = {
        {"12040", CFE_BOLD,
            [](const QTextCharFormat& f) { return f.fontWeight() > QFont::Normal; }},
        {"12041", CFE_ITALIC, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {"12042", CFE_UNDERLINE, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
    };
    for (const Effect& effect : effects) {
        DataView view;
        view.AppendText("abcdef\nghi");
        Select(view, 1, 3);
        TriggerMenuItem(view, effect.id); // "bc" takes the effect
        Select(view, 0, 6);
        TriggerMenuItem(view, effect.id); // mixed: all of "abcdef"
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(effect.has(FormatAt(view, i))) << effect.id << " at " << i;
        }
        EXPECT_FALSE(effect.has(FormatAt(view, 7))) << effect.id;
        TriggerMenuItem(view, effect.id); // uniform: all plain again
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(effect.has(FormatAt(view, i))) << effect.id << " at " << i;
        }
    }
}

// Answers the colour chooser once it shows: picks color, or cancels when it is invalid.
void AnswerColorDialog(const QColor& color)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, color] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        EXPECT_EQ(dialog->currentColor(), QColor(Qt::black));
        if (color.isValid()) {
            dialog->setCurrentColor(color);
            dialog->accept();
        } else {
            dialog->reject();
        }
        poll->deleteLater();
    });
    poll->start(5);
}

TEST(DataView, ColorGoesToTheSelectionOnly)
{
    DataView view;
    view.AppendText("abcdef\n");
    Select(view, 2, 4);
    AnswerColorDialog(Qt::red);
    TriggerMenuItem(view, "12043");
    EXPECT_EQ(FormatAt(view, 2).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(FormatAt(view, 3).foreground().color(), QColor(Qt::red));
    for (const int outside : {1, 4}) {
        EXPECT_FALSE(FormatAt(view, outside).hasProperty(QTextFormat::ForegroundBrush));
    }
    EXPECT_EQ(Lines(view), (std::vector<std::string> {"abcdef", ""}));

    // Cancelled: the selection keeps the colour it showed, now as a colour of its own.
    Select(view, 0, 1);
    AnswerColorDialog(QColor());
    TriggerMenuItem(view, "12043");
    EXPECT_EQ(FormatAt(view, 0).foreground().color(), view.palette().color(QPalette::Text));
    EXPECT_FALSE(FormatAt(view, 1).hasProperty(QTextFormat::ForegroundBrush));
}

} // namespace
