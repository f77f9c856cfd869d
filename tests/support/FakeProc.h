#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

// A fake process folder for the holder search: one folder per process with its command name,
// its descriptors as symbolic links to what they have open, and, for a pseudo-terminal master,
// its fdinfo with the "tty-index" line. Removed with everything in it when the object goes.
class FakeProc
{
public:
    struct Fd
    {
        std::string target; // "/dev/pts/3", "socket:[1234]", ...
        int ptyIndex = -1; // for a master ("/dev/ptmx"): the index of its pseudo-terminal
    };

    const std::string& Path() const { return dir_.Path(); }

    // Adds process pid with descriptors 0, 1, ... open on fds in that order.
    void AddProcess(int pid, const std::string& name, const std::vector<Fd>& fds)
    {
        namespace fs = std::filesystem;
        const fs::path process = fs::path(dir_.Path()) / std::to_string(pid);
        fs::create_directories(process / "fd");
        fs::create_directories(process / "fdinfo");
        WriteFileBytes((process / "comm").string(), name + "\n");
        for (size_t fd = 0; fd < fds.size(); ++fd) {
            const std::string number = std::to_string(fd);
            fs::create_symlink(fds[fd].target, process / "fd" / number);
            if (fds[fd].ptyIndex >= 0)
                WriteFileBytes((process / "fdinfo" / number).string(),
                    "pos:\t0\nflags:\t02\nmnt_id:\t24\ntty-index:\t"
                        + std::to_string(fds[fd].ptyIndex) + "\n");
        }
    }

private:
    TempDir dir_;
};
