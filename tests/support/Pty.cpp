/*
 * Opens a pseudo-terminal master, unlocks its slave and keeps the slave's path for the port to
 * open. Send and Receive move bytes through the master and retry on EINTR. The two counters read
 * this process's /proc folders so tests can check that descriptors and threads are not leaked.
 */
#include "tests/support/Pty.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

size_t CountEntries(const char* directory)
{
    size_t count = 0;
    if (DIR* dir = ::opendir(directory)) {
        while (const dirent* entry = ::readdir(dir)) {
            // Skips "." and ".."; for /proc/self/fd the count still includes the descriptor
            // opendir itself holds.
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

} // namespace

Pty::Pty()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    // On any failure the master is closed and master_ stays -1, so IsValid reports false.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    master_ = fd;
    slavePath_ = name;
}

Pty::~Pty()
{
    CloseMaster();
}

void Pty::CloseMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

bool Pty::Send(const void* data, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::write(master_, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure so the loop cannot spin forever.
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> Pty::Receive(size_t count, std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> data;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (data.size() < count) {
        // The remaining time is recomputed on each pass, so the whole call stays within timeout
        // however many blocks come.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry {master_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        uint8_t block[4096];
        // Each read takes up to 4096 bytes regardless of count, so the result may hold more than
        // count bytes.
        const ssize_t n = ::read(master_, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error, such as EIO after the slave side closes, returns what came so
        // far.
        if (n <= 0)
            break;
        data.insert(data.end(), block, block + n);
    }
    return data;
}

size_t OpenFdCount()
{
    return CountEntries("/proc/self/fd");
}

size_t ThreadCount()
{
    return CountEntries("/proc/self/task");
}
