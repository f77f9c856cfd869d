/*
 * Writes the raw capture with unbuffered write(2) calls and builds its stop message. WriteLogFile
 * builds the whole log in memory and hands it to a FileReplacement, which replaces path only on
 * Commit.
 */
#include "session/Capture.h"

#include "settings/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLogLineBytes = 8000;

} // namespace

bool CaptureFile::Open(const std::string& path, bool append)
{
    // Closes any earlier capture first; with append, the open reports the file's existing length
    // into size_.
    Close();
    path_ = path;
    size_ = 0;
    error_ = 0;
    fd_ = append ? OpenRegularFileToAppend(path, error_, &size_) : CreateRegularFile(path, error_);
    return IsOpen();
}

void CaptureFile::Close()
{
    fd_.Reset();
}

bool CaptureFile::Write(const char* data, std::size_t size)
{
    while (IsOpen() && size > 0) {
        const auto n = write(fd_.Get(), data, size);
        // Partial writes loop on the rest; an interrupted write is retried. A return of zero sets
        // no errno, so it counts as EIO.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            Close();
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        size_ += static_cast<uint64_t>(n);
    }
    return true;
}

std::string WriteStoppedText(const std::string& what, const CaptureFile& file)
{
    return what + " stopped: error write " + file.Path() + " (" + FileErrorText(file.Error())
        + "); the file holds " + std::to_string(file.Size()) + " bytes\n";
}

std::string CaptureStoppedText(const CaptureFile& capture)
{
    return WriteStoppedText("Store Rx Data", capture);
}

LogFileResult WriteLogFile(const std::string& path, const std::vector<std::string>& lines)
{
    FileReplacement file(path);
    if (!file.IsOpen())
        return LogFileResult::NotCreated;
    std::string text;
    for (const auto& line : lines) {
        // A 9000-byte line gives 8000 bytes and a line feed.
        text.append(line, 0, std::min(line.size(), kMaxLogLineBytes));
        text += '\n';
    }
    // Commit runs only after a successful Write.
    return file.Write(text) && file.Commit() ? LogFileResult::Written : LogFileResult::NotWritten;
}
