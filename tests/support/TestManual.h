#pragma once

#include "controls/Help.h"
#include "controls/LinkLabel.h"
#include "controls/ManualWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QStringList>

#include <string>

// While it lives, Help shows a small manual of its own (two chapters, a section, a link within
// it and one to the web), and every link the desktop is asked to open is recorded and refused
// as on a machine with no program for it.
class TestManual
{
public:
    TestManual()
    {
        std::string filler;
        for (int i = 0; i < 80; ++i)
            filler += "<p>Line " + std::to_string(i) + " of the text.</p>\n";
        WriteFileBytes(path,
            "<html><body><h1>Ravelin manual</h1>\n"
            "<p><a href=\"#keys\">Keys</a> <a href=\"https://example.org/\">Web</a></p>\n"
            "<h2 id=\"start\">Start</h2>\n"
                + filler + "<h2 id=\"keys\">Keys</h2>\n<h3 id=\"text\">Type As Text</h3>\n" + filler
                + "</body></html>\n");
        SetManualPath(QString::fromStdString(path));
        SetLinkOpener([this](const QString& target) {
            opened << target;
            return LinkResult::kNoAssociation;
        });
    }
    ~TestManual()
    {
        SetLinkOpener({});
        SetManualPath(QString());
        for (ManualWindow* window : Windows())
            delete window;
    }
    TestManual(const TestManual&) = delete;
    TestManual& operator=(const TestManual&) = delete;

    // Every manual window that exists, top-level or a child window of another.
    static QList<ManualWindow*> Windows()
    {
        QList<ManualWindow*> windows;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* window = qobject_cast<ManualWindow*>(widget))
                windows << window;
        }
        return windows;
    }

    QStringList opened;

private:
    TempDir dir_;
    const std::string path = dir_.File("manual.html");
};
