/*
 * A top-level window that shows the manual in a text browser beside a table of contents built from
 * its headings. The constructor loads the manual, connects Back, Forward and Top to the browser's
 * history and scroll bar, and then fills the contents. Clicking or activating a contents item
 * scrolls to its heading. Links clicked in the browser go to FollowLink, which keeps links into
 * the manual file inside the browser and hands all others to OpenLinkTarget.
 */
#include "controls/ManualWindow.h"

#include "controls/LinkLabel.h"
#include "controls/MessageBox.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Headings down to this level appear in the table of contents.
constexpr int kContentsDepth = 3;
// The item's heading: the position of its block in the document.
constexpr int kPositionRole = Qt::UserRole;
// Initial width in pixels of the contents pane; the browser gets the rest of the window.
constexpr int kContentsWidth = 220;

} // namespace

ManualWindow::ManualWindow(const QUrl& manual, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , manual_(manual)
{
    setObjectName(QStringLiteral("manual"));
    setWindowTitle(QStringLiteral("Ravelin manual"));
    // Deleted when closed, so OpenManual no longer finds a closed window among the parent's
    // children.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);

    auto* back = new QPushButton(QStringLiteral("< Back"), this);
    auto* forward = new QPushButton(QStringLiteral("Forward >"), this);
    auto* top = new QPushButton(QStringLiteral("Top"), this);
    // Both stay disabled until the browser's history signals that a direction is available.
    back->setEnabled(false);
    forward->setEnabled(false);

    contents_ = new QTreeWidget(this);
    contents_->setHeaderHidden(true);
    contents_->setRootIsDecorated(false);
    browser_ = new QTextBrowser(this);
    // Links are followed here: within the manual by the browser, elsewhere by the desktop.
    browser_->setOpenLinks(false);
    // The document must be loaded here before FillContents, at the end of the constructor, reads
    // its blocks.
    browser_->setSource(manual_);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    // After the resize to 900 wide, the split starts at 220 and 680.
    splitter->setSizes({kContentsWidth, width() - kContentsWidth});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(top);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter);

    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    // Top only scrolls to the top; it adds no history entry.
    connect(top, &QPushButton::clicked, browser_,
        [this] { browser_->verticalScrollBar()->setValue(0); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &ManualWindow::FollowLink);
    connect(contents_, &QTreeWidget::itemClicked, this, &ManualWindow::ShowHeading);
    connect(contents_, &QTreeWidget::itemActivated, this, &ManualWindow::ShowHeading);
    // Esc closes the window, as it closes a dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
        &QWidget::close);
    FillContents();
}

void ManualWindow::FillContents()
{
    // The parent of the next item at each heading level; a level without one falls back to
    // the nearest level above it.
    std::vector<QTreeWidgetItem*> parents(kContentsDepth + 1, nullptr);
    // Only heading levels 1 through kContentsDepth get items; every other block is skipped.
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > kContentsDepth)
            continue;
        QTreeWidgetItem* parent = nullptr;
        // Looks upward for the nearest open heading level: an h3 that follows an h1 directly goes
        // under the h1, and a heading with nothing above it becomes a top-level item.
        for (int above = level - 1; above >= 1 && !parent; --above)
            parent = parents[static_cast<size_t>(above)];
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, block.text().simplified());
        // The block's position is stored, and ShowHeading looks the block up again with findBlock.
        item->setData(0, kPositionRole, block.position());
        // Clearing the deeper levels keeps a later subheading out of the previous section: for h2
        // X, h3 Y, h2 Z, h3 W, W goes under Z.
        parents[static_cast<size_t>(level)] = item;
        for (int below = level + 1; below <= kContentsDepth; ++below)
            parents[static_cast<size_t>(below)] = nullptr;
    }
    contents_->expandAll();
}

void ManualWindow::ShowHeading(QTreeWidgetItem* item)
{
    const QTextBlock block = browser_->document()->findBlock(item->data(0, kPositionRole).toInt());
    // A position that no longer maps to a block is ignored.
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    browser_->setTextCursor(cursor);
    // The heading at the top of the view, not merely somewhere in it.
    const QRectF place = browser_->document()->documentLayout()->blockBoundingRect(block);
    browser_->verticalScrollBar()->setValue(static_cast<int>(place.top()));
}

void ManualWindow::FollowLink(const QUrl& link)
{
    // Relative links are resolved against the manual's URL. For example, "#setup" becomes the
    // manual file with the fragment setup; ignoring fragments, it equals the manual, so the
    // browser shows it and records it in its history.
    const QUrl target = manual_.resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == manual_.adjusted(QUrl::RemoveFragment)) {
        browser_->setSource(target);
        return;
    }
    // Every other target goes to the desktop or the installed opener. Success shows nothing; a
    // failure shows a message with the target as details.
    const int result = OpenLinkTarget(target.toString());
    if (IsLinkOpened(result))
        return;
    ShowMessageWithDetails(QStringLiteral("Unable to open hyperlink:\n\n") + LinkResultText(result),
        target.toString());
}
