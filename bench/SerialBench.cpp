#include "serial/SerialWnd.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/Pty.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A stream written into a pty and drained the way the window's receive handler drains it: after
// each notification, reads of chunkBytes until a short one. Measures the port layer's receive
// path (driver thread, queue, listener, reads) in bytes per second.
void DrainPtyStream(benchmark::State& state)
{
    const size_t streamBytes = 8 << 20;
    const auto chunkBytes = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> stream(streamBytes);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(i * 31);
    std::vector<uint8_t> chunk(chunkBytes);
    size_t lost = 0;
    for (auto _ : state) {
        Pty pty;
        PostRecorder recorder;
        CSerialWnd port;
        if (!pty.IsValid()
            || port.OpenWithWindow(pty.SlavePath(), &recorder, 1, 0, 2048, 2048) != 0) {
            state.SkipWithError("no pty");
            return;
        }
        std::thread writer([&] { pty.Send(stream.data(), stream.size()); });
        size_t received = 0;
        size_t seen = 0;
        while (received < streamBytes && recorder.WaitForCount(seen + 1)) {
            seen = recorder.Count();
            uint32_t count = 0;
            do {
                port.Read(chunk.data(), chunkBytes, &count, nullptr, INFINITE);
                received += count;
            } while (count == chunkBytes);
        }
        writer.join();
        lost += streamBytes - received;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * streamBytes));
    state.counters["lost"] = static_cast<double>(lost);
}

BENCHMARK(DrainPtyStream)->Arg(100)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A port left alone for 100 ms per iteration, its event mask asking for every event, on a pty
// that is there (gone: 0) or whose far end has closed (gone: 1). The CPU column is what the
// whole process spent meanwhile, the driver's and the listener's threads included: about 0 when
// neither thread wakes up.
void IdlePort(benchmark::State& state)
{
    Pty pty;
    PostRecorder recorder;
    CSerialWnd port;
    if (!pty.IsValid() || port.OpenWithWindow(pty.SlavePath(), &recorder, 1, 0, 2048, 2048) != 0
        || port.SetEventMask(0x00F9) != 0) {
        state.SkipWithError("no pty");
        return;
    }
    if (state.range(0) != 0) {
        pty.CloseMaster();
        if (!recorder.WaitForEvents(EV_RLSD)) {
            state.SkipWithError("the hang-up was not reported");
            return;
        }
    }
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

BENCHMARK(IdlePort)
    ->ArgName("gone")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
