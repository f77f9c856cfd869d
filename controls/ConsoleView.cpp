/*
 * A scroll area that draws a ConsoleScreen as a grid of fixed cells and passes it keys, pastes and
 * mouse selection. Bytes fed in reach the screen at once, while drawing waits for a single-shot
 * timer, so that many feeds between ticks lead to one Flush, which turns the screen's gathered
 * damage into a viewport update. scrollOffset_ counts how many lines the view is scrolled back
 * from the live screen, and the scroll bar shows it as HistoryLines minus the offset. Selections
 * and find spans use absolute line numbers (LinesScrolled plus the screen row), so they stay on
 * the same text while lines scroll away, and painting turns them back into rows.
 */
#include "controls/ConsoleView.h"

#include "controls/DataView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

namespace {

// The view's own colours: light grey text on a near-black background.
const QColor kDefaultForeground(0xD0, 0xD0, 0xD0);
const QColor kDefaultBackground(0x16, 0x16, 0x16);
const QColor kSelectionBackground(0x3A, 0x5F, 0x9F);
// The tint over matches of the find bar's search, translucent so that the text stays readable.
const QColor kHighlightTint(0xFF, 0xD0, 0x00, 0x70);

// The screen's size until the first resize fits it to the viewport.
constexpr int kInitialRows = 24;
constexpr int kInitialCols = 80;

// Spaces the characters of font exactly cellWidth apart, so that runs of text keep to the grid
// when the font's advance is fractional or its bold face is wider.
QFont FittedToCell(QFont font, int cellWidth)
{
    // Letter spacing makes up the difference between the cell and the font's M: an advance of 7.8
    // in a cell of 8 adds 0.2 pixels per character. The bold face gets its own amount, since it
    // may be wider.
    font.setKerning(false);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - advance);
    return font;
}

} // namespace

ConsoleView::ConsoleView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , screen_(kInitialRows, kInitialCols)
{
    const QFont font = DataView::DefaultFont();
    const QFontMetricsF metrics(font);
    // The cell is the regular font's M rounded, and its height rounded up, each at least one
    // pixel.
    cellWidth_ = std::max(qRound(metrics.horizontalAdvance(QLatin1Char('M'))), 1);
    cellHeight_ = std::max(qCeil(metrics.height()), 1);
    ascent_ = qRound(metrics.ascent());
    font_ = FittedToCell(font, cellWidth_);
    QFont bold = font;
    bold.setBold(true);
    boldFont_ = FittedToCell(bold, cellWidth_);

    setFocusPolicy(Qt::StrongFocus);
    // Keys then arrive as key events rather than input method text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // paintEvent fills its whole area itself, so nothing is filled beforehand.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scrollback yet, so there is nothing to scroll.
    verticalScrollBar()->setRange(0, 0);

    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(kRepaintDelay);
    // The timer calls Flush once, kRepaintDelay after the first feed of a batch.
    connect(&repaintTimer_, &QTimer::timeout, this, &ConsoleView::Flush);
}

ConsoleView::~ConsoleView() = default;

QSize ConsoleView::sizeHint() const
{
    return {kInitialCols * cellWidth_ + verticalScrollBar()->sizeHint().width(),
        kInitialRows * cellHeight_};
}

void ConsoleView::Feed(const char* bytes, std::size_t size)
{
    screen_.Feed(std::string_view(bytes, size));
    ScheduleRepaint();
}

void ConsoleView::AppendStatus(const char* text, QRgb color)
{
    screen_.FeedStatusLine(text ? text : "", color);
    ScheduleRepaint();
}

void ConsoleView::Clear()
{
    screen_.Reset();
    selectionStart_ = selectionEnd_ = Place();
    scrollOffset_ = 0;
    UpdateScrollBar();
    ScheduleRepaint();
}

void ConsoleView::ScheduleRepaint()
{
    // A running timer is not restarted, so a steady stream still repaints at each interval rather
    // than waiting for a pause.
    if (!repaintTimer_.isActive())
        repaintTimer_.start();
}

void ConsoleView::Flush()
{
    repaintTimer_.stop();
    const ConsoleScreen::Damage damage = screen_.TakeDamage();
    if (damage.linesScrolled != 0) {
        // A view into the scrollback keeps showing the same lines while new ones arrive.
        if (scrollOffset_ > 0)
            scrollOffset_ = std::min(scrollOffset_ + damage.linesScrolled, screen_.HistoryLines());
        UpdateScrollBar();
        // Scrolled back, the damaged rows are not where they are drawn, so the whole viewport is
        // updated.
        if (scrollOffset_ > 0) {
            viewport()->update();
            return;
        }
    }
    if (damage.firstRow == damage.endRow)
        return;
    // A screen row is drawn at that row plus the offset: damage of rows 2-4 at offset 0 updates
    // from 2 cell heights down, 2 cell heights tall.
    const int top = (damage.firstRow + scrollOffset_) * cellHeight_;
    const int height = (damage.endRow - damage.firstRow) * cellHeight_;
    viewport()->update(QRect(0, top, viewport()->width(), height));
}

