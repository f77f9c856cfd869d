// Feeding a 20 MB text stream, with ANSI colours or plain, to a shown console view the way the
// receive path does: 100-byte chunks, the event loop run after every 2 KB (as between two port
// notifications), so that the view's coalesced repaints happen as they would in the window.
// Reports MB/s and the process's peak RSS (its high-water mark: run one case per process for a
// clean figure).
#include "controls/ConsoleView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t kStreamBytes = 20 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 100;
constexpr std::size_t kChunksPerNotification = 20;

// Lines of 20 to 90 visible characters in words, about a third of them coloured (16, 256 and
// true colours, bold), ending in CR LF, as a coloured listing or a build log looks.
std::string MakeColouredStream()
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(2, 10);
    std::uniform_int_distribution<int> lineLength(20, 90);
    std::uniform_int_distribution<int> colour(0, 8);
    const char* const colours[]
        = {"\x1b[01;34m", "\x1b[32m", "\x1b[38;5;208m", "\x1b[38;2;120;160;255m", "\x1b[1;31m"};
    std::string stream;
    stream.reserve(kStreamBytes + 200);
    while (stream.size() < kStreamBytes) {
        int visible = 0;
        const int length = lineLength(random);
        while (visible < length) {
            const int pick = colour(random);
            if (pick < 5)
                stream += colours[pick];
            for (int i = wordLength(random); i > 0; --i, ++visible)
                stream.push_back(static_cast<char>(letter(random)));
            if (pick < 5)
                stream += "\x1b[0m";
            stream.push_back(' ');
            ++visible;
        }
        stream += "\r\n";
    }
    return stream;
}

double PeakRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Lines of 20 to 120 printable characters ending in CR LF, as a boot log prints.
std::string MakePlainStream()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> character(' ', '~');
    std::uniform_int_distribution<int> lineLength(20, 120);
    std::string stream;
    stream.reserve(kStreamBytes + 200);
    while (stream.size() < kStreamBytes) {
        for (int i = lineLength(random); i > 0; --i)
            stream.push_back(static_cast<char>(character(random)));
        stream += "\r\n";
    }
    return stream;
}

void FeedView(benchmark::State& state, const std::string& stream)
{
    for (auto _ : state) {
        ConsoleView view;
        view.resize(500, 390); // the size it has in the main window at its start size
        view.show();
        std::size_t chunks = 0;
        for (std::size_t offset = 0; offset < stream.size(); offset += kChunkBytes) {
            view.Feed(stream.data() + offset, std::min(kChunkBytes, stream.size() - offset));
            if (++chunks % kChunksPerNotification == 0)
                QCoreApplication::processEvents();
        }
        view.Flush();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.Screen().LineText(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}

void ColouredText(benchmark::State& state)
{
    FeedView(state, MakeColouredStream());
}

void PlainText(benchmark::State& state)
{
    FeedView(state, MakePlainStream());
}

BENCHMARK(ColouredText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
