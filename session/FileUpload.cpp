#include "session/FileUpload.h"

#include "commands/MessageSink.h"
#include "serial/ComPort.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/TerminationSignal.h"
#include "session/TransferDelay.h"
#include "session/UploadProgress.h"
#include "settings/Paths.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kOpenErrorMessage[] = "Error open file!";
constexpr char kReadErrorMessage[] = "Error read file!";
constexpr uint32_t kLargestFile = std::numeric_limits<uint32_t>::max();

} // namespace

void UploadFile(const std::string& path, const UploadTarget& target)
{
    // Only a regular file is opened: a FIFO would wait for a writer, and a directory opens but
    // cannot be read.
    uint64_t size = 0;
    int error = 0;
    const FilePtr file = OpenRegularFile(path, error, &size);
    if (!file) {
        target.messages.ShowMessage(kOpenErrorMessage);
        return;
    }
    if (size == 0)
        return;
    // The upload counts in 32 bits, as the caption, the messages and the counters do.
    if (size > kLargestFile) {
        target.messages.ShowMessage(
            "File too large to upload (more than " + std::to_string(kLargestFile) + " bytes)!");
        return;
    }
    const auto length = static_cast<uint32_t>(size);

    UploadProgress& progress = target.progress;
    progress.Open(
        "Upload file " + PathFileName(path) + " [" + std::to_string(length) + "]", length);

    const TerminalOptions& options = target.options;
    const uint32_t timeoutMs = options.txTimeout;
    // A block size from a hand-edited settings file is brought into the range the block
    // buffer and the progress steps need.
    const uint32_t progressStep = std::clamp(options.txBlockSize, kMinTxBlockSize, kMaxTxBlockSize);
    const uint32_t blockSize = target.charDelay != 0 ? 1 : progressStep;
    std::array<uint8_t, kMaxTxBlockSize> block {};

    target.timing.Reset();
    Clock::time_point mark = Clock::now();
    uint32_t markPosition = 0;
    uint32_t position = 0;
    uint32_t remaining = length;
    uint32_t result = 0;
    bool readShort = false;
    TransferPacer pacer;
    while (remaining > 0 && !IsTerminationRequested()) {
        const uint32_t wanted = std::min(blockSize, remaining);
        const auto n = static_cast<uint32_t>(std::fread(block.data(), 1, wanted, file.get()));
        // A file that shrank or cannot be read ends the upload with what was read; nothing
        // beyond it is sent.
        if (n < wanted) {
            readShort = true;
            if (n == 0)
                break;
        }
        result = target.port.Write(block.data(), n, nullptr, nullptr, timeoutMs);
        // Counted as soon as it was handed to the port, failed or not, so that a cancelled
        // upload's last block is counted too.
        target.counters.tx += n;
        // A failed block is reported in the window and not repeated; the upload goes on unless
        // the user cancels.
        if (result != 0) {
            progress.SetText("Position: " + std::to_string(position) + ". Error "
                + std::to_string(result) + " " + target.port.GetErrorText(result));
            if (progress.IsCancelAsked())
                break;
        }
        position += n;
        if (position % progressStep == 0) {
            if (progress.IsCancelAsked())
                break;
            progress.SetPosition(position);
        }
        pacer.Wait(n == 1 ? target.charDelay : target.blockDelay);
        remaining = readShort ? 0 : remaining - n;

        const Clock::time_point now = Clock::now();
        const std::chrono::duration<double> sinceMark = now - mark;
        if (sinceMark > std::chrono::seconds(1)) {
            // An error report stays in view until a block goes through.
            if (result == 0) {
                progress.SetText("Transfer Speed: "
                    + std::to_string(
                        static_cast<uint32_t>((position - markPosition) / sinceMark.count()))
                    + " b/s");
            }
            mark = now;
            markPosition = position;
        }
    }

    if (readShort)
        target.messages.ShowMessage(kReadErrorMessage);
    const MeasureDelays measureDelays = options.measureDelays;
    if (measureDelays != MeasureDelays::Off) {
        target.display.AppendLineFeed();
        target.display.Append(target.timing.Text(measureDelays).c_str(), kTimeStampColor);
    }
    target.counterDisplay.ShowCounters();
    progress.Close();
}
