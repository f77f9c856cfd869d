#pragma once

#include "controls/FindTarget.h"

#include <QObject>

class DataView;

// The find bar's view of the data view: its document's text, the match as the view's selection,
// and the highlight of all matches as extra selections, made only for the lines on screen (and
// remade as the view scrolls) so that tens of thousands of matches cost no more than a screenful.
class DataViewFind : public QObject, public FindTarget
{
    Q_OBJECT

public:
    // view must outlive this object.
    explicit DataViewFind(DataView& view);

    QWidget* View() override;
    QString SearchText() override;
    int SearchStart() override;
    void ShowMatch(const TextMatch& match) override;
    void HighlightMatches(std::vector<TextMatch> matches) override;

private:
    void UpdateHighlight();

    DataView& view_;
    std::vector<TextMatch> highlighted_;
    TextMatch current_;
};
