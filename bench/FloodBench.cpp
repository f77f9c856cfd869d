// End-to-end flood benchmark: the real main window, offscreen, with a pty mapped as its port. A
// child process plays the device and writes a stream into the pty as fast as the window drains
// it, while this process posts a key to the data view every 50 ms and times it until its byte
// reaches the far end, and probes the event loop with a posted event every millisecond. After
// the stream it times how long the window keeps working.
// One case per run (a view mode and a stream), so that peak memory belongs to that case:
//
//   bench_flood --mode plain|labels-stamps|hex|console --stream text|binary|ansi [--mb N]
//               [--via rfc2217]
//   bench_flood --idle SECONDS       (port open, nothing arriving: wake-ups of the window thread)
//
// With --via rfc2217 the window reaches the pty through ser2net on loopback (RFC 2217) instead of
// opening it directly.
//
// Prints one line of name=value figures; bench/flood.sh runs every case and makes the table.
// A new view mode is one more row of kModes.

#include "app/MainDialog.h"
#include "controls/ConsoleView.h"
#include "controls/DataView.h"
#include "resources/Ids.h"
#include "settings/TerminalOptions.h"
#include "tests/support/Pty.h"
#include "tests/support/Ser2Net.h"
#include "tests/support/TempDir.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A view mode: its name on the command line and what it sets before the stream starts.
struct ViewMode
{
    const char* name;
    std::function<void(MainDialog&)> apply;
};

void SetOptions(MainDialog& window, int hex, int labels, int stamps)
{
    TerminalOptions& options = window.ViewAndTransferOptions();
    options.hexMode = static_cast<uint8_t>(hex);
    options.showRxTx = static_cast<uint8_t>(labels);
    options.measureDelays = static_cast<MeasureDelays>(stamps);
}

const ViewMode kModes[] = {
    {"plain", [](MainDialog& window) { SetOptions(window, 0, 0, 0); }},
    {"labels-stamps", [](MainDialog& window) { SetOptions(window, 0, 1, 1); }},
    {"hex", [](MainDialog& window) { SetOptions(window, 1, 0, 0); }},
    {"console",
        [](MainDialog& window) {
            SetOptions(window, 0, 0, 0);
            window.findChild<QAction*>(ObjectName(ID_VIEW_CONSOLE))->trigger();
        }},
};

// The device's stream, made block by block from its position so that no copy of it is kept:
// text lines of printable characters, random bytes, or ANSI-coloured text lines as a console
// shows them (a coloured part, a plain part, CR LF). The device shares the machine with the
// window, so making a block costs little: the text streams repeat, and one period of them is
// made once; the random bytes come eight at a time.
class Stream
{
public:
    enum class Kind { Text, Binary, Ansi };

    Stream(Kind kind, uint64_t size)
        : kind_(kind)
        , size_(size)
    {
        // Text: the line (72) and the character cycle (95) repeat together every 72 * 95 bytes;
        // ANSI: the line (80), its colour (7) and the character cycle (95) every 80 * 7 * 95.
        const size_t period = kind == Kind::Text ? 72 * 95 : kind == Kind::Ansi ? 80 * 7 * 95 : 0;
        for (size_t at = 0; at < period; ++at)
            period_.push_back(kind == Kind::Text ? TextByteAt(at) : AnsiByteAt(at));
    }
    uint64_t Size() const { return size_; }
    // Fills out with the bytes from offset on (as many as fit and the stream has); returns how
    // many.
    size_t Fill(uint64_t offset, char* out, size_t room) const
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(room, size_ - offset));
        for (size_t i = 0; i < n;) {
            const uint64_t at = offset + i;
            if (kind_ == Kind::Binary) {
                const uint64_t word = RandomWord(at / 8);
                for (; i < n && (offset + i) / 8 == at / 8; ++i)
                    out[i] = static_cast<char>(word >> (8 * ((offset + i) % 8)));
                continue;
            }
            const size_t from = static_cast<size_t>(at % period_.size());
            const size_t run = std::min(n - i, period_.size() - from);
            std::memcpy(out + i, period_.data() + from, run);
            i += run;
        }
        return n;
    }