void ConsoleView::UpdateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // With its signals blocked, setting the bar does not call back into scrollContentsBy.
    const QSignalBlocker blocker(bar);
    const int history = screen_.HistoryLines();
    scrollOffset_ = std::clamp(scrollOffset_, 0, history);
    bar->setRange(0, history);
    bar->setPageStep(screen_.Rows());
    bar->setSingleStep(1);
    // At offset 0 the bar stands at its bottom.
    bar->setValue(history - scrollOffset_);
}

void ConsoleView::ScrollTo(int offset)
{
    offset = std::clamp(offset, 0, screen_.HistoryLines());
    if (offset == scrollOffset_)
        return;
    scrollOffset_ = offset;
    UpdateScrollBar();
    viewport()->update();
}

void ConsoleView::scrollContentsBy(int, int)
{
    // The scroll bar or the wheel moved: its value counts lines from the oldest one.
    const int offset = screen_.HistoryLines() - verticalScrollBar()->value();
    if (offset == scrollOffset_)
        return;
    scrollOffset_ = offset;
    viewport()->update();
}

void ConsoleView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    FitScreen();
}

void ConsoleView::FitScreen()
{
    // Whole cells that fit the viewport, at least one each way.
    const int rows = std::max(viewport()->height() / cellHeight_, 1);
    const int cols = std::max(viewport()->width() / cellWidth_, 1);
    if (rows == screen_.Rows() && cols == screen_.Cols())
        return;
    screen_.Resize(rows, cols);
    // The damage of the resize is dropped, since the whole viewport is updated anyway.
    screen_.TakeDamage();
    UpdateScrollBar();
    viewport()->update();
}

bool ConsoleView::event(QEvent* event)
{
    // Keys are the far end's before they are shortcuts of the window (F1, Ctrl+letter); only
    // Alt keeps reaching the menus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::AltModifier)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool ConsoleView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab belong to the far end.
    return false;
}

void ConsoleView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ConsoleView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ConsoleView::keyPressEvent(QKeyEvent* event)
{
    switch (SendConsoleKey(*event, screen_, backspace_)) {
    case ConsoleKeyAction::Ignored:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case ConsoleKeyAction::Sent:
        // Anything sent brings the view back to the live screen.
        ScrollTo(0);
        break;
    case ConsoleKeyAction::Copy:
        CopySelection();
        break;
    case ConsoleKeyAction::Paste:
        PasteClipboard();
        break;
    case ConsoleKeyAction::PageUp:
        // A page is one row less than the screen, at least one, so a line of the last page stays
        // on view; ScrollTo clamps the result.
        ScrollTo(scrollOffset_ + std::max(screen_.Rows() - 1, 1));
        break;
    case ConsoleKeyAction::PageDown:
        ScrollTo(scrollOffset_ - std::max(screen_.Rows() - 1, 1));
        break;
    }
    event->accept();
}

void ConsoleView::CopySelection()
{
    const std::string text = SelectedText();
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromStdString(text));
}

void ConsoleView::PasteClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // The clipboard text goes to the screen as UTF-8, and the view returns to the live screen.
    screen_.SendPaste(text.toStdString());
    ScrollTo(0);
}

ConsoleView::Place ConsoleView::PlaceAt(const QPoint& point) const
{
    // Rows are clamped to the screen, and columns are boundaries from 0 to Cols: with cells 8
    // wide, x 13 gives (13 + 4) / 8 = 2.
    const int row = std::clamp(point.y() / cellHeight_, 0, screen_.Rows() - 1);
    // A press in the right half of a cell starts the selection after it.
    const int col = std::clamp((point.x() + cellWidth_ / 2) / cellWidth_, 0, screen_.Cols());
    // The absolute line of that view row: the row minus the offset, plus the lines scrolled so
    // far.
    return {row - scrollOffset_ + screen_.LinesScrolled(), col};
}

void ConsoleView::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes the text selected last, as on the X11 desktop.
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QString text = clipboard->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            screen_.SendPaste(text.toStdString());
            ScrollTo(0);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press puts both ends of the selection at the same place.
    selectionStart_ = selectionEnd_ = PlaceAt(event->position().toPoint());
    selecting_ = true;
    viewport()->update();
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_)
        return;
    const Place place = PlaceAt(event->position().toPoint());
    if (place == selectionEnd_)
        return;
    selectionEnd_ = place;
    viewport()->update();
}

