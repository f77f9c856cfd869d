/*
 * Opens link targets and makes labels behave as hyperlinks. OpenLinkTarget goes to an installed
 * LinkOpener or to OpenThroughDesktop. OpenThroughDesktop checks a local file, asks the desktop,
 * then tries browser commands built by BrowserCommandLine, and LinkResultText turns its integer
 * result into a message. LinkLabel watches its QLabel through an event filter: pointer events
 * update the hover state and colour, and a left-button release inside the label runs Open. Open
 * uses the open action or OpenLinkTarget and records whether the link counts as visited.
 */
#include "controls/LinkLabel.h"

#include "controls/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

LinkOpener& InstalledOpener()
{
    // Empty until SetLinkOpener installs one; an empty function means OpenThroughDesktop is used.
    static LinkOpener opener;
    return opener;
}

// The browser commands to try, in order, when the desktop cannot open a link.
QStringList BrowserCommands()
{
    // With BROWSER set to "a %s::b", the order becomes xdg-open, "a %s", "b", x-www-browser; the
    // empty entry between the colons is dropped.
    QStringList commands {QStringLiteral("xdg-open")};
    const QString browser = qEnvironmentVariable("BROWSER");
    for (const QString& entry : browser.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        commands << entry;
    commands << QStringLiteral("x-www-browser");
    return commands;
}

QUrl TargetUrl(const QString& target)
{
    // A target without a scheme is taken as a local path relative to the working directory; for
    // example, "docs/x.html" becomes a file URL to that absolute path.
    const QUrl url(target);
    if (url.isRelative())
        return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return url;
}

// Finds the earliest of placeholders in command; -1 when it holds none.
qsizetype FirstOf(const QString& command, std::initializer_list<const char*> placeholders)
{
    // Keeps the smallest index among the placeholders that occur.
    qsizetype first = -1;
    for (const char* placeholder : placeholders) {
        const qsizetype at = command.indexOf(QLatin1String(placeholder));
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

} // namespace

int OpenThroughDesktop(const QString& target)
{
    const QUrl url = TargetUrl(target);
    // Only local files are checked. A missing file is reported as file not found when its folder
    // exists and as path not found when it does not; an unreadable file is reported as access
    // denied.
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            return file.dir().exists() ? LinkResult::kFileNotFound : LinkResult::kPathNotFound;
        if (!file.isReadable())
            return LinkResult::kAccessDenied;
    }
    if (QDesktopServices::openUrl(url))
        return LinkResult::kOpened;

    bool startFailed = false;
    // Commands whose program is not found on PATH are skipped. A program that exists but fails to
    // start is remembered while later commands are still tried.
    for (const QString& command : BrowserCommands()) {
        QStringList words = BrowserCommandLine(command, url.toString());
        if (words.isEmpty())
            continue;
        const QString program = QStandardPaths::findExecutable(words.takeFirst());
        if (program.isEmpty())
            continue;
        if (QProcess::startDetached(program, words))
            return LinkResult::kOpened;
        startFailed = true;
    }
    // Some program existed but none started: out of resources; no command found a program: no
    // association.
    return startFailed ? LinkResult::kOutOfResources : LinkResult::kNoAssociation;
}

int OpenLinkTarget(const QString& target)
{
    const LinkOpener& opener = InstalledOpener();
    // An empty std::function tests false, which selects the default opener.
    return opener ? opener(target) : OpenThroughDesktop(target);
}

void SetLinkOpener(LinkOpener opener)
{
    InstalledOpener() = std::move(opener);
}

QString LinkResultText(int result)
{
    // Codes 0, 2, 3, 5 and 31 are the LinkResult failure constants; any other value, including
    // kOpened, gets the generic text with its number, such as "Unknown Error (42) occurred.".
    switch (result) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral(
            "There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
    }
}

QStringList BrowserCommandLine(const QString& command, const QString& target)
{
    // The quoted form is searched first so that the cut also drops the opening quote. For example,
    // viewer "%s" --new is cut to "viewer " and gives [viewer, target]; everything after the
    // placeholder is dropped. Without any placeholder, the whole command is split.
    qsizetype cut = FirstOf(command, {"\"%1\"", "\"%s\""});
    if (cut < 0)
        cut = FirstOf(command, {"%1", "%s"});
    QStringList words = QProcess::splitCommand(cut < 0 ? command : command.left(cut));
    // A blank command stays an empty list, which OpenThroughDesktop skips.
    if (!words.isEmpty())
        words << target;
    return words;
}

LinkLabel::LinkLabel()
    : hoverColour_(QApplication::palette().color(QPalette::Highlight))
{ }

LinkLabel::~LinkLabel()
{
    // label_ is a QPointer, so it is null once the label is gone, and only a live label has the
    // filter removed.
    if (label_)
        label_->removeEventFilter(this);
}

void LinkLabel::Attach(QLabel* label)
{
    label_ = label;
    label->setTextFormat(Qt::PlainText);
    // A target set before Attach is kept; otherwise the label's text becomes the target.
    if (target_.isEmpty())
        target_ = label->text();
    if (label->text().isEmpty())
        label->setText(target_);

    QFont font = label->font();
    font.setUnderline(underline_);
    label->setFont(font);

    FitToText();
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(target_);
    // Mouse tracking delivers moves without a held button, which SetOver relies on; the filter
    // sees the label's events before the label does.
    label->setMouseTracking(true);
    label->installEventFilter(this);
    ShowColour();
}

void LinkLabel::SetTarget(const QString& target)
{
    target_ = target;
    // Without a label the target is only stored; Attach later applies the refit and the tooltip.
    if (!label_)
        return;
    FitToText();
    label_->setToolTip(target_);
}

void LinkLabel::SetVisited(bool visited)
{
    visited_ = visited;
    // ShowColour dereferences label_, so the colour is only applied once a label is attached.
    if (label_)
        ShowColour();
}

bool LinkLabel::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects pass untouched. Every path returns false, so the label still handles
    // every event itself.
    if (watched != label_)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        SetOver(true);
        break;
    case QEvent::Leave:
        SetOver(false);
        break;
    case QEvent::MouseMove:
        // While a button is held the label keeps getting moves outside itself.
        SetOver(label_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a release inside the label opens the link, so dragging off the label before
        // releasing cancels the click.
        if (mouse->button() == Qt::LeftButton
            && label_->rect().contains(mouse->position().toPoint()))
            Open();
        break;
    }
    default:
        break;
    }
    return false;
}

