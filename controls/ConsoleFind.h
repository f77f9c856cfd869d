#pragma once

#include "controls/ConsoleView.h"
#include "controls/FindTarget.h"

#include <cstdint>
#include <vector>

// The find bar's view of the console: the text of its scrollback and screen, a line feed after
// each line, with where each character stands in the grid; a match is marked as the view's
// selection and the highlight of all matches is a tint over their cells.
class ConsoleFind : public FindTarget
{
public:
    // view must outlive this object.
    explicit ConsoleFind(ConsoleView& view);

    QWidget* View() override;
    QString SearchText() override;
    int SearchStart() override;
    void ShowMatch(const TextMatch& match) override;
    void HighlightMatches(std::vector<TextMatch> matches) override;

private:
    // The cells that match covers, on the line it starts on (a match never crosses a line).
    ConsoleView::Span SpanOf(const TextMatch& match) const;

    ConsoleView& view_;
    // Of the text that SearchText returned last: where each line starts, each character's
    // column, and the number for good of the first line.
    std::vector<int> lineStarts_;
    std::vector<int> columns_;
    std::int64_t firstLine_ = 0;
};
