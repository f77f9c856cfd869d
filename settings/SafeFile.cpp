#include "settings/SafeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest part of the target's name kept in a temporary file's name, so that the name stays
// within the file system's limit.
constexpr std::size_t kMaxTempNameStem = 200;
constexpr std::size_t kRandomNameLength = 12;
constexpr int kCreateAttempts = 100;

UniqueFd OpenRetrying(const std::string& path, int flags, mode_t mode = 0)
{
    int fd;
    while ((fd = open(path.c_str(), flags | O_CLOEXEC, mode)) < 0 && errno == EINTR) { }
    return UniqueFd(fd);
}

int TypeError(mode_t mode)
{
    if (S_ISDIR(mode))
        return EISDIR;
    if (S_ISLNK(mode))
        return ELOOP;
    return kNotRegularFile;
}

// Closes fd unless it is a regular file; size, when given, receives its size.
UniqueFd KeepIfRegular(UniqueFd fd, int& error, uint64_t* size = nullptr)
{
    struct stat status
    { };
    if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = kNotRegularFile;
        return UniqueFd();
    }
    if (size)
        *size = static_cast<uint64_t>(status.st_size);
    return fd;
}

// The file a replacement must write: the target of a symbolic link rather than the link.
std::string ResolvedTarget(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

std::string RandomName()
{
    static constexpr char kLetters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomNameLength] {};
    std::size_t got = 0;
    while (got < sizeof(bytes)) {
        const auto n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    std::string name;
    for (const unsigned char byte : bytes)
        name += kLetters[byte % (sizeof(kLetters) - 1)];
    return name;
}

void SyncDirectory(const std::string& folder)
{
    const UniqueFd fd = OpenRetrying(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    if (fd.IsValid())
        fsync(fd.Get());
}

} // namespace

std::string FileErrorText(int error)
{
    return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

FilePtr OpenRegularFile(const std::string& path, int& error, uint64_t* size)
{
    struct stat status
    { };
    if (stat(path.c_str(), &status) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = TypeError(status.st_mode);
        return nullptr;
    }
    // Non-blocking: should a FIFO take the file's place after the check, the open still
    // returns at once.
    UniqueFd fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.IsValid()) {
        error = errno;
        return nullptr;
    }
    fd = KeepIfRegular(std::move(fd), error, size);
    if (!fd.IsValid())
        return nullptr;
    FilePtr file(fdopen(fd.Get(), "rb"));
    if (!file) {
        error = errno;
        return nullptr;
    }
    fd.Release(); // the stream owns it now
    return file;
}

namespace {

// Opens path for writing with flags added, refusing what is no regular file.
UniqueFd OpenRegularFileForWriting(
    const std::string& path, int flags, int& error, uint64_t* size = nullptr)
{
    struct stat status
    { };
    if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = TypeError(status.st_mode);
        return UniqueFd();
    }
    UniqueFd fd
        = OpenRetrying(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | flags, 0666);
    if (!fd.IsValid()) {
        error = errno;
        return fd;
    }
    return KeepIfRegular(std::move(fd), error, size);
}

} // namespace

UniqueFd CreateRegularFile(const std::string& path, int& error)
{
    return OpenRegularFileForWriting(path, O_TRUNC, error);
}

UniqueFd OpenRegularFileToAppend(const std::string& path, int& error, uint64_t* size)
{
    return OpenRegularFileForWriting(path, O_APPEND, error, size);
}

FileReplacement::FileReplacement(const std::string& path)
    : target_(ResolvedTarget(path))
{
    struct stat old
    { };
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        Fail(TypeError(old.st_mode));
        return;
    }
    const auto slash = target_.rfind('/');
    const std::string folder = target_.substr(0, slash + 1); // empty without a "/"
    const std::string stem = "." + target_.substr(slash + 1, kMaxTempNameStem) + ".";
    for (int attempt = 0; attempt < kCreateAttempts && !fd_.IsValid(); ++attempt) {
        temp_ = folder + stem + RandomName();
        // O_EXCL: an existing name, a planted symbolic link included, is never opened.
        fd_ = OpenRetrying(temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (!fd_.IsValid() && errno != EEXIST)
            break;
    }
    if (!fd_.IsValid()) {
        Fail(errno);
        temp_.clear();
        return;
    }
    if (exists)
        fchmod(fd_.Get(), old.st_mode & 07777);
}

FileReplacement::~FileReplacement()
{
    fd_.Reset();
    if (!temp_.empty())
        unlink(temp_.c_str());
}

void FileReplacement::Fail(int error)
{
    if (error_ == 0)
        error_ = error;
}

bool FileReplacement::Write(std::string_view data)
{
    while (error_ == 0 && fd_.IsValid() && !data.empty()) {
        const auto n = write(fd_.Get(), data.data(), data.size());
        if (n < 0 && errno != EINTR)
            Fail(errno);
        else if (n > 0)
            data.remove_prefix(static_cast<std::size_t>(n));
    }
    return error_ == 0 && fd_.IsValid();
}

bool FileReplacement::Commit()
{
    if (!fd_.IsValid())
        return false;
    if (error_ == 0 && fsync(fd_.Get()) != 0)
        Fail(errno);
    // Closed here rather than by the owner, as its failure makes the new content unsaved.
    // close() is not retried on EINTR: Linux releases the descriptor even then.
    if (close(fd_.Release()) != 0)
        Fail(errno);
    if (error_ == 0 && rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    if (error_ != 0)
        return false;
    temp_.clear();
    SyncDirectory(target_.substr(0, target_.rfind('/') + 1));
    return true;
}
