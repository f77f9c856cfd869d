#pragma once

#include "settings/UniqueFd.h"
#include "tests/support/WaitLimit.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A far end script (tests/support/far_end.py, modem.py) as a child process, started with fork
// and exec; command is the program and its arguments.
// QProcess starts its child in this process's memory until the exec (a vfork-like clone), and
// under ThreadSanitizer the checker's bookkeeping runs in that child too and is changed under
// this process, which then reports races that are none.
class FarEndProcess
{
public:
    explicit FarEndProcess(const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        input_.Reset(input[1]);
        output_.Reset(output[0]);
    }
    ~FarEndProcess() { Finish(); }

    // The next line it printed (the first: the device to open), without the line feed; empty
    // when none came within the wait limit.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (Read(&c) && c != '\n')
            line += c;
        return c == '\n' ? line : std::string();
    }

    // Closes its standard input, which ends it; true when it ended within the wait limit.
    bool Finish()
    {
        if (pid_ <= 0)
            return false;
        input_.Reset();
        // Its output ends when it does.
        char c = 0;
        bool ended = false;
        while (!ended && Poll())
            ended = ::read(output_.Get(), &c, 1) <= 0;
        if (!ended)
            ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return ended;
    }

private:
    // Waits until its output is readable or has ended; false after the wait limit.
    bool Poll()
    {
        pollfd entry {output_.Get(), POLLIN, 0};
        return ::poll(&entry, 1, kWaitLimitMs) == 1;
    }

    // One byte of its output; false at its end or after the wait limit.
    bool Read(char* c) { return Poll() && ::read(output_.Get(), c, 1) == 1; }

    pid_t pid_ = 0;
    UniqueFd input_;
    UniqueFd output_;
};
