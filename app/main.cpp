#include "app/TerminalApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    TerminalApp terminal;
    return terminal.Run();
}
