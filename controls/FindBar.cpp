/*
 * A find bar that searches a FindTarget's whole text anew on each step and moves between the
 * matches. Open attaches a target and shows the bar. Each edit, option toggle, button click or
 * Enter calls Step, which reruns Search, picks a match relative to current_ with NextMatchIndex,
 * updates the count label and hands the highlight and the match to the target. Close hides the bar
 * and clears the target's highlight. current_ holds a match's start position rather than its
 * index, so a step continues from there even when the rebuilt match list has shifted.
 */
#include "controls/FindBar.h"

#include "controls/FindTarget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindBar::FindBar(QWidget* parent)
    : QWidget(parent)
    , pattern_(new QLineEdit(this))
    , next_(new QPushButton(QStringLiteral("&Next"), this))
    , previous_(new QPushButton(QStringLiteral("&Previous"), this))
    , matchCase_(new QCheckBox(QStringLiteral("Match c&ase"), this))
    , highlightAll_(new QCheckBox(QStringLiteral("Highlight a&ll"), this))
    , count_(new QLabel(this))
{
    // Object names give each widget a stable name for lookups such as findChild.
    setObjectName(QStringLiteral("findBar"));
    pattern_->setObjectName(QStringLiteral("findPattern"));
    next_->setObjectName(QStringLiteral("findNext"));
    previous_->setObjectName(QStringLiteral("findPrevious"));
    matchCase_->setObjectName(QStringLiteral("findMatchCase"));
    highlightAll_->setObjectName(QStringLiteral("findHighlightAll"));
    count_->setObjectName(QStringLiteral("findCount"));
    pattern_->setPlaceholderText(QStringLiteral("Find"));
    // The bar shares the data view's width with the window's other controls: the pattern keeps
    // room for eight characters, and the buttons give up their padding first.
    pattern_->setMinimumWidth(pattern_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
    // Each button's width is its text without the '&' mnemonic marker plus 20 pixels: "&Next" is
    // measured as "Next". With auto-default off, a focused button does not take Enter as a default
    // button would, and keyPressEvent handles Enter instead.
    for (QPushButton* button : {next_, previous_}) {
        button->setAutoDefault(false);
        button->setFixedWidth(
            button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))) + 20);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    layout->addWidget(pattern_, 1);
    layout->addWidget(next_);
    layout->addWidget(previous_);
    layout->addWidget(matchCase_);
    layout->addWidget(highlightAll_);
    layout->addWidget(count_);
    setAutoFillBackground(true);
    hide();

    // Edits and option changes restart, so the match at the current position stays selected while
    // it still matches; Next and Previous step past it.
    connect(pattern_, &QLineEdit::textEdited, this, [this] { Step(true, true); });
    connect(matchCase_, &QCheckBox::toggled, this, [this] { Step(true, true); });
    connect(highlightAll_, &QCheckBox::toggled, this, [this] { Step(true, true); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(true); });
    connect(previous_, &QPushButton::clicked, this, [this] { Step(false); });
}

void FindBar::Open(FindTarget& target, bool hexBytes)
{
    // Switching to another target clears the old target's highlight, since later steps and Close
    // only reach the new target.
    if (target_ && target_ != &target)
        target_->HighlightMatches({});
    target_ = &target;
    hexBytes_ = hexBytes;
    // -1 makes the first step start from the target's SearchStart instead of a match in the old
    // target.
    current_ = -1;
    pattern_->setPlaceholderText(
        hexBytes ? QStringLiteral("Hex bytes, e.g. 0D 0A") : QStringLiteral("Find"));
    show();
    raise();
    emit visibilityChanged();
    pattern_->setFocus(Qt::ShortcutFocusReason);
    pattern_->selectAll();
    // A pattern left over from the last use is searched at once; an empty one clears the count,
    // because ShowCount shows nothing without a pattern.
    if (!pattern_->text().isEmpty())
        Step(true, true);
    else
        ShowCount(-1, 0);
}

void FindBar::Close()
{
    // Closing an already hidden bar emits nothing, so the window re-places its views only on a
    // real change.
    if (isHidden())
        return;
    hide();
    emit visibilityChanged();
    if (target_) {
        target_->HighlightMatches({});
        target_->View()->setFocus(Qt::OtherFocusReason);
    }
}

QString FindBar::CountText() const
{
    return count_->text();
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Step(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::vector<TextMatch> FindBar::Search()
{
    const QString text = target_->SearchText();
    if (!hexBytes_)
        return FindText(text, pattern_->text(), matchCase_->isChecked());
    // A pattern that does not parse as hex pairs yields no matches, shown as "No matches".
    const std::optional<QByteArray> bytes = ParseHexPattern(pattern_->text());
    return bytes ? FindHexBytes(text, *bytes) : std::vector<TextMatch>();
}

void FindBar::Step(bool forward, bool restart)
{
    if (!target_)
        return;
    std::vector<TextMatch> matches = Search();
    // Without matches the position is forgotten, so the next successful search starts from the
    // view's SearchStart again.
    if (matches.empty()) {
        current_ = -1;
        target_->HighlightMatches({});
        ShowCount(-1, 0);
        return;
    }
    // A new pattern starts at the current match or the view's position, not after it.
    const int from = current_ >= 0 ? current_ : target_->SearchStart();
    // Restart passes one before from, so a match that starts exactly at from can be chosen again,
    // as Step's contract says. For example, with the current match at 40 and the pattern
    // lengthened, the search runs forward from 39 and finds 40 if it still matches.
    const int index = NextMatchIndex(matches, restart ? from - 1 : from, forward);
    const TextMatch match = matches[static_cast<std::size_t>(index)];
    // The start position is stored rather than index, because indices change as the target's text
    // grows between steps.
    current_ = match.start;
    ShowCount(index, static_cast<int>(matches.size()));
    // matches can be moved here because match was copied out above. With Highlight all off, the
    // empty list removes any earlier highlight.
    target_->HighlightMatches(
        highlightAll_->isChecked() ? std::move(matches) : std::vector<TextMatch>());
    target_->ShowMatch(match);
}

void FindBar::ShowCount(int current, int total)
{
    // current is zero-based: index 2 of 17 matches shows "3 of 17"; -1 with a total of 0 shows "No
    // matches".
    if (pattern_->text().isEmpty())
        count_->clear();
    else if (total == 0)
        count_->setText(QStringLiteral("No matches"));
    else
        count_->setText(QStringLiteral("%1 of %2").arg(current + 1).arg(total));
}
