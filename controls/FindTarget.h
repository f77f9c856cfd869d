#pragma once

#include "controls/TextSearch.h"

#include <QString>

#include <vector>

class QWidget;

// A view the find bar searches: it gives its text and shows the matches found in it. Positions
// are characters of the text that SearchText returned last.
class FindTarget
{
public:
    virtual ~FindTarget() = default;

    // The searched view, which has the keys again when the bar closes.
    virtual QWidget* View() = 0;
    // The text to search, as shown.
    virtual QString SearchText() = 0;
    // Where a search starts: the start of the match marked in the view, or the view's top line.
    virtual int SearchStart() = 0;
    // Marks match and scrolls it into view.
    virtual void ShowMatch(const TextMatch& match) = 0;
    // Highlights matches (sorted, as the search gives them); an empty list removes the highlight.
    virtual void HighlightMatches(std::vector<TextMatch> matches) = 0;
};
