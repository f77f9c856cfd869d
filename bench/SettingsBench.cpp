#include "serial/DeviceMap.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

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

// A [Ports] section of the given number of keys COM1, COM2, ... between [Config] and [Options],
// as a map grown by hand or by a script would be. Measures a start and an exit of the window's
// settings work: a load, the device map taking the entries it can hold, and a save.
void LoadAndSaveManyPortKeys(benchmark::State& state)
{
    const auto keys = static_cast<unsigned>(state.range(0));
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Config]\nPORT=COM2\n[Ports]\n";
        for (unsigned n = 1; n <= keys; ++n)
            out << "COM" << n << "=/dev/serial/by-id/usb-adapter-" << n << "\n";
        out << "[Options]\nReconnect=1\n";
    }
    for (auto _ : state) {
        StoredSettings stored;
        TerminalOptions options;
        if (!LoadSettings(path, stored, options) || stored.port != "COM2")
            state.SkipWithError("settings not read");
        DeviceMap map;
        map.Load(stored.ports);
        stored.ports = map.Entries();
        if (!SaveSettings(path, stored, options))
            state.SkipWithError("settings not saved");
    }
    state.counters["keys"] = keys;
}

BENCHMARK(LoadAndSaveManyPortKeys)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The settings file's writer alone on a section of the given number of keys: every key gets a
// new value and as many new keys are added, then the file is saved.
void WriteLargeSection(benchmark::State& state)
{
    const auto keys = static_cast<unsigned>(state.range(0));
    TempDir dir;
    const auto path = dir.File("ravelin.INI");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Ports]\n";
        for (unsigned n = 1; n <= keys; ++n)
            out << "KEY" << n << "=old\n";
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (unsigned n = 1; n <= 2 * keys; ++n)
        entries.emplace_back("KEY" + std::to_string(n), "new");
    for (auto _ : state) {
        IniFile ini = IniFile::Load(path);
        if (!ini.WriteSection("Ports", entries) || !ini.Save())
            state.SkipWithError("section not written");
    }
    state.counters["keys"] = keys;
}

BENCHMARK(WriteLargeSection)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
