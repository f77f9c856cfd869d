/*
 * Implements the loopback RFC 2217 test server. The constructor binds a listener to a free
 * loopback port and starts Serve on a thread. Serve polls a stop event together with either the
 * listener or the one accepted client, decodes Telnet, agrees to option requests, answers COM port
 * requests and counts them. The methods the test thread calls share client_ and requests_ with
 * Serve under mutex_. The destructor sets the stop event and joins the thread.
 */
#include "tests/support/FakeComPortServer.h"

#include "serial/platform/ComPortOption.h"
#include "serial/platform/TelnetCodec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    // A negative descriptor means there is no client, so the bytes are dropped.
    while (fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE in the test
        // process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero or an error other than EINTR ends the write, and the rest of the bytes are dropped.
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

FakeComPortServer::FakeComPortServer(Behaviour behaviour, uint32_t refusedRate)
    : behaviour_(behaviour)
    , refusedRate_(refusedRate)
    , listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_.Get(), 4);
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    uint32_t error = 0;
    stop_ = Event::Create(error);
    // Started last because Serve reads port_, stop_ and listener_.
    thread_.Start([this] { return Serve(); });
}

FakeComPortServer::~FakeComPortServer()
{
    // Serve leaves its loop on this event, so it must be set before the join or the join would
    // wait for good.
    stop_->Set();
    thread_.Join();
}

std::string FakeComPortServer::Path() const
{
    return "rfc2217://127.0.0.1:" + std::to_string(port_);
}

void FakeComPortServer::NotifyModemState(uint8_t state)
{
    std::vector<uint8_t> out;
    // A server's answer or notification uses the command number plus kServerOffset.
    comport::AppendRequest(
        {uint8_t(comport::kNotifyModemState + comport::kServerOffset), {state}}, out);
    SendRaw(out);
}

void FakeComPortServer::NotifyLineState(uint8_t state)
{
    std::vector<uint8_t> out;
    comport::AppendRequest(
        {uint8_t(comport::kNotifyLineState + comport::kServerOffset), {state}}, out);
    SendRaw(out);
}

void FakeComPortServer::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    WriteAll(client_, bytes);
}

size_t FakeComPortServer::RequestCount(uint8_t command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[command];
}

bool FakeComPortServer::HasClient()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return client_ >= 0;
}

uint32_t FakeComPortServer::Serve()
{
    UniqueFd client;
    telnet::Decoder decoder;
    std::vector<uint8_t> block(4096);
    for (;;) {
        // While there is no client the second entry polls the listener, so only one client is
        // served at a time.
        pollfd entries[2] = {{stop_->Fd(), POLLIN, 0},
            {client.IsValid() ? client.Get() : listener_.Get(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno != EINTR)
            return 0;
        // Stop is checked first, so it wins over pending data.
        if (entries[0].revents & POLLIN)
            break;
        if (!(entries[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        if (!client.IsValid()) {
            // A fresh decoder keeps a partial sequence from the previous client from running into
            // the new one. client_ is not set here, so HasClient stays false until the first
            // answer is sent.
            client.Reset(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            decoder = telnet::Decoder();
            continue;
        }
        const ssize_t n = ::recv(client.Get(), block.data(), block.size(), 0);
        // On close or error, client_ is cleared under the lock before the descriptor is closed, so
        // SendRaw after this point finds no client.
        if (n <= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            client_ = -1;
            client.Reset();
            continue;
        }
        // Reads and drops everything. No answer is sent, and client_ is never set, so HasClient
        // stays false.
        if (behaviour_ == Behaviour::Silent)
            continue;
        std::vector<uint8_t> data;
        std::vector<telnet::Event> events;
        decoder.Feed(block.data(), static_cast<size_t>(n), data, events);
        std::vector<uint8_t> out;
        for (const telnet::Event& event : events) {
            if (event.kind == telnet::Event::Kind::Command) {
                // Agrees to every request (the client asks only for what it wants).
                const uint8_t answer = event.verb == telnet::kWill ? telnet::kDo
                    : event.verb == telnet::kDo                    ? telnet::kWill
                                                                   : 0;
                if (answer != 0)
                    telnet::AppendCommand(answer, event.option, out);
                continue;
            }
            if (event.payload.empty())
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++requests_[event.payload[0]];
            }
            // Commands above kSetControl are counted but get no answer.
            if (event.payload[0] > comport::kSetControl)
                continue;
            std::vector<uint8_t> value(event.payload.begin() + 1, event.payload.end());
            if (event.payload[0] == comport::kSetBaudRate && value.size() == 4) {
                // Big-endian: bytes 00 01 C2 00 give 115200. A rate of 0 or the refused rate
                // leaves rate_ as it was (9600 at first), and the answer always carries rate_.
                const uint32_t asked = uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16
                    | uint32_t(value[2]) << 8 | value[3];
                if (asked != 0 && asked != refusedRate_)
                    rate_ = asked;
                value = {uint8_t(rate_ >> 24), uint8_t(rate_ >> 16), uint8_t(rate_ >> 8),
                    uint8_t(rate_)};
            }
            // Echoes the value back under the server-side command number.
            comport::AppendRequest(
                {uint8_t(event.payload[0] + comport::kServerOffset), value}, out);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // client_ is set only once a batch has been handled, which is what HasClient reports.
        client_ = client.Get();
        WriteAll(client_, out);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    client_ = -1;
    return 0;
}