void ConsoleView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !selecting_)
        return;
    selecting_ = false;
    selectionEnd_ = PlaceAt(event->position().toPoint());
    viewport()->update();
    QClipboard* clipboard = QApplication::clipboard();
    // On release the selection also becomes the desktop's primary selection where the clipboard
    // supports one.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(QString::fromStdString(SelectedText()), QClipboard::Selection);
}

std::pair<int, int> ConsoleView::SelectedColumns(std::int64_t line) const
{
    if (!HasSelection())
        return {0, 0};
    // The ends are ordered by Place's comparison, so a drag upwards selects as one downwards does.
    const Place first = std::min(selectionStart_, selectionEnd_);
    const Place last = std::max(selectionStart_, selectionEnd_);
    if (line < first.line || line > last.line)
        return {0, 0};
    // The first line starts at its column, the last ends at its column (exclusive), and lines
    // between are whole.
    const int begin = line == first.line ? first.col : 0;
    const int end = line == last.line ? last.col : screen_.Cols();
    return {begin, end};
}

std::string ConsoleView::SelectedText() const
{
    if (!HasSelection())
        return {};
    const Place first = std::min(selectionStart_, selectionEnd_);
    const Place last = std::max(selectionStart_, selectionEnd_);
    std::string text;
    for (std::int64_t line = first.line; line <= last.line; ++line) {
        const auto [begin, end] = SelectedColumns(line);
        // Absolute line numbers go back to the screen's numbering for reading.
        text += screen_.LineText(static_cast<int>(line - screen_.LinesScrolled()), begin, end);
        if (line != last.line)
            text += '\n';
    }
    return text;
}

QColor ConsoleView::Foreground(const ConsoleCell& cell) const
{
    return cell.Has(ConsoleCell::kDefaultForeground) ? kDefaultForeground : QColor(cell.fg);
}

QColor ConsoleView::Background(const ConsoleCell& cell) const
{
    return cell.Has(ConsoleCell::kDefaultBackground) ? kDefaultBackground : QColor(cell.bg);
}

void ConsoleView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // The default background is filled once here, so DrawRow fills only runs of another colour.
    painter.fillRect(area, kDefaultBackground);
    const int firstRow = std::max(area.top() / cellHeight_, 0);
    // area.bottom() is inclusive, hence the + 1.
    const int endRow = std::min(area.bottom() / cellHeight_ + 1, screen_.Rows());
    for (int row = firstRow; row < endRow; ++row)
        DrawRow(painter, row);
    // Highlights go over the text of the rows, and the cursor over everything.
    DrawHighlights(painter, firstRow, endRow);
    DrawCursor(painter);
}

void ConsoleView::SelectSpan(const Span& span)
{
    selectionStart_ = {span.line, span.firstCol};
    selectionEnd_ = {span.line, span.endCol};
    const int line = static_cast<int>(span.line - screen_.LinesScrolled());
    // A line off view is brought to the middle: with 24 rows and line -100, the offset becomes 112
    // and the line is drawn at row 12.
    if (line + scrollOffset_ < 0 || line + scrollOffset_ >= screen_.Rows())
        ScrollTo(screen_.Rows() / 2 - line); // the line in the middle of the view
    viewport()->update();
}

void ConsoleView::SetHighlights(std::vector<Span> spans)
{
    highlights_ = std::move(spans);
    viewport()->update();
}

// Tints the highlighted spans on the rows drawn, over their text, so that colours stay readable;
// not the selected one.
void ConsoleView::DrawHighlights(QPainter& painter, int firstRow, int endRow)
{
    // The absolute line of the first row drawn.
    const std::int64_t firstLine = firstRow - scrollOffset_ + screen_.LinesScrolled();
    // lower_bound needs the spans sorted by line.
    auto span = std::lower_bound(highlights_.begin(), highlights_.end(), firstLine,
        [](const Span& s, std::int64_t line) { return s.line < line; });
    // Stops at the first span on a line below the rows drawn.
    for (; span != highlights_.end() && span->line < firstLine + (endRow - firstRow); ++span) {
        if (Place {span->line, span->firstCol} == selectionStart_
            && Place {span->line, span->endCol} == selectionEnd_)
            continue; // the match marked as the selection stands out from the others
        const int row = static_cast<int>(span->line - firstLine) + firstRow;
        painter.fillRect(QRect(span->firstCol * cellWidth_, row * cellHeight_,
                             (span->endCol - span->firstCol) * cellWidth_, cellHeight_),
            kHighlightTint);
    }
}