void LinkLabel::FitToText()
{
    if (!adjustToFit_ || !label_)
        return;
    // Shrinks the label's geometry to the size of its text, keeping the text where the alignment
    // placed it inside the old box.
    const QSize text = QFontMetrics(label_->font()).size(0, label_->text());
    const Qt::Alignment alignment = label_->alignment();
    QRect box = label_->geometry();
    int x = box.x();
    int y = box.y();
    int width = box.width();
    int height = box.height();

    if (alignment & Qt::AlignVCenter) {
        // Example: height 30 with text height 16 gives shrink 7, so y moves down by 7 and height
        // becomes 16; an odd difference leaves one extra pixel, since 31 gives height 17.
        const int shrink = (height - text.height()) / 2;
        y += shrink;
        height -= 2 * shrink;
    } else if (alignment & Qt::AlignBottom) {
        // Bottom alignment keeps the box's bottom edge and moves y down by the unused height.
        y += height - text.height();
        height = text.height();
    } else {
        height = text.height();
    }

    if (alignment & Qt::AlignHCenter) {
        // Example: width 200 with text width 60 gives shrink 70, so x moves right by 70 and width
        // becomes 60.
        const int shrink = (width - text.width()) / 2;
        x += shrink;
        width -= 2 * shrink;
    } else if (alignment & Qt::AlignRight) {
        x += width - text.width();
        width = text.width();
    } else {
        width = text.width();
    }
    label_->setGeometry(x, y, width, height);
}

void LinkLabel::SetOver(bool over)
{
    // An unchanged state returns early, so repeated mouse moves do not repaint.
    if (over == over_)
        return;
    over_ = over;
    ShowColour();
}

void LinkLabel::ShowColour()
{
    QPalette palette = label_->palette();
    // Hover takes precedence over visited, and visited over the plain link colour.
    palette.setColor(
        QPalette::WindowText, over_ ? hoverColour_ : (visited_ ? visitedColour_ : linkColour_));
    label_->setPalette(palette);
    label_->update();
}

void LinkLabel::SetOpenAction(std::function<bool()> action)
{
    openAction_ = std::move(action);
}

void LinkLabel::Open()
{
    if (openAction_) {
        // The action's result alone decides the visited state, so false clears an earlier visit.
        SetVisited(openAction_());
        return;
    }
    const int result = OpenLinkTarget(target_);
    if (IsLinkOpened(result)) {
        SetVisited(true);
        return;
    }
    // On failure the link is marked unvisited, and the message is passed through ShowMessage's %s
    // as local 8-bit text.
    SetVisited(false);
    QApplication::beep();
    ShowMessage(
        "Unable to open hyperlink:\n\n%s", LinkResultText(result).toLocal8Bit().constData());
}
