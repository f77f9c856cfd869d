// Appending a 20 MB stream to the data view the way the receive path does: 100-byte chunks, each
// after an "RX: " label, shown as text, as hex (a line per chunk) or as raw binary that never
// holds a line break; the event loop runs after every 2 KB, as between two port notifications.
// Run one case per process to read its peak RSS (the counter is the process's high-water mark):
//   bench_data_view --benchmark_filter=Hex/1
#include "controls/DataView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::size_t kStreamBytes = 20 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 100;
constexpr std::size_t kChunksPerNotification = 20;

enum class Content { Text, Hex, Binary };

// Printable lines of 20 to 90 characters ending in CR LF; or bytes 1 to 255 without CR and LF.
std::string MakeStream(Content content)
{
    std::mt19937 random(42);
    std::string stream;
    stream.reserve(kStreamBytes);
    if (content == Content::Binary) {
        std::uniform_int_distribution<int> byte(1, 255);
        while (stream.size() < kStreamBytes) {
            const int value = byte(random);
            if (value != '\r' && value != '\n') {
                stream.push_back(static_cast<char>(value));
            }
        }
        return stream;
    }
    std::uniform_int_distribution<int> printable(' ', '~');
    std::uniform_int_distribution<int> lineLength(20, 90);
    while (stream.size() < kStreamBytes) {
        for (int i = lineLength(random); i > 0; --i) {
            stream.push_back(static_cast<char>(printable(random)));
        }
        stream += "\r\n";
    }
    stream.resize(kStreamBytes);
    return stream;
}

// The zero-terminated text of one chunk as the receive path shows it: the bytes, or "%02X " each.
void ChunkText(Content content, const char* bytes, std::size_t count, std::string& text)
{
    if (content != Content::Hex) {
        text.assign(bytes, count);
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
        text += ' ';
    }
}

double ResidentMegabytes(bool peak)
{
    if (peak) {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void BM_Append(benchmark::State& state, Content content)
{
    const bool colored = state.range(0) != 0;
    const std::string stream = MakeStream(content);
    CHARFORMAT label;
    label.dwMask = CFM_COLOR;
    label.crTextColor = 0x00000000;
    CHARFORMAT received = label;
    received.crTextColor = 0x00FF0000;
    std::string text;
    const auto append = [&](DataView& view, const char* chunk, const CHARFORMAT& format) {
        if (colored) {
            view.AppendFormattedText(chunk, format);
        } else {
            view.AppendText(chunk);
        }
    };
    state.counters["rss_before_MB"] = ResidentMegabytes(false);

    for (auto _ : state) {
        DataView view;
        view.setFont(DataView::DefaultFont());
        view.resize(800, 500);
        view.show();
        for (std::size_t at = 0, chunk = 1; at < stream.size(); at += kChunkBytes, ++chunk) {
            ChunkText(content, stream.data() + at, kChunkBytes, text);
            append(view, "RX: ", label);
            append(view, text.c_str(), received);
            if (content == Content::Hex) {
                view.AppendText("\n");
            }
            if (chunk % kChunksPerNotification == 0) {
                QApplication::processEvents();
            }
        }
        view.Flush();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.LineCount());
    }
    state.counters["peak_rss_MB"] = ResidentMegabytes(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}

BENCHMARK_CAPTURE(BM_Append, Text, Content::Text)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append, Hex, Content::Hex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Append, Binary, Content::Binary)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
