/*
 * Turns the console's scrollback and screen into one searchable text and maps matches in it back
 * to cells. SearchText writes every line into a QString and records, for the same text, the offset
 * where each line begins (lineStarts_) and the grid column of each UTF-16 unit, line feeds
 * included (columns_). SpanOf reads these tables to turn a match's offset and length into a line
 * and a column range, so ShowMatch, HighlightMatches and SearchStart work on the text from the
 * most recent SearchText call. firstLine_ gives that text's lines the absolute numbers the view
 * uses for spans.
 */
#include "controls/ConsoleFind.h"

#include <algorithm>

ConsoleFind::ConsoleFind(ConsoleView& view)
    : view_(view)
{ }

QWidget* ConsoleFind::View()
{
    return &view_;
}

QString ConsoleFind::SearchText()
{
    const ConsoleScreen& screen = view_.Screen();
    QString text;
    lineStarts_.clear();
    columns_.clear();
    firstLine_ = screen.LinesScrolled() - screen.HistoryLines();
    std::vector<ConsoleCell> cells;
    // An estimate of one UTF-16 unit per cell plus the line feed, for reserving only.
    const qsizetype size
        = static_cast<qsizetype>(screen.HistoryLines() + screen.Rows()) * (screen.Cols() + 1);
    text.reserve(size);
    columns_.reserve(static_cast<std::size_t>(size));
    // Lines are numbered as ReadLine takes them, from -HistoryLines (the oldest stored) to Rows -
    // 1.
    for (int line = -screen.HistoryLines(); line < screen.Rows(); ++line) {
        screen.ReadLine(line, cells);
        lineStarts_.push_back(static_cast<int>(text.size()));
        // Trailing blanks are no text.
        int end = static_cast<int>(cells.size());
        while (end > 0 && (cells[end - 1].ch == 0 || cells[end - 1].ch == U' '))
            --end;
        for (int col = 0; col < end; ++col) {
            const char32_t ch = cells[static_cast<std::size_t>(col)].ch;
            // The tail cell of a wide character adds nothing, so the character counts once and
            // takes the column of its left cell.
            if (ch == ConsoleCell::kWideTail)
                continue;
            // Appended in place: this runs for every cell of the scrollback.
            if (QChar::requiresSurrogates(ch)) {
                text += QChar(QChar::highSurrogate(ch));
                text += QChar(QChar::lowSurrogate(ch));
                // A surrogate pair is two units of text, so its column is pushed twice and
                // columns_ stays indexed by text offset, as match offsets are.
                columns_.push_back(col);
            } else {
                text += ch == 0 ? QChar(u' ') : QChar(static_cast<char16_t>(ch));
            }
            columns_.push_back(col);
        }
        text += QLatin1Char('\n');
        // The line feed takes the column just after the last kept cell.
        columns_.push_back(end);
    }
    return text;
}

int ConsoleFind::SearchStart()
{
    // The top line of the view.
    const int line = view_.Screen().HistoryLines() - view_.ScrollOffset();
    // Before any SearchText the table is empty and the search starts at 0.
    return lineStarts_.empty() ? 0 : lineStarts_[static_cast<std::size_t>(line)];
}

ConsoleView::Span ConsoleFind::SpanOf(const TextMatch& match) const
{
    // upper_bound finds the first line starting after the match, and the one before holds it: with
    // lineStarts_ {0, 5, 12} and start 7, next points at 12 and line is 1.
    const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), match.start);
    const auto line = static_cast<std::int64_t>(next - lineStarts_.begin()) - 1;
    const int last = columns_[static_cast<std::size_t>(match.start + match.length - 1)];
    // The last character may be a wide one, which covers two cells.
    const std::int64_t absolute = firstLine_ + line;
    // Screen numbering, in which negative lines reach into the scrollback, as CellAt accepts them.
    const int lineOnScreen = static_cast<int>(absolute - view_.Screen().LinesScrolled());
    const int width = view_.Screen().CellAt(lineOnScreen, last).width == 2 ? 2 : 1;
    // The end column is exclusive: the cell after the last character, two on if it is wide.
    return {absolute, columns_[static_cast<std::size_t>(match.start)], last + width};
}

void ConsoleFind::ShowMatch(const TextMatch& match)
{
    view_.SelectSpan(SpanOf(match));
}

void ConsoleFind::HighlightMatches(std::vector<TextMatch> matches)
{
    std::vector<ConsoleView::Span> spans;
    spans.reserve(matches.size());
    for (const TextMatch& match : matches)
        spans.push_back(SpanOf(match));
    // DrawHighlights looks spans up by line with lower_bound, so the matches have to come in text
    // order.
    view_.SetHighlights(std::move(spans));
}
