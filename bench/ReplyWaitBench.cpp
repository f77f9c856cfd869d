// The cost of a send's wait for a reply while nothing arrives: the wait runs the event loop
// until its deadline, and should sleep through it. The CPU column is what the whole process
// spent meanwhile: about 0 when nothing polls.
#include "session/ReceiveTap.h"
#include "session/ReplyWatch.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// One wait of a second per iteration, for a reply that never comes.
void IdleReplyWait(benchmark::State& state)
{
    ReceiveTap tap;
    for (auto _ : state) {
        ReplyWatch watch(tap, "OK\r\n");
        if (watch.Wait(std::chrono::seconds(1)) != WaitOutcome::TimedOut)
            state.SkipWithError("the wait did not time out");
    }
}

BENCHMARK(IdleReplyWait)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
