#include "settings/Settings.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>

namespace {

// A settings file of the given size in MB: the nine keys of [Config] and a [Ports] section at
// the end, and between them blank lines (argument 0) or comment lines (argument 1). Measures one
// start and one exit of the window's settings work: a load, then a save that reads the file
// again and replaces it. The process's peak memory is reported, to be set against the size.
void LoadAndSaveLargeSettings(benchmark::State& state)
{
    const bool comments = state.range(0) != 0;
    const size_t fileBytes = static_cast<size_t>(state.range(1)) << 20;
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Config]\nPORT=COM2\nFILE=noname.tcf\nVIEWHEX=0\n";
        const std::string line = comments ? "; a comment line of the settings file\n" : "\n";
        const std::string block = [&] {
            std::string text;
            while (text.size() + line.size() <= 1 << 16)
                text += line;
            return text;
        }();
        for (size_t written = 0; written < fileBytes; written += block.size())
            out << block;
        out << "[Ports]\nCOM2=/dev/ttyUSB0\n";
    }
    for (auto _ : state) {
        StoredSettings stored;
        TerminalOptions options;
        if (!LoadSettings(path, stored, options) || stored.port != "COM2")
            state.SkipWithError("settings not read");
        stored.port = "COM3";
        if (!SaveSettings(path, stored, options))
            state.SkipWithError("settings not saved");
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(LoadAndSaveLargeSettings)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
