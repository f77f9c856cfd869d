#pragma once

#include "session/ColorRef.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMenu;

// Character format of an append or of the selection. dwMask says which attributes are meant
// (or, from a query, which are the same over the whole selection); dwEffects holds the bold,
// italic, underline and automatic-colour bits; crTextColor the colour when it is not automatic.
struct CHARFORMAT
{
    std::uint32_t cbSize = 60;
    std::uint32_t dwMask = 0;
    std::uint32_t dwEffects = 0;
    COLORREF crTextColor = 0;
};

constexpr std::uint32_t kCharFormatSize = 60;
constexpr std::uint32_t CFM_BOLD = 0x1;
constexpr std::uint32_t CFM_ITALIC = 0x2;
constexpr std::uint32_t CFM_UNDERLINE = 0x4;
constexpr std::uint32_t CFM_FACE = 0x20000000;
constexpr std::uint32_t CFM_COLOR = 0x40000000;
constexpr std::uint32_t CFM_SIZE = 0x80000000;
constexpr std::uint32_t CFE_BOLD = 0x1;
constexpr std::uint32_t CFE_ITALIC = 0x2;
constexpr std::uint32_t CFE_UNDERLINE = 0x4;
constexpr std::uint32_t CFE_AUTOCOLOR = 0x40000000;

// The read-only rich-text view at the end of the receive and transmit paths: the main window
// appends what it receives and sends, plain or with a character format, reads the lines back for
// a log and empties the view; the user selects, copies and formats text through the context menu.
//
// Appended runs (text + format) wait in a short queue and reach the document together, in one
// edit block, on the next turn of the event loop or before any read through this class, so a
// reception loop of many chunks costs one document change and one paint. Texts are 8-bit: each
// byte is one character (Latin-1), or, with SetUtf8, UTF-8 (whole sequences only, as Utf8Text
// leaves them; a run cut at the line's room ends before a sequence). A line feed, a carriage
// return, or both in this order end a line; a line never grows beyond kMaxLineLength characters (a
// longer one continues on the next line), and the view keeps at most kMaxLines lines and about
// kMaxCharacters characters, dropping the oldest lines first. The capture file, not the view, is
// the lossless record.
class DataView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 20000;
    static constexpr int kMaxCharacters = 1000000;
    // The log reads at most this many characters of a line, so a longer one is continued on the
    // next line rather than cut; it also bounds the cost of laying out the line being appended to.
    static constexpr int kMaxLineLength = 8000;
    // Queued appends reach the document this long after the first of them at the soonest, and
    // not before kFlushSpacing times as long as the previous batch took has passed since it.
    static constexpr std::chrono::milliseconds kFlushDelay {10};
    static constexpr int kFlushSpacing = 9;
    // A batch that the event loop moves into the document inserts at most this many characters:
    // laying out wrapped text costs in proportion, and a batch must never stall the window for
    // long. More queued text goes in over the next batches, with the newest shown meanwhile.
    static constexpr int kMaxBatchCharacters = 100000;
    // Once the port is drained nothing competes with the view but the user: the rest goes in
    // batches of at most this many characters, one right after the other (5 to 10 ms each here),
    // with the event loop free for keys and paints in between.
    static constexpr int kMaxDrainedBatchCharacters = 250000;
    // After the port is drained, more appends than this are a flood again (a typed key's echo or
    // a status line is not): batches are spaced and bounded as before.
    static constexpr int kFloodAgainCharacters = 1000;
    // A flood has ended when the port is drained and stays so this long: what it left in the
    // queue then goes in at once, without the spacing that the flood grew.
    static constexpr std::chrono::milliseconds kFloodEndCheck {3};
    // Under a flood only the newest this many characters are shown until it ends: a screenful
    // even of long lines.
    static constexpr int kFloodPreviewCharacters = 20000;

    explicit DataView(QWidget* parent = nullptr);
    ~DataView() override;

    // Appends text (zero-terminated; nullptr counts as empty) in the default format at the end.
    // Always true.
    bool AppendText(const char* text);
    // Appends text with the attributes of format that its mask selects, applied to that text
    // only. False when the record is not a valid CHARFORMAT (cbSize); the text is then appended
    // in the default format.
    bool AppendFormattedText(const char* text, const CHARFORMAT& format);
    // Shows the end of the text. Repaints are scheduled, never done on the spot.
    void ScrollToEnd();

    // The number of lines, at least 1: a text that ends with a line break has an empty last line.
    int LineCount();
    // The characters of line index (from 0) without its line break; empty for an index out of
    // range.
    std::string LineText(int index);
    // Whether appended and read texts are UTF-8 rather than Latin-1; text already shown stays.
    void SetUtf8(bool on) { utf8_ = on; }
    // Replaces the whole text; SetText("") empties the view.
    void SetText(const char* text);
    // Moves queued appends into the document now. Reads through this class do it themselves;
    // call it before reading document() or toPlainText() directly.
    void Flush();
    // For a caller that has drained the port: moves queued appends into the document after the
    // short kFlushDelay, whatever the spacing that a flood of appends has grown; a flood's large
    // queue, once no more has come for kFloodEndCheck, batch after batch without spacing until
    // a flood comes again.
    void FlushSoon();

    // The context menu "&Edit" with its items enabled or greyed when it is about to show.
    std::unique_ptr<QMenu> CreateContextMenu();
    // Bold, italic or underline (CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE) for the selection: flipped
    // when the whole selection has the same setting, set when it is mixed.
    void ToggleSelectionEffect(std::uint32_t effect);
    // Asks the user for a colour (modal) and gives it to the selection.
    void ChooseSelectionColor();

    // "Lucida Console" 13 px when the system has it, else the system's fixed-pitch font at 13 px.
    static QFont DefaultFont();

