#include <QApplication>

#include <benchmark/benchmark.h>

// The main of the benchmarks that build widgets: an application object (offscreen unless a
// platform is asked for), then the benchmarks named on the command line.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
