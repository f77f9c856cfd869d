#include "terminal/Capture.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxLogLineBytes = 8000;

} // namespace

bool CaptureFile::Open(const std::string& path)
{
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

bool WriteLogFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    for (const auto& line : lines) {
        std::fwrite(line.data(), 1, std::min(line.size(), kMaxLogLineBytes), file.get());
        std::fputc('\n', file.get());
    }
    return true;
}
