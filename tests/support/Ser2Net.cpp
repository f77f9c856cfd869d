#include "tests/support/Ser2Net.h"

#include "tests/support/WaitLimit.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

uint16_t FreeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool IsListening(uint16_t port)
{
    // The kernel's socket table, not a connection: ser2net opens its device for every client,
    // and a probing client would keep the device busy for the test's own first open.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && state == "0A")
            return true;
    }
    return false;
}

Ser2Net::Ser2Net(const std::string& devicePath)
    : rfc2217Port_(FreeTcpPort())
{
    // A port given back may be handed out again at once.
    do
        rawPort_ = FreeTcpPort();
    while (rawPort_ == rfc2217Port_);
    // "local": a pty has no carrier to watch. ser2net's defaults (small buffers, and a wait of
    // two characters' time at 9600 baud before it passes data on) hold a stream to a few MB/s;
    // the options are those of a server set up for fast lines.
    const std::string connector = "serialdev," + devicePath
        + ",9600n81,local\n  options:\n    chardelay: false\n    dev-to-net-bufsize: 65536\n"
          "    net-to-dev-bufsize: 65536";
    WriteFileBytes(dir_.File("ser2net.yaml"),
        "connection: &rfc2217\n"
        "  accepter: telnet(rfc2217),tcp,127.0.0.1,"
            + std::to_string(rfc2217Port_) + "\n  connector: " + connector
            + "\n"
              "connection: &raw\n"
              "  accepter: tcp,127.0.0.1,"
            + std::to_string(rawPort_) + "\n  connector: " + connector + "\n");
    Start();
}

Ser2Net::~Ser2Net()
{
    Stop();
}

bool Ser2Net::Start()
{
    Stop();
    const std::string config = dir_.File("ser2net.yaml");
    const std::string pidFile = dir_.File("ser2net.pid");
    const char* argv[]
        = {"ser2net", "-n", "-d", "-c", config.c_str(), "-P", pidFile.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its chatter (no mDNS here, ...) would only clutter the test's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(
        &pid, "ser2net", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    pid_ = pid;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!(IsListening(rfc2217Port_) && IsListening(rawPort_))) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > end) {
            pid_ = -1;
            Stop();
            return false;
        }
        // Polling a process that is starting: there is no event to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Ser2Net::Stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    pid_ = -1;
}

std::string Ser2Net::Rfc2217Path() const
{
    return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_);
}

std::string Ser2Net::RawTcpPath() const
{
    return "tcp://127.0.0.1:" + std::to_string(rawPort_);
}
