// Opening Port Select with COM1..COM20 mapped to pseudo-terminals while many processes hold many
// descriptors: the dialog looks at every port (and so at who holds it) before it is shown.
// Arg 0: a fake process folder of 2000 processes with 20 descriptors each (two of them hold a
// port, a few are the far end of one); arg 1: this machine's own /proc. FindHolder measures one
// look through the same processes alone.
#include "dialogs/PortSelectDialog.h"
#include "serial/DeviceMap.h"
#include "serial/platform/DeviceCheck.h"
#include "serial/platform/PortHolder.h"
#include "tests/support/FakeProc.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPortCount = 20;
constexpr int kProcessCount = 2000;
constexpr int kFdsPerProcess = 20;
constexpr int kFirstPid = 100000; // above any real process number here

int PtyIndex(const Pty& pty)
{
    return std::stoi(pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1));
}

// What a busy desktop's processes hold: the null device, sockets, pipes, event fds and files;
// every 50th process is the far end (master) of one of the ports, and two hold a port itself.
void FillProc(FakeProc& proc, const std::vector<std::unique_ptr<Pty>>& ptys)
{
    for (int i = 0; i < kProcessCount; ++i) {
        std::vector<FakeProc::Fd> fds;
        for (int fd = 0; fd < kFdsPerProcess; ++fd) {
            const std::string n = std::to_string(i * kFdsPerProcess + fd);
            switch (fd % 5) {
            case 0:
                fds.push_back({fd < 3 ? "/dev/null" : "socket:[" + n + "]"});
                break;
            case 1:
                fds.push_back({fd < 3 ? "/dev/null" : "pipe:[" + n + "]"});
                break;
            case 2:
                fds.push_back({fd < 3 ? "/dev/null" : "anon_inode:[eventfd]"});
                break;
            case 3:
                fds.push_back({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
                break;
            default:
                fds.push_back({"/home/user/.cache/file-" + n});
                break;
            }
        }
        const Pty& pty = *ptys[static_cast<size_t>(i % kPortCount)];
        if (i % 50 == 0)
            fds.push_back({"/dev/ptmx", PtyIndex(pty)});
        if (i == 700 || i == 1400)
            fds.push_back({pty.SlavePath()});
        proc.AddProcess(kFirstPid + i, "proc" + std::to_string(i), fds);
    }
}

void OpenPortSelect(benchmark::State& state)
{
    std::vector<std::unique_ptr<Pty>> ptys;
    std::map<unsigned, std::string> entries;
    for (int n = 1; n <= kPortCount; ++n) {
        ptys.push_back(std::make_unique<Pty>());
        if (!ptys.back()->IsValid()) {
            state.SkipWithError("no pty");
            return;
        }
        entries[static_cast<unsigned>(n)] = ptys.back()->SlavePath();
    }
    FakeProc proc;
    TempDir locks;
    SystemRoots roots;
    roots.lockDirs = {locks.Path()};
    if (state.range(0) == 0) {
        FillProc(proc, ptys);
        roots.proc = proc.Path();
    }
    SetSystemRoots(roots);
    LoadPortEntries(entries);
    for (auto _ : state) {
        PortSelectDialog dialog("COM1", nullptr);
        dialog.show();
        dialog.hide();
    }
    LoadPortEntries({});
    SetSystemRoots({});
}

BENCHMARK(OpenPortSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One look through the processes for the holder of a free pty, the part of the dialog's time
// that grows with the processes' descriptors.
void FindHolder(benchmark::State& state)
{
    std::vector<std::unique_ptr<Pty>> ptys;
    for (int n = 1; n <= kPortCount; ++n)
        ptys.push_back(std::make_unique<Pty>());
    Pty free;
    FakeProc proc;
    SystemRoots roots;
    roots.lockDirs = {}; // only the processes are measured
    if (state.range(0) == 0) {
        FillProc(proc, ptys);
        roots.proc = proc.Path();
    }
    const uint64_t number = CheckDevice(free.SlavePath(), roots).number;
    for (auto _ : state) {
        HolderSearch holders(roots);
        if (holders.Find(free.SlavePath(), number))
            state.SkipWithError("the free pty has a holder");
    }
}

BENCHMARK(FindHolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
