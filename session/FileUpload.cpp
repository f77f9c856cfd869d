#include "session/FileUpload.h"

#include "controls/MessageBox.h"
#include "controls/TerminationSignal.h"
#include "dialogs/ProgressDialog.h"
#include "serial/ComPort.h"
#include "session/ByteCounters.h"
#include "session/DisplaySink.h"
#include "session/ElapsedTime.h"
#include "session/TransferDelay.h"
#include "settings/Paths.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "settings/TerminalOptions.h"

#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kOpenErrorMessage[] = "Error open file!";
constexpr char kReadErrorMessage[] = "Error read file!";
constexpr uint32_t kLargestFile = std::numeric_limits<uint32_t>::max();

} // namespace

std::optional<std::string> ChooseUploadFile(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open"), QString(), QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}

void UploadFile(const std::string& path, const UploadTarget& target)
{
    // Only a regular file is opened: a FIFO would wait for a writer, and a directory opens but
    // cannot be read.
    uint64_t size = 0;
    int error = 0;
    const FilePtr file = OpenRegularFile(path, error, &size);
    if (!file) {
        ShowMessage("%s", kOpenErrorMessage);
        return;
    }
    if (size == 0)
        return;
    // The upload counts in 32 bits, as the caption, the messages and the counters do.
    if (size > kLargestFile) {
        ShowMessage("File too large to upload (more than %u bytes)!", kLargestFile);
        return;
    }
    const auto length = static_cast<uint32_t>(size);

    ProgressDialog progress(0, length);
    progress.Create(QStringLiteral("Upload file %1 [%2]")
                        .arg(QFile::decodeName(PathFileName(path).c_str()))
                        .arg(length),
        target.owner);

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
            progress.SetText(QString::asprintf(
                "Position: %u. Error %u %s", position, result, target.port.GetErrorText(result)));
            if (progress.CheckCancelButton())
                break;
        }
        position += n;
        if (position % progressStep == 0) {
            if (progress.CheckCancelButton())
                break;
            progress.SetPosition(position);
        }
        WaitTransferDelay(n == 1 ? target.charDelay : target.blockDelay);
        remaining = readShort ? 0 : remaining - n;

        const Clock::time_point now = Clock::now();
        const std::chrono::duration<double> sinceMark = now - mark;
        if (sinceMark > std::chrono::seconds(1)) {
            // An error report stays in view until a block goes through.
            if (result == 0)
                progress.SetText(QString::asprintf("Transfer Speed: %u b/s",
                    static_cast<uint32_t>((position - markPosition) / sinceMark.count())));
            mark = now;
            markPosition = position;
        }
    }

    if (readShort)
        ShowMessage("%s", kReadErrorMessage);
    const MeasureDelays measureDelays = options.measureDelays;
    if (measureDelays != MeasureDelays::Off) {
        target.display.AppendLineFeed();
        target.display.Append(target.timing.Text(measureDelays).c_str(), kTimeStampColor);
    }
    target.counterDisplay.ShowCounters();
}
