// Entry point of the GUI test executables: one QApplication for every test of the program. The
// tests run headless unless QT_QPA_PLATFORM names another platform (for instance xcb under
// xvfb-run, for screenshots); test discovery at build time runs them headless too.
#include <QApplication>

#include <gtest/gtest.h>

#include <poll.h>

int main(int argc, char** argv)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer (GCC 12's runtime) sets up a thread's signal state at the thread's first
    // blocking call, and a signal that arrives while it does so is lost. A test that sends
    // SIGTERM from another thread while this one enters its first wait then waits forever. One
    // blocking call here, before any other thread exists, sets the state up first.
    ::poll(nullptr, 0, 0);
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
