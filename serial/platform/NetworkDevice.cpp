#include "serial/platform/NetworkDevice.h"

#include "serial/platform/ComPortOption.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/Event.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/TcpConnect.h"
#include "serial/platform/TelnetCodec.h"
#include "serial/platform/TelnetOptions.h"
#include "serial/platform/Thread.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

// Block size of the driver's reads from the socket.
constexpr size_t kReadBlockBytes = 64 * 1024;
// How long a setting waits for the server's confirmation before it counts as refused.
constexpr std::chrono::seconds kReplyTime {3};
// How long the open of a raw TCP port watches for the server closing at once (a server whose
// port is taken says so and closes); a raw stream has no answer to wait for.
constexpr std::chrono::milliseconds kRawRefusalTime {300};

using Protocol = NetworkAddress::Protocol;

// The network paths this process holds a connection to. A probe leaves them alone: a server
// with room for one client would turn it away, or, set to, drop the open port for it.
class HeldPaths
{
public:
    void Add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.insert(path);
    }
    void Remove(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.erase(paths_.find(path));
    }
    bool Holds(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_.count(path) != 0;
    }

private:
    std::mutex mutex_;
    std::multiset<std::string> paths_;
};

HeldPaths& TheHeldPaths()
{
    static HeldPaths paths;
    return paths;
}

class NetworkDevice final : public CommDevice
{
public:
    NetworkDevice(
        const std::string& path, UniqueFd socket, Protocol protocol, std::unique_ptr<Event> wake)
        : path_(path)
        , socket_(std::move(socket))
        , protocol_(protocol)
        , wake_(std::move(wake))
    {
        TheHeldPaths().Add(path_);
    }

    ~NetworkDevice() override
    {
        stopping_.store(true);
        wake_->Set();
        driver_.Join();
        TheHeldPaths().Remove(path_);
    }

    uint32_t Start()
    {
        return driver_.Start([this] { return DriverLoop(); });
    }

    // Waits until the server has shown that the port is its client's: over RFC 2217 it agreed to
    // the COM port option and told the rate; over raw TCP it did not close within a moment.
    uint32_t Handshake(const Deadline& deadline)
    {
        if (protocol_ == Protocol::RawTcp) {
            std::unique_lock<std::mutex> lock(replyMutex_);
            replied_.wait_for(lock, kRawRefusalTime, [&] { return closed_; });
            return closed_ ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
        }
        std::vector<uint8_t> out;
        {
            std::lock_guard<std::mutex> lock(replyMutex_);
            options_.Open(out);
        }
        uint32_t result = Send(out, deadline);
        if (result != ERROR_SUCCESS)
            return result == ERROR_DEVICE_NOT_CONNECTED ? ERROR_ACCESS_DENIED : result;
        {
            std::unique_lock<std::mutex> lock(replyMutex_);
            replied_.wait_until(lock, deadline.When(), [&] {
                return closed_ || options_.IsLocalOn(telnet::kOptionComPort)
                    || options_.IsLocalRefused(telnet::kOptionComPort);
            });
            if (closed_)
                return ERROR_ACCESS_DENIED;
            if (options_.IsLocalRefused(telnet::kOptionComPort))
                return ERROR_GEN_FAILURE; // a Telnet server without serial ports
            if (!options_.IsLocalOn(telnet::kOptionComPort))
                return ERROR_TIMEOUT;
        }
        // The masks make the server report line and error changes; asking for the rate (value
        // 0) shows that the server serves the port: one whose port is taken closes instead.
        out.clear();
        comport::AppendRequest({comport::kSetLineStateMask, {comport::kLineStateMask}}, out);
        comport::AppendRequest({comport::kSetModemStateMask, {comport::kModemStateMask}}, out);
        const comport::Request rate {comport::kSetBaudRate, {0, 0, 0, 0}, true};
        std::optional<std::vector<uint8_t>> reply;
        result = Exchange(out, rate, deadline, reply);
        if (result == ERROR_DEVICE_NOT_CONNECTED)
            return ERROR_ACCESS_DENIED; // closed at once
        if (result != ERROR_SUCCESS)
            return result;
        if (!reply)
            return ERROR_TIMEOUT;
        return ERROR_SUCCESS;
    }

protected:
    uint32_t ReadSettings(DCB& dcb) override
    {
        std::lock_guard<std::mutex> lock(replyMutex_);
        if (confirmedRate_)
            dcb.BaudRate = *confirmedRate_;
        return ERROR_SUCCESS;
    }

