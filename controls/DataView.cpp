#include "controls/DataView.h"

#include "resources/Ids.h"

#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace {

bool IsUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

QColor ColorFromColorRef(COLORREF color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

COLORREF ColorRefFromColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | static_cast<COLORREF>(color.green()) << 8
        | static_cast<COLORREF>(color.blue()) << 16;
}

// The attributes that format's mask selects, as a Qt format to merge. An automatic colour is the
// absence of a colour of its own, so it adds nothing here.
QTextCharFormat ToTextFormat(const CHARFORMAT& format)
{
    QTextCharFormat result;
    if (format.dwMask & CFM_BOLD) {
        result.setFontWeight((format.dwEffects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    }
    if (format.dwMask & CFM_ITALIC) {
        result.setFontItalic(format.dwEffects & CFE_ITALIC);
    }
    if (format.dwMask & CFM_UNDERLINE) {
        result.setFontUnderline(format.dwEffects & CFE_UNDERLINE);
    }
    if ((format.dwMask & CFM_COLOR) && !(format.dwEffects & CFE_AUTOCOLOR)) {
        result.setForeground(ColorFromColorRef(format.crTextColor));
    }
    return result;
}

// The attributes of format that an append applies, alone: an automatic colour is no colour of the
// run's own, and a plain run has no attributes at all.
CHARFORMAT RunFormat(const CHARFORMAT& format)
{
    CHARFORMAT result;
    result.dwMask = format.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR);
    if (format.dwEffects & CFE_AUTOCOLOR) {
        result.dwMask &= ~CFM_COLOR;
    }
    result.dwEffects = format.dwEffects & result.dwMask;
    result.crTextColor = (result.dwMask & CFM_COLOR) ? (format.crTextColor & 0xFFFFFF) : 0;
    return result;
}

bool SameFormat(const CHARFORMAT& a, const CHARFORMAT& b)
{
    return a.dwMask == b.dwMask && a.dwEffects == b.dwEffects && a.crTextColor == b.crTextColor;
}

// Effects and colour of one run of text; an automatic colour reports autoColor.
CHARFORMAT FromTextFormat(const QTextCharFormat& format, const QColor& autoColor)
{
    CHARFORMAT result;
    if (format.fontWeight() > QFont::Normal) {
        result.dwEffects |= CFE_BOLD;
    }
    if (format.fontItalic()) {
        result.dwEffects |= CFE_ITALIC;
    }
    if (format.fontUnderline()) {
        result.dwEffects |= CFE_UNDERLINE;
    }
    if (format.hasProperty(QTextFormat::ForegroundBrush)
        && format.foreground().style() != Qt::NoBrush) {
        result.crTextColor = ColorRefFromColor(format.foreground().color());
    } else {
        result.dwEffects |= CFE_AUTOCOLOR;
        result.crTextColor = ColorRefFromColor(autoColor);
    }
    return result;
}

} // namespace

DataView::DataView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushDelay);
    connect(&flushTimer_, &QTimer::timeout, this, &DataView::FlushTimerExpired);
}

DataView::~DataView() = default;

bool DataView::AppendText(const char* text)
{
    Append(text, CHARFORMAT());
    return true;
}

bool DataView::AppendFormattedText(const char* text, const CHARFORMAT& format)
{
    const bool accepted = format.cbSize == kCharFormatSize;
    Append(text, accepted ? RunFormat(format) : CHARFORMAT());
    return accepted;
}

