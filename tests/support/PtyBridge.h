#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

// Two pseudo-terminals joined by socat, linked at the two paths: what a user sets up to try a
// program on its own far end. The links appear a moment after the start; the bridge ends with
// the object.
class PtyBridge
{
public:
    // options go before each link ("raw,echo=0,").
    PtyBridge(const std::string& first, const std::string& second, const std::string& options = "")
    {
        std::string a = "pty," + options + "link=" + first;
        std::string b = "pty," + options + "link=" + second;
        char program[] = "socat";
        char* argv[] = {program, a.data(), b.data(), nullptr};
        if (::posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0)
            pid_ = 0;
    }
    ~PtyBridge()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PtyBridge(const PtyBridge&) = delete;
    PtyBridge& operator=(const PtyBridge&) = delete;

    // False when socat could not be started (scripts/setup.sh installs it).
    bool IsRunning() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};