// Draws a view row in runs of cells that look alike: one background fill and one text draw
// per run. Characters outside ASCII are drawn one by one at their cell, since a fallback font
// may not keep the grid.
void ConsoleView::DrawRow(QPainter& painter, int viewRow)
{
    // Screen numbering: a row scrolled back reads a negative line from the scrollback.
    const int line = viewRow - scrollOffset_;
    screen_.ReadLine(line, rowCells_);
    const auto [selectedBegin, selectedEnd] = SelectedColumns(line + screen_.LinesScrolled());
    const int top = viewRow * cellHeight_;
    const int cols = static_cast<int>(rowCells_.size());
    QString run;
    int col = 0;
    while (col < cols) {
        const ConsoleCell& first = rowCells_[static_cast<std::size_t>(col)];
        const bool selected = col >= selectedBegin && col < selectedEnd;
        int end = col + 1;
        // A character outside ASCII, or a wide one, makes a run of its own; a wide one takes its
        // tail cell too, so its fill covers both cells.
        const bool single = first.ch >= 0x80 || first.width == 2;
        if (!single) {
            while (end < cols) {
                const ConsoleCell& next = rowCells_[static_cast<std::size_t>(end)];
                const bool nextSelected = end >= selectedBegin && end < selectedEnd;
                // A run ends at the first cell outside ASCII or with other flags, colours or
                // selection.
                if (next.ch >= 0x80 || next.flags != first.flags || next.fg != first.fg
                    || next.bg != first.bg || nextSelected != selected)
                    break;
                ++end;
            }
        } else if (first.width == 2 && end < cols) {
            ++end;
        }
        QColor fg = Foreground(first);
        QColor bg = Background(first);
        if (first.Has(ConsoleCell::kReverse))
            std::swap(fg, bg);
        if (selected)
            bg = kSelectionBackground;
        const QRect rect(col * cellWidth_, top, (end - col) * cellWidth_, cellHeight_);
        // Runs on the default background need no fill, since the whole area was filled already.
        if (bg != kDefaultBackground)
            painter.fillRect(rect, bg);
        run.clear();
        for (int i = col; i < end; ++i) {
            const char32_t ch = rowCells_[static_cast<std::size_t>(i)].ch;
            // The tail of a wide character adds nothing to the text.
            if (ch == ConsoleCell::kWideTail)
                continue;
            if (ch == 0)
                run += QLatin1Char(' ');
            else
                run += QString::fromUcs4(&ch, 1);
        }
        // A run of blanks is only a fill.
        if (!run.trimmed().isEmpty()) {
            const QFont& base = first.Has(ConsoleCell::kBold) ? boldFont_ : font_;
            constexpr auto kStyled
                = ConsoleCell::kItalic | ConsoleCell::kUnderline | ConsoleCell::kStrike;
            // Italic, underline and strike-out need a copy of the font; other runs use the fitted
            // fonts as they are.
            if (first.flags & kStyled) {
                QFont font = base;
                font.setItalic(first.Has(ConsoleCell::kItalic));
                font.setUnderline(first.Has(ConsoleCell::kUnderline));
                font.setStrikeOut(first.Has(ConsoleCell::kStrike));
                painter.setFont(font);
            } else {
                painter.setFont(base);
            }
            painter.setPen(fg);
            // Text is drawn at the baseline, ascent_ below the row's top.
            painter.drawText(rect.left(), top + ascent_, run);
        }
        col = end;
    }
}

void ConsoleView::DrawCursor(QPainter& painter)
{
    if (!screen_.CursorVisible())
        return;
    // The cursor moves down by the offset and is not drawn once that takes it below the view.
    const int viewRow = screen_.CursorRow() + scrollOffset_;
    if (viewRow >= screen_.Rows())
        return;
    const QRect rect(
        screen_.CursorCol() * cellWidth_, viewRow * cellHeight_, cellWidth_, cellHeight_);
    // Without focus the cursor is a hollow box over the cell.
    if (!hasFocus()) {
        painter.setPen(kDefaultForeground);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    // With focus it is a block in the default foreground, with the character under it drawn in the
    // default background colour.
    const ConsoleCell cell = screen_.CellAt(screen_.CursorRow(), screen_.CursorCol());
    painter.fillRect(rect, kDefaultForeground);
    if (cell.ch != 0 && cell.ch != ConsoleCell::kWideTail) {
        painter.setFont(cell.Has(ConsoleCell::kBold) ? boldFont_ : font_);
        painter.setPen(kDefaultBackground);
        painter.drawText(rect.left(), rect.top() + ascent_, QString::fromUcs4(&cell.ch, 1));
    }
}