void DataView::Append(const char* text, const CHARFORMAT& format)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0) {
        return;
    }
    // Room for every byte and a continuation break after each full line.
    const qsizetype start = queuedText_.size();
    const qsizetype needed = start + static_cast<qsizetype>(length + length / kMaxLineLength + 1);
    if (queuedText_.capacity() < needed) {
        queuedText_.reserve(std::max(needed, 2 * queuedText_.capacity()));
    }
    const char* at = text;
    const char* const end = text + length;
    // The next line break at or after at (end when there is none), found once per line.
    const char* lineBreak = nullptr;
    while (at != end) {
        const char byte = *at;
        if (byte == '\r' || byte == '\n') {
            ++at;
            if (byte == '\n' && endsWithCarriageReturn_) {
                endsWithCarriageReturn_ = false;
                continue;
            }
            endsWithCarriageReturn_ = byte == '\r';
            queuedText_.append(QLatin1Char('\n'));
            ++queuedLineBreaks_;
            lastLineLength_ = 0;
            continue;
        }
        endsWithCarriageReturn_ = false;
        if (lastLineLength_ == kMaxLineLength) {
            queuedText_.append(QLatin1Char('\n'));
            ++queuedLineBreaks_;
            lastLineLength_ = 0;
        }
        // The characters up to the next line break or the end of the line's room, converted
        // as one run.
        const char* const limit
            = at + std::min<std::ptrdiff_t>(end - at, kMaxLineLength - lastLineLength_);
        if (lineBreak == nullptr || lineBreak < at) {
            lineBreak = at + std::strcspn(at, "\r\n");
        }
        const char* runEnd = std::min(lineBreak, limit);
        if (utf8_) {
            // A character is never cut: the run ends before a sequence that the room would split,
            // and the sequence starts the next line (on a line of its own, bytes that are no
            // sequence are cut where the room ends).
            const char* const room = runEnd;
            while (runEnd != end && runEnd > at && IsUtf8Continuation(*runEnd))
                --runEnd;
            if (runEnd == at) {
                if (lastLineLength_ > 0) {
                    lastLineLength_ = kMaxLineLength;
                    continue;
                }
                runEnd = room;
            }
            queuedText_.append(QString::fromUtf8(at, runEnd - at));
        } else {
            queuedText_.append(QLatin1String(at, runEnd - at));
        }
        lastLineLength_ += static_cast<int>(runEnd - at);
        at = runEnd;
    }
    const qsizetype added = queuedText_.size() - start;
    appendedSinceFlush_ += added;
    appendedSinceCheck_ += added;
    if (drained_) {
        appendedSinceDrain_ += added;
        drained_ = appendedSinceDrain_ <= kFloodAgainCharacters;
        floodEnded_ = floodEnded_ && drained_;
    }
    if (added > 0) {
        if (!queuedSpans_.empty() && SameFormat(queuedSpans_.back().format, format)) {
            queuedSpans_.back().length += added;
        } else {
            queuedSpans_.push_back(Span {format, added});
        }
    }

    // However long the caller appends without returning to the event loop, the queue holds no
    // more than the view could show.
    if (queuedText_.size() > kMaxCharacters + kMaxCharacters / 2
        || queuedLineBreaks_ > kMaxLines + kMaxLines / 2) {
        TrimQueue();
    }
    StartFlushTimer();
}

void DataView::StartFlushTimer()
{
    if (!flushTimer_.isActive()) {
        // Spacing grown under a flood is kept only while the flood lasts.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextFlush_ - std::chrono::steady_clock::now());
        flushTimer_.start(std::max(kFlushDelay, wait));
    }
}

void DataView::FlushSoon()
{
    drained_ = true;
    appendedSinceDrain_ = 0;
    if (!flushTimer_.isActive()) {
        return;
    }
    // More than a batch queued is what a flood leaves: a short look whether it goes on. It
    // replaces the flood's next step even when that is due sooner (or overdue, on a window that
    // was busy), which would treat the rest as still flooding.
    if (queuedText_.size() - previewLength_ > kMaxBatchCharacters) {
        CheckFloodEndSoon();
    } else if (flushTimer_.remainingTimeAsDuration() > kFlushDelay) {
        flushTimer_.start(kFlushDelay);
    }
}

void DataView::CheckFloodEndSoon()
{
    checkingFloodEnd_ = true;
    appendedSinceCheck_ = 0;
    flushTimer_.start(kFloodEndCheck);
}

void DataView::FlushTimerExpired()
{
    if (!checkingFloodEnd_) {
        FlushQueued(IsDrained() ? kMaxDrainedBatchCharacters : kMaxBatchCharacters);
        return;
    }
    checkingFloodEnd_ = false;
    // Behind the events already queued: a port notification among them brings the flood's next
    // text first.
    QMetaObject::invokeMethod(this, &DataView::LookForFloodEnd, Qt::QueuedConnection);
}

void DataView::LookForFloodEnd()
{
    if (flushTimer_.isActive()) {
        return; // an append or a flush has set the next batch meanwhile
    }
    floodEnded_ = drained_ && appendedSinceCheck_ <= kFloodAgainCharacters;
    if (!floodEnded_ && std::chrono::steady_clock::now() < nextFlush_) {
        // The flood goes on: the spacing it has grown stands.
        StartFlushTimer();
        return;
    }
    FlushQueued(IsDrained() ? kMaxDrainedBatchCharacters : kMaxBatchCharacters);
}