    uint32_t ApplySettings(const DCB& dcb) override
    {
        if (protocol_ == Protocol::RawTcp)
            return ERROR_SUCCESS;
        // One request at a time: a server answers each with the value in effect when it
        // answers, so that requests sent together could be answered with a later one's value.
        // What the server has confirmed already is not asked again: a port sets its settings
        // many times over, one field changed each time, and each question costs a round trip.
        std::lock_guard<std::mutex> lock(settingsMutex_);
        const std::vector<comport::Request> requests = comport::SettingsRequests(dcb);
        applied_.resize(requests.size());
        for (size_t i = 0; i < requests.size(); ++i) {
            const comport::Request& request = requests[i];
            if (applied_[i] == request.value)
                continue;
            const Deadline deadline(
                std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTime).count());
            std::optional<std::vector<uint8_t>> reply;
            const uint32_t result = Exchange({}, request, deadline, reply);
            if (result != ERROR_SUCCESS)
                return result;
            if (request.awaitsReply && reply != request.value)
                return ERROR_INVALID_PARAMETER;
            applied_[i] = request.value;
        }
        return ERROR_SUCCESS;
    }

    uint32_t TransmitBytes(const uint8_t* data, uint32_t length, const Deadline& deadline) override
    {
        if (protocol_ == Protocol::RawTcp)
            return Send(std::vector<uint8_t>(data, data + length), deadline);
        std::vector<uint8_t> escaped;
        escaped.reserve(length + length / 64 + 16);
        telnet::AppendEscaped(data, length, escaped);
        return Send(escaped, deadline);
    }

    uint32_t ReadModemStatus(uint32_t& status) override
    {
        std::lock_guard<std::mutex> lock(replyMutex_);
        status = comport::ModemStatus(modemState_);
        return ERROR_SUCCESS;
    }

    uint32_t SetBreakState(bool on) override
    {
        if (protocol_ == Protocol::RawTcp)
            return ERROR_INVALID_PARAMETER;
        return SendRequest(
            {comport::kSetControl, {on ? comport::kBreakOn : comport::kBreakOff}, false});
    }

    uint32_t FlushDevice(uint32_t flags) override
    {
        if (protocol_ == Protocol::RawTcp)
            return ERROR_SUCCESS;
        // 1: the server's buffer of data from the device, 2: of data to it.
        const uint8_t which = ((flags & PURGE_RXCLEAR) ? 1 : 0) | ((flags & PURGE_TXCLEAR) ? 2 : 0);
        if (which == 0)
            return ERROR_SUCCESS;
        return SendRequest({comport::kPurgeData, {which}, false});
    }

    void StateChanged() override { wake_->Set(); }

    bool HasHungUp() override
    {
        pollfd entry {socket_.Get(), POLLRDHUP, 0};
        int ready;
        while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) { }
        return ready > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