private:
    static char TextByteAt(uint64_t at)
    {
        return at % 72 == 71 ? '\n' : static_cast<char>(' ' + (at * 7 + at / 72) % 95);
    }

    // splitmix64 of the word's index.
    static uint64_t RandomWord(uint64_t index)
    {
        uint64_t z = index + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Lines of 80 bytes: ESC [ 3 n m, 30 characters, ESC [ 0 m, 39 characters, CR LF.
    static char AnsiByteAt(uint64_t at)
    {
        static constexpr char kColour[] = "\x1b[31m";
        static constexpr char kReset[] = "\x1b[0m";
        const uint64_t line = at / 80;
        const uint64_t column = at % 80;
        if (column < 5)
            return column == 3 ? static_cast<char>('1' + line % 7) : kColour[column];
        if (column >= 35 && column < 39)
            return kReset[column - 35];
        if (column == 78)
            return '\r';
        if (column == 79)
            return '\n';
        return static_cast<char>(' ' + (at * 7 + line) % 95);
    }

    Kind kind_;
    uint64_t size_;
    std::string period_;
};

// Runs in a forked child process: waits for the go byte, writes the stream into the pty master.
// Only system calls here, with a block allocated before the fork.
[[noreturn]] void PlayDevice(int master, int go, const Stream& stream, std::vector<char>& block)
{
    char start = 0;
    if (::read(go, &start, 1) != 1)
        ::_exit(2);
    for (uint64_t at = 0; at < stream.Size();) {
        const size_t n = stream.Fill(at, block.data(), block.size());
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::write(master, block.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ::_exit(3);
            done += static_cast<size_t>(w);
        }
        at += n;
    }
    ::_exit(0);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The largest and the 99th-percentile value, milliseconds.
std::pair<double, double> MaxAndP99(std::vector<double> values)
{
    if (values.empty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    return {values.back(), values[std::min(values.size() - 1, values.size() * 99 / 100)]};
}

// A posted event stamped when it was posted; the gap to its handling is the time the event loop
// kept it waiting.
class ProbeEvent : public QEvent
{
public:
    static QEvent::Type Kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    ProbeEvent()
        : QEvent(Kind())
    { }
    const Clock::time_point posted = Clock::now();
};

class ProbeReceiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != ProbeEvent::Kind())
            return QObject::event(event);
        waits.push_back(Ms(Clock::now() - static_cast<ProbeEvent*>(event)->posted));
        return true;
    }
    std::vector<double> waits;
};

// Records when the event loop hands each key event to the view: before every event filter of
// the window, as this one is installed last. What a key takes after that is the window's write
// and the pseudo-terminal's way to the far end.
class KeyDeliveries : public QObject
{
public:
    explicit KeyDeliveries(QObject& target)
        : target_(target)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &target_ && event->type() == QEvent::KeyPress)
            times.push_back(Clock::now());
        return false;
    }
    std::vector<Clock::time_point> times;

private:
    QObject& target_;
};

// Records each paint of the data view with what the document then held.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(DataView& view)
        : view_(view)
    {
        view.viewport()->installEventFilter(this);
    }
    struct Paint
    {
        Clock::time_point when;
        QString lastLines;
    };
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QTextDocument* doc = view_.document();
            const QTextBlock last = doc->lastBlock();
            paints.push_back(
                {Clock::now(), last.previous().text() + QLatin1Char('\n') + last.text()});
        }
        return false;
    }
    std::vector<Paint> paints;

private:
    DataView& view_;
};

// A thread that calls tick every period until stopped; its own CPU time is kept. Stopping does
// not wait for the period to end: the window's thread stops it, and must not sleep meanwhile.
class Ticker
{
public:
    Ticker(std::chrono::milliseconds period, std::function<void()> tick)
        : thread_([this, period, tick] {
            std::unique_lock<std::mutex> lock(mutex_);
            for (auto next = Clock::now();; next += period) {
                if (wake_.wait_until(lock, next, [this] { return stop_; }))
                    break;
                lock.unlock();
                tick();
                lock.lock();
            }
            cpu_ = CpuSeconds(RUSAGE_THREAD);
        })
    { }
    ~Ticker() { Stop(); }
    double Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return cpu_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    double cpu_ = 0;
    std::thread thread_;
};