// Drops the oldest queued lines until the queue fits the view's bounds, and with them everything
// the document holds.
void DataView::TrimQueue()
{
    const QLatin1Char lineFeed('\n');
    qsizetype cut = 0;
    if (queuedText_.size() > kMaxCharacters) {
        // A line is never longer than kMaxLineLength, so a line starts in the last kMaxCharacters.
        cut = queuedText_.indexOf(lineFeed, queuedText_.size() - kMaxCharacters - 1) + 1;
    }
    // Counted a line at a time: the search for a character is the fast one.
    const QStringView oldest = QStringView(queuedText_).first(cut);
    for (qsizetype at = oldest.indexOf(lineFeed); at >= 0; at = oldest.indexOf(lineFeed, at + 1)) {
        --queuedLineBreaks_;
    }
    while (queuedLineBreaks_ >= kMaxLines) {
        cut = queuedText_.indexOf(lineFeed, cut) + 1;
        --queuedLineBreaks_;
    }
    DropQueuedText(cut);
    replaceDocument_ = true;
}

void DataView::Flush()
{
    FlushQueued(kMaxCharacters);
}

void DataView::FlushQueued(int maxCharacters)
{
    flushTimer_.stop();
    checkingFloodEnd_ = false;
    if (queuedSpans_.empty() && !replaceDocument_ && previewLength_ == 0) {
        return;
    }
    QElapsedTimer took;
    took.start();
    const bool drained = IsDrained();
    if (queuedText_.size() > kMaxCharacters || queuedLineBreaks_ >= kMaxLines) {
        TrimQueue();
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // The preview is a copy of the newest queued text, and queued text goes in before it. It
    // stays when little has come since it went in, and that goes in after it; otherwise it goes
    // first.
    if (replaceDocument_ || appendedSinceFlush_ > kFloodPreviewCharacters) {
        const int keep = replaceDocument_ ? 0 : EndPosition() - previewLength_;
        if (keep < EndPosition()) {
            cursor.setPosition(keep);
            cursor.setPosition(EndPosition(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        previewLength_ = 0;
    } else if (previewLength_ > 0 && appendedSinceFlush_ > 0) {
        cursor.setPosition(EndPosition());
        InsertQueued(cursor, queuedText_.size() - appendedSinceFlush_, appendedSinceFlush_);
        previewLength_ += static_cast<int>(appendedSinceFlush_);
    }
    // A batch bigger than the bound goes in over several turns, oldest text first; meanwhile a
    // preview of the newest text stands at the end, so the view always shows the last line.
    // While more keeps coming than a turn could take, only the preview is renewed: text that
    // goes in now would most likely be dropped again before the flood ends. Once it has ended,
    // the oldest text goes in from the first turn on.
    const qsizetype unshown = queuedText_.size() - previewLength_;
    const bool whole = unshown <= maxCharacters;
    const bool flooded = !whole && !drained && appendedSinceFlush_ > maxCharacters;
    // A new preview takes its room in the turn's bound.
    qsizetype committed = unshown;
    if (!whole) {
        committed
            = flooded ? 0 : maxCharacters - (previewLength_ > 0 ? 0 : kFloodPreviewCharacters);
    }
    cursor.setPosition(EndPosition() - previewLength_);
    InsertQueued(cursor, 0, committed);
    if (whole) {
        // The preview's copy is the rest of the queue.
        previewLength_ = 0;
        DropQueued(queuedText_.size());
    } else {
        DropQueued(committed);
    }
    TrimDocument(cursor);
    appendedSinceFlush_ = 0;
    if (!whole && previewLength_ == 0) {
        const qsizetype preview = std::min<qsizetype>(queuedText_.size(), kFloodPreviewCharacters);
        cursor.setPosition(EndPosition());
        InsertQueued(cursor, queuedText_.size() - preview, preview);
        previewLength_ = static_cast<int>(preview);
    }
    cursor.endEditBlock();
    replaceDocument_ = false;
    if (whole) {
        lastLineLength_ = document()->lastBlock().length() - 1;
    }

    // An append removes the user's selection and leaves the insertion point at the end.
    QTextCursor current = textCursor();
    if (current.hasSelection() || !current.atEnd()) {
        current.setPosition(EndPosition());
        setTextCursor(current);
    }
    ShowEnd();

    // Under a flood of data the next batch waits in proportion to what this one cost, so the view
    // takes no more than about a tenth of the time; text that could never show is dropped while
    // still queued. Once the port is drained, the rest goes in on the next turns.
    nextFlush_ = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(kFlushSpacing * took.elapsed());
    if (!whole) {
        if (drained) {
            flushTimer_.start(0);
        } else if (drained_) {
            // The port was drained after this batch's text came.
            CheckFloodEndSoon();
        } else {
            StartFlushTimer();
        }
    }
}

void DataView::InsertQueued(QTextCursor& cursor, qsizetype from, qsizetype length)
{
    // The few formats of a batch, each made once.
    std::vector<std::pair<CHARFORMAT, QTextCharFormat>> formats;
    qsizetype spanStart = 0;
    for (const Span& span : queuedSpans_) {
        const qsizetype begin = std::max(from, spanStart);
        const qsizetype end = std::min(from + length, spanStart + span.length);
        spanStart += span.length;
        if (begin >= end) {
            continue;
        }
        auto known = std::find_if(formats.begin(), formats.end(),
            [&span](const auto& entry) { return SameFormat(entry.first, span.format); });
        if (known == formats.end()) {
            known = formats.insert(formats.end(), {span.format, ToTextFormat(span.format)});
        }
        cursor.insertText(
            QString::fromRawData(queuedText_.constData() + begin, end - begin), known->second);
    }
}

void DataView::DropQueued(qsizetype length)
{
    queuedLineBreaks_ -= QStringView(queuedText_).first(length).count(QLatin1Char('\n'));
    DropQueuedText(length);
}

void DataView::DropQueuedText(qsizetype length)
{
    queuedText_.remove(0, length);
    auto span = queuedSpans_.begin();
    for (qsizetype dropped = length; dropped > 0;) {
        if (span->length <= dropped) {
            dropped -= span->length;
            ++span;
        } else {
            span->length -= dropped;
            dropped = 0;
        }
    }
    queuedSpans_.erase(queuedSpans_.begin(), span);
}

// Drops the oldest whole lines beyond the bounds. Only positions are set here: a cursor that
// moves by blocks would lay out every block it passes.
void DataView::TrimDocument(QTextCursor& cursor)
{
    const QTextDocument* doc = document();
    const int excessCharacters = doc->characterCount() - kMaxCharacters;
    const int excessLines = doc->blockCount() - kMaxLines;
    if (excessCharacters <= 0 && excessLines <= 0) {
        return;
    }
    int firstKept = excessLines > 0 ? doc->findBlockByNumber(excessLines).position() : 0;
    if (excessCharacters > 0) {
        const QTextBlock last = doc->findBlock(excessCharacters - 1).next();
        firstKept = std::max(firstKept, last.isValid() ? last.position() : 0);
    }
    // The preview is counted but kept whole, with the start of its line: the last batch trims
    // what is left to trim.
    if (previewLength_ > 0) {
        firstKept = std::min(firstKept, doc->findBlock(EndPosition() - previewLength_).position());
    }
    cursor.setPosition(0);
    cursor.setPosition(firstKept, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

int DataView::EndPosition() const
{
    return document()->characterCount() - 1;
}

void DataView::ScrollToEnd()
{
    Flush();
    ShowEnd();
}

void DataView::ShowEnd()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    viewport()->update();
}

int DataView::LineCount()
{
    Flush();
    return document()->blockCount();
}

std::string DataView::LineText(int index)
{
    Flush();
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return {};
    }
    return (utf8_ ? block.text().toUtf8() : block.text().toLatin1()).toStdString();
}

void DataView::SetText(const char* text)
{
    flushTimer_.stop();
    checkingFloodEnd_ = false;
    queuedText_.clear();
    queuedSpans_.clear();
    queuedLineBreaks_ = 0;
    replaceDocument_ = false;
    previewLength_ = 0;
    appendedSinceFlush_ = 0;
    endsWithCarriageReturn_ = false;
    setPlainText(QString::fromLatin1(text ? text : ""));
    lastLineLength_ = document()->lastBlock().length() - 1;
}

std::unique_ptr<QMenu> DataView::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("&Edit"), this);
    menu->setObjectName(ObjectName(IDR_DATA_VIEW_MENU));
    const auto add = [this, &menu](int id, const char* text, auto handler) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(ObjectName(id));
        connect(action, &QAction::triggered, this, handler);
    };
    add(ID_EDIT_CUT, "Cu&t\tCtrl+X", &DataView::cut);
    add(ID_EDIT_COPY, "&Copy\tCtrl+C", &DataView::copy);
    add(ID_EDIT_PASTE, "&Paste\tCtrl+V", &DataView::paste);
    add(ID_EDIT_PASTE_TO_PORT, "Paste to P&ort",
        [this] { emit pasteToPort(QGuiApplication::clipboard()->text()); });
    menu->addSeparator();
    add(ID_EDIT_SELECT_ALL, "Select &All", &DataView::selectAll);
    add(ID_EDIT_BOLD, "&Bold", [this] { ToggleSelectionEffect(CFE_BOLD); });
    add(ID_EDIT_ITALIC, "Ita&lic", [this] { ToggleSelectionEffect(CFE_ITALIC); });
    add(ID_EDIT_UNDERLINE, "&Underline", [this] { ToggleSelectionEffect(CFE_UNDERLINE); });
    add(ID_EDIT_COLOR, "C&olor", &DataView::ChooseSelectionColor);
    QMenu* shown = menu.get();
    connect(shown, &QMenu::aboutToShow, this, [this, shown] { UpdateContextMenu(*shown); });
    return menu;
}

void DataView::UpdateContextMenu(QMenu& menu)
{
    const bool hasSelection = textCursor().hasSelection();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    const bool clipboardHasText = clipboard && clipboard->hasText();
    const auto enable = [&menu](int id, bool enabled) {
        menu.findChild<QAction*>(ObjectName(id))->setEnabled(enabled);
    };
    enable(ID_EDIT_CUT, !isReadOnly() && hasSelection);
    enable(ID_EDIT_COPY, hasSelection);
    enable(ID_EDIT_PASTE, !isReadOnly() && clipboardHasText);
    enable(ID_EDIT_PASTE_TO_PORT, clipboardHasText);
}

void DataView::ShowContextMenu(const QPoint& globalPos)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(globalPos);
}

