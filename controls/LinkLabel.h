#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;

// Results of opening a link target: a value above 32 means it was opened (IsLinkOpened); the
// others are the failure codes that LinkResultText describes.
namespace LinkResult {
constexpr int kOutOfResources = 0; // no process could be started
constexpr int kFileNotFound = 2; // a local file that does not exist
constexpr int kPathNotFound = 3; // a local file whose folder does not exist
constexpr int kAccessDenied = 5; // a local file the user may not read
constexpr int kNoAssociation = 31; // no program opens this kind of link
constexpr int kOpened = 42;
} // namespace LinkResult

// Whether a LinkResult code says the target was opened.
constexpr bool IsLinkOpened(int result)
{
    return result > 32;
}

// Opens a link target (a URL, or a path of a local file); answers a LinkResult code.
using LinkOpener = std::function<int(const QString& target)>;

// Opens target through the desktop's URL handling; when that refuses, through the first of the
// browser commands xdg-open, each entry of the colon-separated $BROWSER and x-www-browser that
// exists. A local file is checked first, so that a missing file is reported as such. The
// program is started detached: a program that starts but then fails is not noticed.
int OpenThroughDesktop(const QString& target);

// Opens target with the opener installed by SetLinkOpener, OpenThroughDesktop by default.
int OpenLinkTarget(const QString& target);

// Installs opener in place of OpenThroughDesktop for every link (tests); an empty function
// restores it.
void SetLinkOpener(LinkOpener opener);

// Description of a failing result, as the failure message shows it under
// "Unable to open hyperlink:".
QString LinkResultText(int result);

// Program and arguments that open target with a browser command: the command is cut at its
// first "%1" or "%s" placeholder (a quoted one, "\"%1\"", first), split into words like a shell
// command line, and the target is appended as one more argument. Empty for an empty command.
QStringList BrowserCommandLine(const QString& command, const QString& target);

// Turns a label of a dialog into a hyperlink: underlined text in the link colour, sized to its
// text, the target as tooltip, a hand cursor, the hover colour under the pointer, and on a
// click the target opened through OpenLinkTarget (the visited colour after a success, a
// message box after a failure). The label stays owned by its dialog; LinkLabel only watches it.
class LinkLabel : public QObject
{
public:
    // Reads the hover colour from the application's palette: construct it after the
    // application object.
    LinkLabel();
    ~LinkLabel() override;

    LinkLabel(const LinkLabel&) = delete;
    LinkLabel& operator=(const LinkLabel&) = delete;

    // Makes label a link. An empty target becomes the label's text; an empty label shows the
    // target. Attach once, to a label that lives at least as long as this object or is
    // destroyed first (the link then does nothing).
    void Attach(QLabel* label);

    // Stores the target; on an attached label also refits it and replaces its tooltip. The
    // label's text stays.
    void SetTarget(const QString& target);
    const QString& Target() const { return target_; }

    // Runs action on a click instead of opening the target (a link into the program itself);
    // true from it marks the link visited. An empty function restores the opening.
    void SetOpenAction(std::function<bool()> action);

    void SetVisited(bool visited);
    bool IsVisited() const { return visited_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitToText();
    void SetOver(bool over);
    void ShowColour();
    void Open();

    QColor linkColour_ {0, 0, 238};
    QColor visitedColour_ {85, 26, 139};
    QColor hoverColour_;
    bool over_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool adjustToFit_ = true;
    QString target_;
    std::function<bool()> openAction_;
    QPointer<QLabel> label_;
};
