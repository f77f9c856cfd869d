// Entry point of the GUI test executables: one QApplication for every test of the program. The
// tests run headless unless QT_QPA_PLATFORM names another platform (for instance xcb under
// xvfb-run, for screenshots); test discovery at build time runs them headless too.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
