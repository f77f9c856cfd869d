#include "app/MainDialog.h"
#include "controls/MessageBox.h"
#include "settings/TerminalOptions.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;

// Bytes [offset, offset + block.size()) of the stream: printable text in lines of 64. Made a
// block at a time, so that neither sending nor checking a long stream holds it in memory.
void FillStream(size_t offset, std::string& block)
{
    for (size_t i = 0; i < block.size(); ++i) {
        const size_t n = offset + i;
        block[i] = n % 64 == 63 ? '\n' : static_cast<char>(' ' + n * 7 % 95);
    }
}

bool CaptureMatchesStream(const std::string& path, size_t streamBytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string expected(kBlockBytes, '\0');
    std::string read(kBlockBytes, '\0');
    for (size_t offset = 0; offset < streamBytes; offset += kBlockBytes) {
        const size_t size = std::min(kBlockBytes, streamBytes - offset);
        expected.resize(size);
        read.resize(size);
        FillStream(offset, expected);
        if (!in.read(read.data(), static_cast<std::streamsize>(size)) || read != expected)
            return false;
    }
    return in.peek() == std::char_traits<char>::eof();
}

// A stream written into a pty that the main window has open as its port, drained by the
// window's own receive path into the data view (labels on) with capture on. Measures bytes per
// second from the first write to the last byte counted, the bytes lost (received count and
// capture file against the stream) and the process's peak memory. Arguments: 1 hex mode or 0
// text, and the stream's length in MB.
void ReceiveIntoWindow(benchmark::State& state)
{
    const bool hex = state.range(0) != 0;
    const size_t streamBytes = static_cast<size_t>(state.range(1)) << 20;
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

        std::thread writer([&] {
            std::string block(kBlockBytes, '\0');
            for (size_t offset = 0; offset < streamBytes; offset += kBlockBytes) {
                block.resize(std::min(kBlockBytes, streamBytes - offset));
                FillStream(offset, block);
                pty.Send(block.data(), block.size());
            }
        });
        // Waits for events as the program's own event loop does, rather than spinning.
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(std::chrono::seconds(30) + std::chrono::milliseconds(200) * state.range(1));
        while (window.Counters().rx < streamBytes && deadline.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        writer.join();
        state.PauseTiming();
        window.findChild<QAction*>("32792")->trigger();
        lost += streamBytes - window.Counters().rx;
        if (!CaptureMatchesStream(dir.File("rxlog.bin"), streamBytes))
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

// 20 MB in text and hex; 1 GB in text shows that memory stays flat and the capture whole over a
// long stream (run it alone with --benchmark_filter=ReceiveIntoWindow/0/1024).
BENCHMARK(ReceiveIntoWindow)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({0, 1024})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
