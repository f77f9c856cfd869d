#pragma once

#include "app/MainDialog.h"
#include "controls/DataView.h"
#include "resources/Ids.h"
#include "serial/DeviceMap.h"
#include "settings/TerminalOptions.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A main window whose files, its lock files included, live in temporary folders, with message
// boxes recorded.
class MainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files.settingsFile = dir.File("ravelin.INI");
        files.captureFile = dir.File("rxlog.bin");
        files.deviceRoot = dir.Path();
        // In the machine's lock folder, any other process's entry for the pty number that a test
        // gets (a program tried there by hand, a killed test whose pid lives again in another
        // process) would keep the port from opening.
        SystemRoots roots;
        roots.lockDirs = {locks.Path()};
        SetSystemRoots(roots);
    }
    void TearDown() override
    {
        window_.reset();
        SetSystemRoots({});
    }

    // Constructs the window and shows it, which runs its initialisation step; start is what the
    // command line chose.
    MainDialog& Open(const StartOptions& start = {})
    {
        window_ = std::make_unique<MainDialog>(files);
        window_->SetStartOptions(start);
        window_->show();
        return *window_;
    }

    template <class T> T* Child(int id)
    {
        T* child = window_->findChild<T*>(ObjectName(id));
        EXPECT_NE(child, nullptr) << id;
        return child;
    }
    QAction* Action(int id) { return Child<QAction>(id); }
    QString Label(int id) { return Child<QLabel>(id)->text(); }
    QString Counters() { return Child<QLineEdit>(IDC_COUNTERS)->text(); }
    // The messages shown so far with their details, for a failure to say why a port is closed.
    std::string Messages() const
    {
        std::string text;
        for (int i = 0; i < messages.texts.size(); ++i)
            text += (messages.texts[i] + " " + messages.details[i] + "\n").toStdString();
        return text;
    }

    // The data view's lines, each ended by a line feed.
    std::string ViewText()
    {
        auto* view = Child<DataView>(IDC_DATA_VIEW);
        std::string text;
        for (int i = 0; i < view->LineCount(); ++i)
            text += view->LineText(i) + "\n";
        return text;
    }

    // The next file dialog is answered with path.
    static void AnswerFileDialog(const std::string& path)
    {
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    TempDir dir;
    MainDialogFiles files;
    MessageRecorder messages;
    TempDir locks; // the window's lock folder

private:
    std::unique_ptr<MainDialog> window_;
};
