/*
 * Connects a DataView to the find bar. SearchText and SearchStart give the text and the place to
 * start searching. ShowMatch selects and scrolls to a match, and HighlightMatches stores the full
 * match list. UpdateHighlight runs after both and on every scroll. It turns only the stored
 * matches near the visible part into extra selections, plus the current match.
 */
#include "controls/DataViewFind.h"

#include "controls/DataView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

QTextEdit::ExtraSelection Marked(QTextDocument* document, const TextMatch& match, QColor color)
{
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(document);
    selection.cursor.setPosition(match.start);
    selection.cursor.setPosition(match.start + match.length, QTextCursor::KeepAnchor);
    selection.format.setBackground(color);
    return selection;
}

} // namespace

DataViewFind::DataViewFind(DataView& view)
    : view_(view)
{
    connect(
        view_.verticalScrollBar(), &QScrollBar::valueChanged, this, &DataViewFind::UpdateHighlight);
}

QWidget* DataViewFind::View()
{
    return &view_;
}

QString DataViewFind::SearchText()
{
    // Appends may still wait in the view's queue; without the flush the newest received text would
    // be missing from the search.
    view_.Flush();
    return view_.document()->toPlainText();
}

int DataViewFind::SearchStart()
{
    const QTextCursor cursor = view_.textCursor();
    if (cursor.hasSelection())
        return cursor.selectionStart();
    // With no selection the search begins at the first character drawn at the viewport's top-left
    // corner.
    return view_.cursorForPosition(QPoint(0, 0)).position();
}

void DataViewFind::ShowMatch(const TextMatch& match)
{
    QTextCursor cursor(view_.document());
    cursor.setPosition(match.start);
    cursor.setPosition(match.start + match.length, QTextCursor::KeepAnchor);
    view_.setTextCursor(cursor);
    view_.ensureCursorVisible();
    current_ = match;
    UpdateHighlight();
}

void DataViewFind::HighlightMatches(std::vector<TextMatch> matches)
{
    highlighted_ = std::move(matches);
    if (highlighted_.empty())
        current_ = TextMatch();
    UpdateHighlight();
}

void DataViewFind::UpdateHighlight()
{
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* document = view_.document();
    // characterCount includes the document's final paragraph separator, so end is the text length.
    // Stored matches that reach past it are skipped.
    const int end = document->characterCount() - 1;
    const int top = view_.cursorForPosition(QPoint(0, 0)).position();
    const QPoint corner(view_.viewport()->width(), view_.viewport()->height());
    // The bound is the start of the block after the one at the bottom-right corner. When that is
    // the last block, next() is invalid and gives no positive position, which the loop below
    // treats as no bound.
    const int bottom = view_.cursorForPosition(corner).block().next().position();
    // Needs highlighted_ sorted by position. Comparing each match's end with top keeps a match
    // that starts above the screen but reaches into it: top 100, start 95, length 10 gives 105 <
    // 100 false, so it is drawn.
    auto match = std::lower_bound(highlighted_.begin(), highlighted_.end(), top,
        [](const TextMatch& m, int at) { return m.start + m.length < at; });
    for (; match != highlighted_.end() && (bottom <= 0 || match->start <= bottom)
         && match->start + match->length <= end;
         ++match) {
        selections.append(Marked(document, *match, QColor(255, 240, 120)));
    }
    // Appended last so its orange is drawn over the yellow of the same match.
    if (current_.length > 0 && current_.start + current_.length <= end)
        selections.append(Marked(document, current_, QColor(255, 165, 60)));
    view_.setExtraSelections(selections);
}
