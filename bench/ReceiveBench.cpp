#include "app/MainDialog.h"
#include "controls/MessageBox.h"
#include "settings/TerminalOptions.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <thread>
#include <vector>

namespace {

// A 20 MB stream written into a pty that the main window has open as its port, drained by the
// window's own receive path into the data view (labels on) with capture on. Measures bytes per
// second from the first write to the last byte counted, the bytes lost (received count and
// capture file against the stream) and the process's peak memory. Argument: 1 hex mode, 0 text.
void ReceiveIntoWindow(benchmark::State& state)
{
    const size_t streamBytes = 20 << 20;
    const bool hex = state.range(0) != 0;
    std::string stream(streamBytes, '\0');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = i % 64 == 63 ? '\n' : static_cast<char>(' ' + i * 7 % 95);
    size_t lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir dir;
        Pty pty;
        WriteFileBytes(dir.File("ravelin.INI"),
            "[Config]\nPORT=COM2\nVIEWHEX=" + std::to_string(hex)
                + "\n[Ports]\nCOM2=" + pty.SlavePath() + "\n");
        MainDialog window(MainDialogFiles {dir.File("ravelin.INI"), dir.File("rxlog.bin"), ""});
        window.show();
        if (!window.Port().IsOpen()) {
            state.SkipWithError("no pty");
            return;
        }
        window.findChild<QAction*>("32792")->trigger(); // Store Rx Data
        state.ResumeTiming();

        std::thread writer([&] { pty.Send(stream.data(), stream.size()); });
        // Waits for events as the program's own event loop does, rather than spinning.
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(std::chrono::seconds(30));
        while (window.Counters().rx < streamBytes && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writer.join();
        state.PauseTiming();
        window.findChild<QAction*>("32792")->trigger();
        lost += streamBytes - window.Counters().rx;
        if (ReadFileBytes(dir.File("rxlog.bin")) != stream)
            state.SkipWithError("capture differs from the stream");
        window.close();
        state.ResumeTiming();
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * streamBytes));
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(ReceiveIntoWindow)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
