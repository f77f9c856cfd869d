#include "session/ReceivePath.h"

#include "commands/Codec.h"
#include "serial/ComPort.h"
#include "serial/PostTarget.h"
#include "session/Capture.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/ReceiveTap.h"
#include "session/SessionLog.h"
#include "settings/TerminalOptions.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t kChunkBytes = 100;
// A visit that reads more than this writes it to the capture file before it goes on.
constexpr std::size_t kCaptureBatchBytes = 64 * 1024;
// A visit looks at the clock after this many chunks, not after each: the chunks in between take
// microseconds, and a clock read per chunk cost about 5 % of the window's time under a flood.
constexpr int kChunksPerClockRead = 10;

using Clock = std::chrono::steady_clock;

} // namespace

ReceivePath::ReceivePath(CComPort& port, DisplaySink& display, ElapsedTime& timing,
    CaptureFile& capture, ByteCounters& counters, ReceiveWindow& window,
    const TerminalOptions& options)
    : port_(port)
    , display_(display)
    , timing_(timing)
    , capture_(capture)
    , counters_(counters)
    , window_(window)
    , options_(options)
{ }

ReceivePath::~ReceivePath() = default;

void ReceivePath::HandleNotification(uint32_t wParam)
{
    if (receiving_ && wParam == EV_RXCHAR)
        return; // the reception under way reads these bytes too: it ends only on a short read
    waiting_.push_back(wParam);
    if (!receiving_)
        HandleWaiting(Clock::now() + budget_);
}

void ReceivePath::Drain()
{
    const Clock::time_point never = Clock::time_point::max();
    // Behind the notifications that wait: what the port holds at their end is read too.
    waiting_.push_back(EV_RXCHAR);
    if (receiving_)
        Read(never);
    HandleWaiting(never);
}

void ReceivePath::HandleWaiting(Clock::time_point deadline)
{
    while (!receiving_ && !waiting_.empty()) {
        const uint32_t wParam = waiting_.front();
        waiting_.pop_front();
        ShowStatusLines(wParam);
        if (wParam & EV_RXCHAR) {
            receiving_ = true;
            Read(deadline);
        }
    }
}

void ReceivePath::ShowStatusLines(uint32_t wParam)
{
    const auto [events, errors] = UnpackNotification(wParam);
    if (errors != 0)
        display_.AppendStatus("Internal error!\n");
    if (events & EV_BREAK)
        display_.AppendStatus("Break detected\n");
    if (events & EV_ERR)
        display_.AppendStatus("Line-status error!\n");
    if (events & EV_RXFLAG)
        display_.AppendStatus("Event character has been received\n");
    if (events & EV_RING) {
        display_.AppendStatus("Ring detected\n");
        window_.RefreshModemLines();
    }
    for (const uint32_t line : {EV_CTS, EV_DSR, EV_RLSD}) {
        if (events & line)
            window_.RefreshModemLines();
    }
}

void ReceivePath::Read(Clock::time_point deadline)
{
    const TerminalOptions& options = options_;
    std::array<char, kChunkBytes> buffer {};
    uint32_t count = 0;
    int chunks = 0;
    do {
        count = 0;
        Clock::time_point arrival;
        port_.ReadStamped(buffer.data(), kChunkBytes, count, INFINITE, arrival);
        if (count == 0)
            break;
        ShowChunk(buffer.data(), static_cast<int>(count));
        if (capture_.IsOpen()) {
            captured_.append(buffer.data(), count);
            if (captured_.size() >= kCaptureBatchBytes)
                WriteCaptured();
        }
        if (log_)
            log_->Received(buffer.data(), count, arrival);
        counters_.rx += count;
        // Stamped with the arrival of the chunk's first byte, however late the window reads it.
        if (options.measureDelays != MeasureDelays::Off)
            display_.AppendReceived(
                timing_.Text(options.measureDelays, arrival).c_str(), kTimeStampColor);
        // After the chunk is shown, so that what a wait or an answer does next comes after it.
        if (tap_)
            tap_->Deliver(buffer.data(), count, arrival);
        if (options.sendEcho) {
            port_.Write(buffer.data(), count, nullptr, nullptr, options.txTimeout);
            counters_.tx += count;
        }
        if (count == kChunkBytes && ++chunks % kChunksPerClockRead == 0
            && Clock::now() >= deadline) {
            WriteCaptured();
            // The counters move on while a long reception goes on.
            window_.ShowCounters();
            QMetaObject::invokeMethod(
                &continuations_, [this] { Continue(); }, Qt::QueuedConnection);
            return;
        }
    } while (count == kChunkBytes);
    WriteCaptured();
    receiving_ = false;
    display_.ReceptionEnded();
    window_.ShowCounters();
}

void ReceivePath::Continue()
{
    if (!receiving_)
        return; // Drain ended the reception this continuation was posted for
    const Clock::time_point deadline = Clock::now() + budget_;
    Read(deadline);
    HandleWaiting(deadline);
}

void ReceivePath::ShowChunk(const char* data, int size)
{
    // The console takes the bytes as they came, without labels, filter or hex form; the data
    // view the text made below. Both get them, shown or not: the display keeps them for the
    // view that is not shown.
    display_.FeedTerminal(data, static_cast<std::size_t>(size));
    const TerminalOptions& options = options_;
    if (options.utf8Text != utf8TextWas_) {
        utf8Text_.Reset(); // a sequence begun in the other form is not continued in this one
        utf8TextWas_ = options.utf8Text;
    }
    if (options.hexMode) {
        FormatHexBytes(data, size, text_);
    } else if (options.utf8Text) {
        // Characters of several bytes are whole before the filter looks at the bytes.
        std::string& decoded = asciiFilter_ ? decoded_ : text_;
        decoded.clear();
        utf8Text_.Decode(data, static_cast<std::size_t>(size), decoded);
        if (asciiFilter_)
            FilterControlBytes(decoded.data(), static_cast<int>(decoded.size()), text_);
    } else if (asciiFilter_) {
        FilterControlBytes(data, size, text_);
    } else {
        // A zero byte has no glyph; it is left out rather than ending the chunk's text there,
        // so nothing after it goes missing from the view. Text seldom has one: a quick search
        // first spares the byte-by-byte removal.
        text_.assign(data, static_cast<std::size_t>(size));
        if (std::memchr(text_.data(), '\0', text_.size()) != nullptr)
            text_.erase(std::remove(text_.begin(), text_.end(), '\0'), text_.end());
    }
    if (display_.IsPaused())
        return;
    const bool lineFeed
        = (options.hexMode || asciiFilter_) && options.measureDelays == MeasureDelays::Off;
    if (!options.colorMode) {
        // Without colours the label, the data and the line feed are one plain append, which
        // costs the view a third of three appends.
        if (options.showRxTx)
            text_.insert(0, "RX: ");
        if (lineFeed)
            text_ += '\n';
        display_.AppendReceived(text_.c_str(), kReceivedColor);
        return;
    }
    if (options.showRxTx)
        display_.AppendReceived("RX: ", kLabelColor);
    if (lineFeed)
        text_ += '\n';
    display_.AppendReceived(text_.c_str(), kReceivedColor);
}

void ReceivePath::WriteCaptured()
{
    if (log_)
        log_->WriteReceived();
    if (captured_.empty())
        return;
    const bool written = capture_.Write(captured_.data(), captured_.size());
    captured_.clear();
    if (!written)
        window_.CaptureStopped();
}