void DataView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu belongs to the release alone; the text control does not see it.
        event->accept();
        ShowContextMenu(viewport()->mapToGlobal(event->position().toPoint()));
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void DataView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // A right button press asks for the menu as well; the release shows it, so it opens once.
    if (event->reason() != QContextMenuEvent::Mouse) {
        ShowContextMenu(event->globalPos());
    }
}

CHARFORMAT DataView::SelectionCharFormat() const
{
    const QColor autoColor = palette().color(QPalette::Text);
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        CHARFORMAT result = FromTextFormat(cursor.charFormat(), autoColor);
        result.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR;
        return result;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    CHARFORMAT result;
    bool first = true;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end) {
                continue;
            }
            const CHARFORMAT run = FromTextFormat(fragment.charFormat(), autoColor);
            if (first) {
                result = run;
                result.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR;
                first = false;
                continue;
            }
            result.dwMask
                &= ~((run.dwEffects ^ result.dwEffects) & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
            if (((run.dwEffects ^ result.dwEffects) & CFE_AUTOCOLOR)
                || run.crTextColor != result.crTextColor) {
                result.dwMask &= ~CFM_COLOR;
            }
        }
    }
    return result;
}

void DataView::ApplyToSelection(const CHARFORMAT& format)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(ToTextFormat(format));
    }
}

void DataView::ToggleSelectionEffect(std::uint32_t effect)
{
    CHARFORMAT format = SelectionCharFormat();
    if (format.dwMask & effect) {
        format.dwEffects ^= effect;
    } else {
        format.dwEffects |= effect;
    }
    format.dwMask = effect;
    ApplyToSelection(format);
}

void DataView::ChooseSelectionColor()
{
    CHARFORMAT format = SelectionCharFormat();
    format.dwEffects &= ~CFE_AUTOCOLOR;
    const QColor chosen = QColorDialog::getColor(Qt::black, this);
    if (chosen.isValid()) {
        format.crTextColor = ColorRefFromColor(chosen);
    }
    // A cancelled choice still gives the selection, as a colour of its own, the colour it had.
    format.dwMask = CFM_COLOR;
    ApplyToSelection(format);
}

QFont DataView::DefaultFont()
{
    const QString preferred = QStringLiteral("Lucida Console");
    QFont font = QFontDatabase::families().contains(preferred)
        ? QFont(preferred)
        : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}
