/*
 * Keeps the raw capture stream in a stdio file that Write appends to unbuffered by any conversion,
 * and writes the data view's log in one go through FileReplacement.
 */
#include "terminal/Capture.h"

#include "settings/SafeFile.h"

#include <algorithm>

namespace {

// Longer lines are cut to this many bytes in the log file.
constexpr std::size_t kMaxLogLineBytes = 8000;

} // namespace

bool CaptureFile::Open(const std::string& path)
{
    // Closing first ends any earlier capture before "wb" empties the new file.
    Close();
    file_.reset(std::fopen(path.c_str(), "wb"));
    return file_ != nullptr;
}

void CaptureFile::Close()
{
    file_.reset();
}

void CaptureFile::Write(const char* data, std::size_t size)
{
    if (file_)
        std::fwrite(data, 1, size, file_.get());
}

LogFileResult WriteLogFile(const std::string& path, const std::vector<std::string>& lines)
{
    FileReplacement file(path);
    if (!file.IsOpen())
        return LogFileResult::NotCreated;
    std::string text;
    for (const auto& line : lines) {
        text.append(line, 0, std::min(line.size(), kMaxLogLineBytes));
        text += '\n';
    }
    // Commit runs only after Write succeeded, so a failed write gives NotWritten.
    return file.Write(text) && file.Commit() ? LogFileResult::Written : LogFileResult::NotWritten;
}