private:
    uint32_t SendRequest(const comport::Request& request)
    {
        std::vector<uint8_t> out;
        comport::AppendRequest(request, out);
        return Send(out, Deadline(std::chrono::milliseconds(kReplyTime).count()));
    }

    // Sends prefix and the request and, when the request awaits a reply, waits until the
    // deadline for it: reply stays empty when none came.
    uint32_t Exchange(std::vector<uint8_t> prefix, const comport::Request& request,
        const Deadline& deadline, std::optional<std::vector<uint8_t>>& reply)
    {
        comport::AppendRequest(request, prefix);
        {
            std::lock_guard<std::mutex> lock(replyMutex_);
            replies_[request.command].reset();
        }
        const uint32_t result = Send(prefix, deadline);
        if (result != ERROR_SUCCESS || !request.awaitsReply)
            return result;
        std::unique_lock<std::mutex> lock(replyMutex_);
        replied_.wait_until(
            lock, deadline.When(), [&] { return closed_ || replies_[request.command]; });
        if (closed_)
            return ERROR_DEVICE_NOT_CONNECTED;
        reply = replies_[request.command];
        return ERROR_SUCCESS;
    }

    // Queues bytes for the socket and waits until the deadline for all of them to go. The
    // driver's answers to the server go through the same queue, so that nothing is ever sent
    // between the two bytes of a doubled 0xFF. A queue that does not drain before the deadline
    // takes nothing new (ERROR_TIMEOUT).
    uint32_t Send(const std::vector<uint8_t>& bytes, const Deadline& deadline)
    {
        std::unique_lock<std::mutex> lock(sendMutex_);
        for (bool queued = false;;) {
            uint32_t result = FlushLocked();
            if (result != ERROR_SUCCESS)
                return result;
            if (!queued && outbox_.empty()) {
                outbox_ = bytes;
                queued = true;
                continue;
            }
            if (queued && outbox_.empty())
                return ERROR_SUCCESS;
            lock.unlock();
            pollfd entry {socket_.Get(), POLLOUT, 0};
            int ready;
            while ((ready = ::poll(&entry, 1, deadline.RemainingMs())) < 0 && errno == EINTR) { }
            lock.lock();
            if (ready == 0)
                return ERROR_TIMEOUT;
        }
    }

    // Writes what the socket takes now; an empty outbox_ afterwards means all went.
    uint32_t FlushLocked()
    {
        while (sent_ < outbox_.size()) {
            const ssize_t n = ::send(
                socket_.Get(), outbox_.data() + sent_, outbox_.size() - sent_, MSG_NOSIGNAL);
            if (n > 0) {
                sent_ += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return ERROR_SUCCESS;
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        outbox_.clear();
        sent_ = 0;
        return ERROR_SUCCESS;
    }

    // Queues an answer of the driver's own without waiting: the driver flushes it when the
    // socket takes it. Driver thread only.
    void Answer(const std::vector<uint8_t>& bytes)
    {
        if (bytes.empty())
            return;
        std::lock_guard<std::mutex> lock(sendMutex_);
        outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
        FlushLocked();
    }

    bool HasUnsent()
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        return !outbox_.empty();
    }

    uint32_t DriverLoop()
    {
        std::vector<uint8_t> block(kReadBlockBytes);
        while (!stopping_.load()) {
            // A full queue stops the reading, not the watch for the connection's end.
            const bool watching = !IsMarkedGone();
            const bool reading = watching && !IsQueueFull();
            const short wanted
                = static_cast<short>((reading ? POLLIN : 0) | (HasUnsent() ? POLLOUT : 0));
            pollfd entries[2] = {{wake_->Fd(), POLLIN, 0}, {socket_.Get(), wanted, 0}};
            int ready;
            while ((ready = ::poll(entries, watching ? 2 : 1, -1)) < 0 && errno == EINTR) { }
            if (ready < 0)
                return ErrorFromErrno(errno);
            if (entries[0].revents & POLLIN)
                wake_->Reset();
            if (!watching)
                continue;
            const bool hungUp = entries[1].revents & (POLLHUP | POLLERR);
            if (entries[1].revents & POLLOUT) {
                std::lock_guard<std::mutex> lock(sendMutex_);
                FlushLocked();
            }
            if (reading && (entries[1].revents & (POLLIN | POLLHUP | POLLERR)))
                ReadAvailable(block);
            else if (hungUp)
                Lose();
        }
        return ERROR_SUCCESS;
    }

    void ReadAvailable(std::vector<uint8_t>& block)
    {
        while (!IsQueueFull()) {
            const ssize_t n = ::recv(socket_.Get(), block.data(), block.size(), 0);
            if (n > 0) {
                Take(block.data(), static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // End of stream or a reset: the server closed the connection or went away.
            if (n == 0 || errno != EAGAIN)
                Lose();
            break;
        }
    }

    void Take(const uint8_t* bytes, size_t length)
    {
        if (protocol_ == Protocol::RawTcp) {
            Deliver(bytes, length);
            return;
        }
        data_.clear();
        events_.clear();
        decoder_.Feed(bytes, length, data_, events_);
        // Data and the server's messages in the order they came.
        size_t delivered = 0;
        for (const telnet::Event& event : events_) {
            if (event.dataOffset > delivered)
                Deliver(data_.data() + delivered, event.dataOffset - delivered);
            delivered = event.dataOffset;
            Handle(event);
        }
        if (data_.size() > delivered)
            Deliver(data_.data() + delivered, data_.size() - delivered);
    }

    void Handle(const telnet::Event& event)
    {
        std::vector<uint8_t> answer;
        uint32_t events = 0;
        uint32_t errors = 0;
        {
            std::lock_guard<std::mutex> lock(replyMutex_);
            if (event.kind == telnet::Event::Kind::Command)
                options_.Receive(event.verb, event.option, answer);
            else if (event.option == telnet::kOptionComPort && event.payload.size() >= 2)
                TakeComPortMessage(event.payload, events, errors);
        }
        replied_.notify_all();
        Answer(answer);
        if (events != 0 || errors != 0)
            Raise(events, errors);
    }

    void TakeComPortMessage(const std::vector<uint8_t>& payload, uint32_t& events, uint32_t& errors)
    {
        if (payload[0] <= comport::kServerOffset)
            return;
        const uint8_t command = payload[0] - comport::kServerOffset;
        const std::vector<uint8_t> value(payload.begin() + 1, payload.end());
        if (command == comport::kNotifyModemState) {
            events = comport::ModemEvents(modemState_, value[0]);
            modemState_ = value[0];
        } else if (command == comport::kNotifyLineState) {
            const comport::LineReport report = comport::LineStateReport(value[0]);
            events = report.events;
            errors = report.errors;
        } else if (command == comport::kSetControl && value[0] > comport::kFlowHardware) {
            // Only the flow-control answer is awaited; a late answer to a DTR, RTS or break
            // request must not pass for it.
        } else if (command < comport::kCommandCount) {
            replies_[command] = value;
            if (command == comport::kSetBaudRate && value.size() == 4)
                confirmedRate_ = uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16
                    | uint32_t(value[2]) << 8 | value[3];
        }
    }

    void Lose()
    {
        {
            std::lock_guard<std::mutex> lock(replyMutex_);
            closed_ = true;
        }
        replied_.notify_all();
        MarkGone();
    }

    const std::string path_;
    UniqueFd socket_;
    const Protocol protocol_;
    std::unique_ptr<Event> wake_;
    Thread driver_;
    std::atomic<bool> stopping_ {false};

    // The values of comport::SettingsRequests that the server took, by their place in the list.
    std::mutex settingsMutex_;
    std::vector<std::optional<std::vector<uint8_t>>> applied_;

    std::mutex sendMutex_;
    std::vector<uint8_t> outbox_; // bytes not yet taken by the socket, from sent_ on
    size_t sent_ = 0;

    // What the server said, under replyMutex_; replied_ tells of every change.
    std::mutex replyMutex_;
    std::condition_variable replied_;
    TelnetOptions options_;
    std::array<std::optional<std::vector<uint8_t>>, comport::kCommandCount> replies_;
    std::optional<uint32_t> confirmedRate_;
    uint8_t modemState_ = 0;
    bool closed_ = false;

    // Driver thread only.
    telnet::Decoder decoder_;
    std::vector<uint8_t> data_;
    std::vector<telnet::Event> events_;
};

} // namespace

std::unique_ptr<CommDevice> OpenNetworkDevice(const std::string& path, uint32_t& error)
{
    const std::optional<NetworkAddress> address = ParseNetworkAddress(path);
    if (!address) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    const Deadline deadline(
        std::chrono::duration_cast<std::chrono::milliseconds>(kNetworkConnectTime).count());
    UniqueFd socket;
    error = ConnectTcp(*address, deadline, socket);
    if (error != ERROR_SUCCESS)
        return nullptr;
    std::unique_ptr<Event> wake = Event::Create(error);
    if (!wake)
        return nullptr;
    auto device = std::make_unique<NetworkDevice>(
        path, std::move(socket), address->protocol, std::move(wake));
    error = device->Start();
    if (error == ERROR_SUCCESS)
        error = device->Handshake(deadline);
    if (error != ERROR_SUCCESS)
        return nullptr;
    return device;
}

uint32_t ProbeNetworkDevice(const std::string& path)
{
    if (TheHeldPaths().Holds(path))
        return ERROR_ACCESS_DENIED;
    uint32_t error = ERROR_SUCCESS;
    OpenNetworkDevice(path, error);
    return error;
}
