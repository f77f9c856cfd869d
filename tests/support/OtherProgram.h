#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// A child process that holds a device the way another program would: it opens it (and flocks
// it when asked), or just exists so that a lock file can name it. Killed when the object goes.
class OtherProgram
{
public:
    enum class Hold {
        Nothing,
        OpenFile,
        Flock,
    };

    OtherProgram(const std::string& path, Hold hold)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and _exit. The child keeps none of the
            // test's descriptors: it is an unrelated program, not the holder of the master side
            // of the test's pseudo-terminals.
            ::close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
            ::close_range(static_cast<unsigned>(ready[1]) + 1, ~0u, 0);
            ::prctl(PR_SET_NAME, "otherprog", 0, 0, 0);
            int fd = -1;
            if (hold != Hold::Nothing)
                fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (hold == Hold::Flock && fd >= 0)
                ::flock(fd, LOCK_EX);
            const char byte = fd >= 0 || hold == Hold::Nothing ? '1' : '0';
            (void)::write(ready[1], &byte, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) { }
        ::close(ready[0]);
        ready_ = byte == '1';
    }
    ~OtherProgram() { Stop(); }

    // Ends the process and waits for it; its pid then names nobody.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        stopped_ = pid_;
        pid_ = 0;
    }

    bool IsReady() const { return pid_ > 0 && ready_; }
    int Pid() const { return pid_ > 0 ? pid_ : stopped_; }

private:
    int pid_ = -1;
    int stopped_ = 0;
    bool ready_ = false;
};