signals:
    // The context menu's "Paste to Port": text is the clipboard's; the owner sends it.
    void pasteToPort(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A stretch of the queued text in one format (as RunFormat gives it).
    struct Span
    {
        CHARFORMAT format;
        qsizetype length;
    };

    void Append(const char* text, const CHARFORMAT& format);
    // Moves queued appends into the document, inserting at most maxCharacters.
    void FlushQueued(int maxCharacters);
    void StartFlushTimer();
    void FlushTimerExpired();
    // Runs the flush timer early, to see whether the flood has ended: whether the port is still
    // drained and no more than kFloodAgainCharacters have come by then.
    void CheckFloodEndSoon();
    void LookForFloodEnd();
    // The port is drained and nothing to speak of has come since the last batch, or since the
    // flood ended: the next batch may be large and follow at once. Otherwise the first batch
    // after a drain takes the usual bound, as a flood may go on right after.
    bool IsDrained() const
    {
        return drained_ && (floodEnded_ || appendedSinceFlush_ <= kFloodAgainCharacters);
    }
    // Inserts length queued characters from from on, each run in its format.
    void InsertQueued(QTextCursor& cursor, qsizetype from, qsizetype length);
    // Drops the oldest length queued characters; DropQueued also counts their line breaks.
    void DropQueued(qsizetype length);
    void DropQueuedText(qsizetype length);
    void TrimQueue();
    // Drops the oldest whole lines beyond the bounds, never the line where the preview starts.
    void TrimDocument(QTextCursor& cursor);
    int EndPosition() const;
    void ShowEnd();
    void ShowContextMenu(const QPoint& globalPos);
    void UpdateContextMenu(QMenu& menu);
    CHARFORMAT SelectionCharFormat() const;
    void ApplyToSelection(const CHARFORMAT& format);

    // Appended text not yet in the document: bytes as characters, line breaks as line feeds.
    QString queuedText_;
    std::vector<Span> queuedSpans_;
    qsizetype queuedLineBreaks_ = 0;
    // The queue alone fills the view: the document's text goes at the next flush.
    bool replaceDocument_ = false;
    // Characters at the end of the document that are a copy of the newest queued text, shown
    // while a large batch goes in over several turns; queued text goes in before it.
    int previewLength_ = 0;
    qsizetype appendedSinceFlush_ = 0;
    // Characters of the last line so far, queued text included.
    int lastLineLength_ = 0;
    // The last character appended was a carriage return, so a line feed right after it belongs
    // to the same line break, whichever append brings it.
    bool endsWithCarriageReturn_ = false;
    bool utf8_ = false;
    // The port is drained and no flood has come since: no spacing between batches.
    bool drained_ = false;
    qsizetype appendedSinceDrain_ = 0;
    // The flush timer runs early to see whether a flood has ended, counting what comes meanwhile.
    bool checkingFloodEnd_ = false;
    qsizetype appendedSinceCheck_ = 0;
    // The port has stayed drained for kFloodEndCheck since a flood.
    bool floodEnded_ = false;
    QTimer flushTimer_;
    // The next batch does not go in before this, while appends keep coming.
    std::chrono::steady_clock::time_point nextFlush_ {};
};