// Runs the event loop, blocking while nothing happens, until done() holds at one of its checks
// (every checkMs, and whenever check emits) or until the time is up.
template <typename Sender, typename Signal>
void RunUntil(const std::function<bool()>& done, Clock::duration limit, int checkMs,
    const Sender* sender = nullptr, Signal signal = nullptr)
{
    QEventLoop loop;
    QTimer checks;
    const Clock::time_point end = Clock::now() + limit;
    const auto check = [&] {
        if (done() || Clock::now() >= end)
            loop.quit();
    };
    QObject::connect(&checks, &QTimer::timeout, &loop, check);
    if (sender)
        QObject::connect(sender, signal, &loop, check);
    checks.start(checkMs);
    if (!done())
        loop.exec();
}

void RunFor(Clock::duration time)
{
    RunUntil<QObject, void (QObject::*)()>(
        [] { return false; }, time, static_cast<int>(Ms(time)) + 1);
}

// Runs the event loop for time with no timer of its own before the end, and returns when the
// window's thread went to sleep with nothing left to do: the first time it then slept for
// kQuiet. Other programs that add and remove pseudo-terminals wake the window's device watcher
// now and then; a quiet spell tells the stream's last work from those.
Clock::time_point LastBusy(Clock::duration time)
{
    constexpr auto kQuiet = std::chrono::milliseconds(500);
    std::vector<Clock::time_point> sleeps {Clock::now()};
    bool ended = false;
    const QMetaObject::Connection recorder = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (!ended)
                sleeps.push_back(Clock::now());
        });
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(time), &loop, [&] {
        ended = true;
        loop.quit();
    });
    loop.exec();
    QObject::disconnect(recorder);
    sleeps.push_back(Clock::now());
    for (size_t i = 0; i + 1 < sleeps.size(); ++i) {
        if (sleeps[i + 1] - sleeps[i] >= kQuiet)
            return sleeps[i];
    }
    return sleeps.back();
}

bool StartWindow(MainDialog& window)
{
    window.show();
    window.activateWindow();
    auto* view = window.findChild<DataView*>(ObjectName(IDC_DATA_VIEW));
    view->setFocus();
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!view->hasFocus() && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return window.Port().IsOpen() && view->hasFocus();
}

long ThreadSwitches(const char* field)
{
    std::ifstream status("/proc/self/task/" + std::to_string(::getpid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field) + 1);
    }
    return -1;
}

int MeasureIdle(Pty& pty, const MainDialogFiles& files, int seconds)
{
    MainDialog window(files);
    if (!StartWindow(window)) {
        std::fprintf(stderr, "the window did not open the pty\n");
        return 1;
    }
    (void)pty;
    int wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
        [&wakeUps] { ++wakeUps; });
    // Settle first: start-up work and the first paints are not idle.
    RunFor(std::chrono::seconds(1));
    wakeUps = 0;
    const long voluntary = ThreadSwitches("voluntary_ctxt_switches:");
    const long involuntary = ThreadSwitches("nonvoluntary_ctxt_switches:");
    const double cpu = CpuSeconds(RUSAGE_SELF);
    RunFor(std::chrono::seconds(seconds));
    std::printf("idle_s=%d wakeups=%d window_thread_switches=%ld involuntary=%ld cpu_ms=%.1f\n",
        seconds, wakeUps, ThreadSwitches("voluntary_ctxt_switches:") - voluntary,
        ThreadSwitches("nonvoluntary_ctxt_switches:") - involuntary,
        (CpuSeconds(RUSAGE_SELF) - cpu) * 1000);
    return 0;
}

