#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The program's own window for its HTML manual, so that help works on a machine without a web
// browser: the manual's headings as a table of contents beside a text browser that follows the
// links within the manual (Back and Forward go along them) and hands links to other places to
// the desktop (OpenLinkTarget).
class ManualWindow : public QWidget
{
    Q_OBJECT

public:
    // Shows the local HTML file manual. A child window of parent, which it closes with.
    explicit ManualWindow(const QUrl& manual, QWidget* parent = nullptr);

    QTextBrowser* Browser() const { return browser_; }
    QTreeWidget* Contents() const { return contents_; }

private:
    void FillContents();
    void ShowHeading(QTreeWidgetItem* item);
    void FollowLink(const QUrl& link);

    QUrl manual_;
    QTextBrowser* browser_ = nullptr;
    QTreeWidget* contents_ = nullptr;
};
