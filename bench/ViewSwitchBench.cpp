// Switching between the data view and the console view when the hidden one has missed a full
// journal (ViewJournal::kMaxBytes) of received data: the time from the switch until the view
// shown has taken it all in and painted, which the window's thread spends at once. The data
// arrives as the receive path gives it: 100-byte chunks as bytes for the console and as the
// data view's text with "RX: " labels, in colour.
#include "controls/ConsoleView.h"
#include "controls/DataDisplay.h"
#include "controls/DataView.h"
#include "session/ViewJournal.h"
#include "settings/TerminalOptions.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kChunkBytes = 100;

// Lines of about 80 bytes with a coloured word, ending in CR LF, as a board's console prints.
std::string MakeStream(std::size_t bytes)
{
    std::string stream;
    stream.reserve(bytes + 100);
    for (int line = 0; stream.size() < bytes; ++line) {
        stream += "\x1b[32m[" + std::to_string(line) + "]\x1b[0m ";
        stream.append(70, static_cast<char>('a' + line % 26));
        stream += "\r\n";
    }
    return stream;
}

// Windows of the start size's view area, both views in one parent as in the main window.
struct Views
{
    Views()
    {
        options.colorMode = true;
        options.hexMode = 0;
        window.resize(500, 390);
        dataView.resize(500, 390);
        console.resize(500, 390);
        console.hide();
        window.show();
    }

    // The stream in chunks, as the receive path hands them to the display.
    void Receive(const std::string& stream)
    {
        for (std::size_t offset = 0; offset < stream.size(); offset += kChunkBytes) {
            const std::string chunk = stream.substr(offset, kChunkBytes);
            display.FeedTerminal(chunk.data(), chunk.size());
            display.AppendReceived("RX: ", kLabelColor);
            display.AppendReceived(chunk.c_str(), kReceivedColor);
        }
    }

    TerminalOptions options;
    QWidget window;
    DataView dataView {&window};
    ConsoleView console {&window};
    DataDisplay display {dataView, options};
};

void ConsoleCatchesUp(benchmark::State& state)
{
    const std::string stream = MakeStream(ViewJournal::kMaxBytes);
    for (auto _ : state) {
        state.PauseTiming();
        Views views;
        views.Receive(stream);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        views.display.SetConsole(&views.console);
        views.dataView.hide();
        views.console.show();
        views.console.Flush();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(views.console.Screen().LineText(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void DataViewCatchesUp(benchmark::State& state)
{
    // As much of the data view's text as the journal keeps: its labels count too.
    const std::string stream = MakeStream(ViewJournal::kMaxBytes * kChunkBytes / (kChunkBytes + 4));
    for (auto _ : state) {
        state.PauseTiming();
        Views views;
        views.display.SetConsole(&views.console);
        views.dataView.hide();
        views.console.show();
        views.Receive(stream);
        views.console.Flush();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        views.display.SetConsole(nullptr);
        views.console.hide();
        views.dataView.show();
        views.dataView.Flush();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(views.dataView.LineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK(ConsoleCatchesUp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DataViewCatchesUp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