int MeasureFlood(Pty& pty, const MainDialogFiles& files, const ViewMode& mode, const Stream& stream,
    const char* streamName)
{
    int goPipe[2];
    if (::pipe(goPipe) != 0)
        return 1;
    std::vector<char> block(64 * 1024);
    const pid_t device = ::fork();
    if (device == 0) {
        ::close(goPipe[1]);
        PlayDevice(pty.MasterFd(), goPipe[0], stream, block);
    }
    ::close(goPipe[0]);

    MainDialog window(files);
    if (!StartWindow(window)) {
        std::fprintf(stderr, "the window did not open the pty\n");
        ::kill(device, SIGKILL);
        return 1;
    }
    mode.apply(window);
    window.findChild<QAction*>(ObjectName(ID_DATA_STORE_RX))->trigger();
    auto* view = window.findChild<DataView*>(ObjectName(IDC_DATA_VIEW));
    PaintRecorder paints(*view);
    // Keys go where the user types: the console view when it is shown.
    QWidget* keyTarget = view;
    if (window.ViewAndTransferOptions().console) {
        keyTarget = window.findChild<ConsoleView*>(ObjectName(IDC_CONSOLE_VIEW));
        keyTarget->setFocus();
    }
    ProbeReceiver probes;
    KeyDeliveries deliveries(*keyTarget);

    // The far end: every byte that comes back is a key that went out.
    std::mutex keysMutex;
    std::vector<Clock::time_point> keysPosted;
    std::vector<Clock::time_point> keysArrived;
    std::atomic<bool> farEndStop {false};
    std::thread farEnd([&] {
        char byte[64];
        while (!farEndStop.load()) {
            pollfd entry {pty.MasterFd(), POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(pty.MasterFd(), byte, sizeof byte);
            std::lock_guard<std::mutex> lock(keysMutex);
            for (ssize_t i = 0; i < n; ++i)
                keysArrived.push_back(Clock::now());
        }
    });

    // Key events made on another thread use the keyboard device, which must exist by then.
    QInputDevice::primaryKeyboard();
    const uint32_t total = static_cast<uint32_t>(stream.Size());
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    if (::write(goPipe[1], "g", 1) != 1)
        return 1;
    auto keys = std::make_unique<Ticker>(std::chrono::milliseconds(50), [&] {
        {
            std::lock_guard<std::mutex> lock(keysMutex);
            keysPosted.push_back(Clock::now());
        }
        QCoreApplication::postEvent(keyTarget,
            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    auto probe = std::make_unique<Ticker>(std::chrono::milliseconds(1),
        [&] { QCoreApplication::postEvent(&probes, new ProbeEvent); });

    // Done when the window has counted the whole stream (its display may show the counts up to
    // MainDialog::kCounterInterval later).
    RunUntil([&] { return window.Counters().rx >= total; }, std::chrono::minutes(10), 5,
        window.findChild<QLineEdit*>(ObjectName(IDC_COUNTERS)), &QLineEdit::textChanged);
    const Clock::time_point done = Clock::now();
    const double helpersCpu = keys->Stop() + probe->Stop();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore - helpersCpu;

    // Long enough for the window to finish everything the stream left it: its last paint is
    // then the final picture, and its last turn of work the moment it fell idle. The stream's
    // last line is on screen from the first paint after the end that shows it.
    const double cpuAtDone = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point idle = LastBusy(std::chrono::seconds(3));
    const double tailCpu = CpuSeconds(RUSAGE_SELF) - cpuAtDone;
    double endToScreenMs = -1;
    if (!paints.paints.empty()) {
        const PaintRecorder::Paint& last = paints.paints.back();
        for (const PaintRecorder::Paint& p : paints.paints) {
            if (p.when >= done && p.lastLines == last.lastLines) {
                endToScreenMs = Ms(p.when - done);
                break;
            }
        }
    }
    farEndStop.store(true);
    farEnd.join();
    int status = 0;
    ::waitpid(device, &status, 0);
    window.findChild<QAction*>(ObjectName(ID_DATA_STORE_RX))->trigger();
    const uint32_t received = window.Counters().rx;

    // Bytes lost: the stream from the first byte the capture gets wrong (or lacks) on.
    std::ifstream capture(files.captureFile, std::ios::binary);
    std::vector<char> expected(1 << 16);
    std::vector<char> got(1 << 16);
    uint64_t good = 0;
    while (good < stream.Size()) {
        const size_t n = stream.Fill(good, expected.data(), expected.size());
        capture.read(got.data(), static_cast<std::streamsize>(n));
        const auto read = static_cast<size_t>(capture.gcount());
        const size_t same = static_cast<size_t>(
            std::mismatch(expected.begin(), expected.begin() + read, got.begin()).first
            - expected.begin());
        good += same;
        if (same < n)
            break;
    }

    std::vector<double> latencies;
    std::vector<double> loopWaits;
    size_t keysLost = 0;
    for (size_t i = 0; i < keysPosted.size(); ++i) {
        if (i < keysArrived.size())
            latencies.push_back(Ms(keysArrived[i] - keysPosted[i]));
        else
            ++keysLost;
        if (i < deliveries.times.size())
            loopWaits.push_back(Ms(deliveries.times[i] - keysPosted[i]));
    }
    const auto [stallMax, stallP99] = MaxAndP99(probes.waits);
    const auto [keyMax, keyP99] = MaxAndP99(latencies);
    const auto [keyLoopMax, keyLoopP99] = MaxAndP99(loopWaits);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double seconds = std::chrono::duration<double>(done - start).count();
    std::printf("mode=%s stream=%s mb=%.0f mb_s=%.1f cpu_s=%.2f peak_rss_mb=%.0f lost=%llu "
                "stall_max_ms=%.0f stall_p99_ms=%.0f key_max_ms=%.0f key_p99_ms=%.0f "
                "key_loop_max_ms=%.0f key_loop_p99_ms=%.0f keys=%zu keys_lost=%zu "
                "end_to_screen_ms=%.0f idle_ms=%.0f tail_cpu_ms=%.0f\n",
        mode.name, streamName, stream.Size() / 1048576.0, received / 1048576.0 / seconds, cpu,
        usage.ru_maxrss / 1024.0, static_cast<unsigned long long>(stream.Size() - good), stallMax,
        stallP99, keyMax, keyP99, keyLoopMax, keyLoopP99, keysPosted.size(), keysLost,
        endToScreenMs, Ms(idle - done), tailCpu * 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string modeName = "plain";
    std::string streamName = "text";
    double megabytes = 20;
    int idleSeconds = 0;
    std::string via;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--mode")
            modeName = argv[i + 1];
        else if (option == "--stream")
            streamName = argv[i + 1];
        else if (option == "--mb")
            megabytes = std::atof(argv[i + 1]);
        else if (option == "--idle")
            idleSeconds = std::atoi(argv[i + 1]);
        else if (option == "--via")
            via = argv[i + 1];
    }
    const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
        [&](const ViewMode& m) { return modeName == m.name; });
    const Stream::Kind kind = streamName == "binary" ? Stream::Kind::Binary
        : streamName == "ansi"                       ? Stream::Kind::Ansi
                                                     : Stream::Kind::Text;
    if (mode == std::end(kModes)
        || (streamName != "text" && streamName != "binary" && streamName != "ansi")
        || (!via.empty() && via != "rfc2217")) {
        std::fprintf(stderr,
            "usage: %s --mode plain|labels-stamps|hex|console --stream text|binary|ansi [--mb N] "
            "[--via rfc2217]\n"
            "       %s --idle SECONDS [--via rfc2217]\n",
            argv[0], argv[0]);
        return 2;
    }

    Pty pty;
    TempDir dir;
    if (!pty.IsValid() || dir.Path().empty())
        return 1;
    const MainDialogFiles files {dir.File("ravelin.INI"), dir.File("rxlog.bin"), dir.Path()};
    std::unique_ptr<Ser2Net> server;
    if (!via.empty()) {
        server = std::make_unique<Ser2Net>(pty.SlavePath());
        if (!server->IsRunning()) {
            std::fprintf(stderr, "ser2net did not start\n");
            return 1;
        }
    }
    std::ofstream(files.settingsFile) << "[Config]\nPORT=COM2\n[Ports]\nCOM2="
                                      << (server ? server->Rfc2217Path() : pty.SlavePath()) << "\n";
    const Stream stream(kind, static_cast<uint64_t>(megabytes * 1048576));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (idleSeconds > 0)
        return MeasureIdle(pty, files, idleSeconds);
    return MeasureFlood(pty, files, *mode, stream, streamName.c_str());
}
