// One step of the find bar (the Next button) over full views: the data view at its bound of
// 20 000 lines, as text and in hex, and the console with its 10 000 lines of scrollback. A step
// searches the whole text anew, counts, marks the match and scrolls to it; with Highlight all it
// also highlights. A step must answer within a frame (16 ms). The "none" cases match nothing, so
// the whole text is scanned for nothing; the others match about one line in ten.
#include "controls/ConsoleFind.h"
#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "controls/DataViewFind.h"
#include "controls/FindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Lines of 20 to 70 letters and blanks; every tenth holds "Error 42".
std::string MakeLines(int count, const char* lineEnd)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> lineLength(20, 70);
    std::string text;
    for (int line = 0; line < count; ++line) {
        for (int i = lineLength(random); i > 0; --i)
            text.push_back(i % 6 == 0 ? ' ' : static_cast<char>(letter(random)));
        if (line % 10 == 0)
            text += " Error 42";
        text += lineEnd;
    }
    return text;
}

// Lines of 16 bytes in hex, as the hex view shows received chunks; every tenth ends in 0D and the
// next starts with 0A, a line break that the pattern 0D 0A crosses.
std::string MakeHexLines(int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0x20, 0x7E);
    std::string text;
    char pair[4];
    for (int line = 0; line < count; ++line) {
        if (line % 10 == 1)
            text += "0A ";
        for (int i = 0; i < 16; ++i) {
            std::snprintf(pair, sizeof pair, "%02X ", byte(random));
            text += pair;
        }
        if (line % 10 == 0)
            text += "0D ";
        text += '\n';
    }
    return text;
}

// Runs the steps of a bar searching target for pattern.
void Steps(benchmark::State& state, FindTarget& target, bool hex, const char* pattern)
{
    FindBar bar;
    bar.Open(target, hex);
    bar.PatternField()->setText(QString::fromLatin1(pattern));
    bar.findChild<QCheckBox*>(QStringLiteral("findHighlightAll"))->setChecked(state.range(0) != 0);
    QPushButton* next = bar.findChild<QPushButton*>(QStringLiteral("findNext"));
    for (auto _ : state) {
        next->click();
        benchmark::DoNotOptimize(bar.CountText());
    }
    state.SetLabel(bar.CountText().toStdString());
}

void DataView(benchmark::State& state, bool hex, const char* pattern)
{
    ::DataView view;
    view.resize(500, 390);
    view.show();
    const std::string text
        = hex ? MakeHexLines(::DataView::kMaxLines) : MakeLines(::DataView::kMaxLines, "\n");
    view.AppendText(text.c_str());
    view.Flush();
    QCoreApplication::processEvents();
    DataViewFind target(view);
    Steps(state, target, hex, pattern);
}

void Console(benchmark::State& state, const char* pattern)
{
    ConsoleView view;
    view.resize(1000, 390); // wide enough that no line wraps
    view.show();
    const std::string text = MakeLines(ConsoleScreen::kScrollbackLines + 100, "\r\n");
    view.Feed(text.data(), text.size());
    view.Flush();
    QCoreApplication::processEvents();
    ConsoleFind target(view);
    Steps(state, target, false, pattern);
}

void DataText(benchmark::State& state)
{
    DataView(state, false, "error 42");
}
void DataTextNone(benchmark::State& state)
{
    DataView(state, false, "not there");
}
void DataHex(benchmark::State& state)
{
    DataView(state, true, "0d0a");
}
void ConsoleText(benchmark::State& state)
{
    Console(state, "error 42");
}
void ConsoleTextNone(benchmark::State& state)
{
    Console(state, "not there");
}

// The argument: Highlight all off (0) or on (1).
BENCHMARK(DataText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DataTextNone)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(DataHex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsoleTextNone)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
