/*
 * Finds which other process holds a serial device and turns the result into a status text. It
 * looks at a lock file first and, failing that, scans every process's open descriptors under the
 * proc root. FindPortHolder returns the lock-file holder when there is one. OpenFileHolder returns
 * the first process, other than this one, with a descriptor that resolves to the given character
 * device number.
 */
#include "serial/PortHolder.h"

#include "serial/PortLockFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string PortHolder::Text() const
{
    // A pid of zero marks a lock file that names no usable process; the text then names the file
    // and what was wrong with it.
    if (pid == 0)
        return "locked by " + lockFile + " (" + lockFileProblem + ")";
    const std::string id = std::to_string(pid);
    return "in use by " + (program.empty() ? "process " + id : program + " (" + id + ")");
}

PortHolder ProcessHolder(int pid, const SystemRoots& roots)
{
    std::ifstream in(roots.proc + "/" + std::to_string(pid) + "/comm");
    std::string name;
    // getline drops the trailing newline of comm; an unreadable file leaves the name empty, which
    // Text turns into "process N".
    std::getline(in, name);
    return {pid, name, {}, {}};
}

std::optional<PortHolder> OpenFileHolder(uint64_t deviceNumber, const SystemRoots& roots)
{
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator process(roots.proc, ec); !ec && process != fs::directory_iterator();
         process.increment(ec)) {
        const std::string pid = process->path().filename().string();
        // Entries that are not all digits are not processes, and this process is skipped so a port
        // it has open is not reported as held by another.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError);
             !fdError && fd != fs::directory_iterator(); fd.increment(fdError)) {
            // Only descriptors of device nodes are looked at closer: sockets, pipes and files
            // on slow file systems are never stat-ed.
            char target[256];
            // readlink does not terminate the buffer, so the string is built from the returned
            // length; a target of 255 bytes or more is cut short.
            const ssize_t n = ::readlink(fd->path().c_str(), target, sizeof target - 1);
            if (n <= 0 || std::string(target, static_cast<size_t>(n)).rfind("/dev/", 0) != 0)
                continue;
            struct stat st
            { };
            // stat follows the descriptor link to the opened node; st_rdev is compared only for
            // character devices.
            if (::stat(fd->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode)
                && st.st_rdev == deviceNumber)
                return ProcessHolder(std::atoi(pid.c_str()), roots);
        }
    }
    return std::nullopt;
}

std::optional<PortHolder> FindPortHolder(
    const std::string& devicePath, uint64_t deviceNumber, const SystemRoots& roots)
{
    if (std::optional<PortHolder> holder = LockFileHolder(devicePath, roots))
        return holder;
    return OpenFileHolder(deviceNumber, roots);
}
