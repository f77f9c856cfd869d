#pragma once

#include "controls/TextSearch.h"

#include <QWidget>

#include <vector>

class FindTarget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The find bar over the data view or the console: a pattern, Next and Previous, Match case and
// Highlight all, and the count of matches. It searches the target's whole text anew on every
// step, so what arrived meanwhile is found too; in hex mode the pattern is bytes in hex pairs.
// Enter goes to the next match, Shift+Enter to the previous one; the window closes the bar on Esc.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar searching target (which must outlive the bar's use of it) and gives it the
    // keys; hexBytes makes the pattern hex pairs.
    void Open(FindTarget& target, bool hexBytes);
    // Hides the bar, removes the highlight and gives the keys back to the searched view.
    void Close();

    QLineEdit* PatternField() const { return pattern_; }
    // "3 of 17", "No matches", or empty without a pattern.
    QString CountText() const;

signals:
    // The bar was shown or hidden: the window places the views again.
    void visibilityChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Searches again and goes to the next (forward) or previous match from the current one; with
    // restart, to the first match at or after the start of the current one.
    void Step(bool forward, bool restart = false);
    std::vector<TextMatch> Search();
    void ShowCount(int current, int total);

    FindTarget* target_ = nullptr;
    bool hexBytes_ = false;
    // Where the current match starts; -1 before the first.
    int current_ = -1;
    QLineEdit* pattern_;
    QPushButton* next_;
    QPushButton* previous_;
    QCheckBox* matchCase_;
    QCheckBox* highlightAll_;
    QLabel* count_;
};
