#include "serial/platform/TtyDevice.h"

#include "serial/platform/DeviceCheck.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/Event.h"
#include "serial/platform/PortHolder.h"
#include "serial/platform/PortLockFile.h"
#include "serial/platform/Thread.h"
#include "serial/platform/TtySettings.h"
#include "settings/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How often the driver looks at the modem lines while the event mask asks for their changes.
// Only devices that have modem lines are looked at; the kernel offers no wait for them that
// another thread could cancel.
constexpr int kLineCheckMs = 20;
// How often the driver looks whether the transmit buffer has drained while EV_TXEMPTY is due.
constexpr int kDrainCheckMs = 2;
// Block size of the driver's reads from the device.
constexpr size_t kReadBlockBytes = 64 * 1024;

constexpr uint32_t kLineEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;

template <typename... Args> int IoctlRetry(int fd, unsigned long request, Args... args)
{
    int result;
    while ((result = ::ioctl(fd, request, args...)) < 0 && errno == EINTR) { }
    return result;
}

// A device without modem lines or break (a pseudo-terminal) refuses the request this way.
bool IsUnsupported(int err)
{
    return err == ENOTTY || err == EINVAL || err == EOPNOTSUPP;
}

// Opens the path when it names a terminal device that nobody else holds, and tells what it is.
// Nothing else is ever opened: opening some devices has effects of its own (a watchdog arms
// itself).
uint32_t OpenLocked(
    const std::string& path, HolderSearch& holders, UniqueFd& fd, DeviceCheck& check)
{
    check = CheckDevice(path, holders.Roots());
    if (!IsOpenable(check.kind))
        return ERROR_FILE_NOT_FOUND;
    int raw;
    while ((raw = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0
        && errno == EINTR) { }
    if (raw < 0)
        return ErrorFromErrno(errno);
    fd.Reset(raw);
    // The path may have been pointed at another node between the check and the open.
    struct stat st
    { };
    if (::fstat(fd.Get(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != check.number)
        return ERROR_FILE_NOT_FOUND;
    // The lock is what another program (or another port object here) holding the device sees;
    // a held lock means the port is in use.
    int locked;
    while ((locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) { }
    if (locked < 0)
        return errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    // Programs that lock with a UUCP lock file, or not at all, are found by their lock file or
    // their open descriptor.
    if (holders.Find(path, check.number))
        return ERROR_ACCESS_DENIED;
    // Exclusive mode keeps everyone but root out. With no holder left, it was left behind by a
    // program that ended without clearing it (killed, crashed): the kernel keeps it for as long
    // as a pseudo-terminal's master stays open. It protects nobody and is cleared.
    int exclusive = 0;
    if (IoctlRetry(fd.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        IoctlRetry(fd.Get(), TIOCNXCL);
    return ERROR_SUCCESS;
}

uint32_t ModemBits(int lines)
{
    return ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0)
        | ((lines & TIOCM_RI) ? MS_RING_ON : 0) | ((lines & TIOCM_CD) ? MS_RLSD_ON : 0);
}

class TtyDevice final : public CommDevice
{
public:
    TtyDevice(UniqueFd fd, DeviceCheck opened, std::unique_ptr<Event> wake, PortLockFile lockFile)
        : fd_(std::move(fd))
        , opened_(opened)
        , wake_(std::move(wake))
        , lockFile_(std::move(lockFile))
    {
        int lines = 0;
        hasLines_ = IoctlRetry(fd_.Get(), TIOCMGET, &lines) == 0;
        lines_ = lines;
        hasCounters_ = IoctlRetry(fd_.Get(), TIOCGICOUNT, &counters_) == 0;
    }

    ~TtyDevice() override
    {
        stopping_.store(true);
        wake_->Set();
        driver_.Join();
        IoctlRetry(fd_.Get(), TIOCNXCL);
    }

    uint32_t Start()
    {
        return driver_.Start([this] { return DriverLoop(); });
    }

    std::optional<DeviceCheck> OpenedAs() const override { return opened_; }

protected:
    uint32_t ReadSettings(DCB& dcb) override
    {
        TtyFlags flags;
        const uint32_t result = ReadTtyFlags(fd_.Get(), flags);
        if (result == ERROR_SUCCESS)
            TtyToDcb(flags, dcb);
        return result;
    }

    uint32_t ApplySettings(const DCB& dcb) override
    {
        TtyFlags flags;
        uint32_t result = ReadTtyFlags(fd_.Get(), flags);
        if (result != ERROR_SUCCESS)
            return result;
        DcbToTty(dcb, flags);
        result = WriteTtyFlags(fd_.Get(), flags);
        if (result != ERROR_SUCCESS)
            return result;
        // With RTS/CTS flow control the kernel drives RTS itself.
        int set = DtrOn(dcb) ? TIOCM_DTR : 0;
        int clear = DtrOn(dcb) ? 0 : TIOCM_DTR;
        if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
            (RtsOn(dcb) ? set : clear) |= TIOCM_RTS;
        return SetLines(set, clear);
    }

    uint32_t TransmitBytes(const uint8_t* data, uint32_t length, const Deadline& deadline) override
    {
        size_t sent = 0;
        while (sent < length) {
            const ssize_t n = ::write(fd_.Get(), data + sent, length - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return ErrorFromErrno(errno);
            pollfd entry {fd_.Get(), POLLOUT, 0};
            int ready;
            while ((ready = ::poll(&entry, 1, deadline.RemainingMs())) < 0 && errno == EINTR) { }
            if (ready < 0)
                return ErrorFromErrno(errno);
            if (ready == 0)
                return ERROR_TIMEOUT;
        }
        if (EventMask() & EV_TXEMPTY) {
            txPending_.store(true);
            wake_->Set();
        }
        return ERROR_SUCCESS;
    }

    uint32_t ReadModemStatus(uint32_t& status) override
    {
        int lines = 0;
        if (IoctlRetry(fd_.Get(), TIOCMGET, &lines) < 0)
            return IsUnsupported(errno) ? ERROR_SUCCESS : ErrorFromErrno(errno);
        status = ModemBits(lines);
        return ERROR_SUCCESS;
    }

    uint32_t SetBreakState(bool on) override
    {
        if (IoctlRetry(fd_.Get(), on ? TIOCSBRK : TIOCCBRK) < 0 && !IsUnsupported(errno))
            return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }

    uint32_t FlushDevice(uint32_t flags) override
    {
        return FlushTty(fd_.Get(), flags & PURGE_RXCLEAR, flags & PURGE_TXCLEAR);
    }

    void StateChanged() override { wake_->Set(); }

    bool HasHungUp() override
    {
        pollfd entry {fd_.Get(), 0, 0};
        int ready;
        while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) { }
        return ready > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

private:
    uint32_t SetLines(int set, int clear)
    {
        for (const auto& [request, bits] :
            {std::pair {TIOCMBIS, set}, std::pair {TIOCMBIC, clear}}) {
            if (bits != 0 && IoctlRetry(fd_.Get(), request, &bits) < 0 && !IsUnsupported(errno))
                return ErrorFromErrno(errno);
        }
        return ERROR_SUCCESS;
    }

    int PollTimeoutMs()
    {
        if (IsMarkedGone())
            return -1;
        int timeout = -1;
        if ((hasLines_ || hasCounters_) && (EventMask() & kLineEvents))
            timeout = kLineCheckMs;
        if (txPending_.load())
            timeout = kDrainCheckMs;
        return timeout;
    }

    uint32_t DriverLoop()
    {
        std::vector<uint8_t> block(kReadBlockBytes);
        while (!stopping_.load()) {
            // A full queue stops the reading, not the watch for a hang-up (which poll reports
            // whatever it is asked for); a device that has gone is not polled again.
            const bool watching = !IsMarkedGone();
            const bool reading = watching && !IsQueueFull();
            pollfd entries[2] = {
                {wake_->Fd(), POLLIN, 0}, {fd_.Get(), static_cast<short>(reading ? POLLIN : 0), 0}};
            int ready;
            while ((ready = ::poll(entries, watching ? 2 : 1, PollTimeoutMs())) < 0
                && errno == EINTR) { }
            if (ready < 0)
                return ErrorFromErrno(errno);
            if (entries[0].revents & POLLIN)
                wake_->Reset();
            const bool hungUp = watching && (entries[1].revents & (POLLHUP | POLLERR));
            if (reading && entries[1].revents != 0)
                ReadAvailable(block, hungUp);
            else if (hungUp)
                MarkGone(); // the queue is full: what the kernel held when it hung up is lost
            if (IsMarkedGone())
                continue;
            CheckLines();
            CheckDrained();
        }
        return ERROR_SUCCESS;
    }

    // Reads everything the kernel holds, in large blocks, into the receive queue.
    void ReadAvailable(std::vector<uint8_t>& block, bool hungUp)
    {
        while (!IsQueueFull()) {
            const ssize_t n = ::read(fd_.Get(), block.data(), block.size());
            if (n > 0) {
                Deliver(block.data(), static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A hung-up tty reads as end of file or fails with EIO; the far end of a pty that
            // closed keeps reporting POLLHUP. Either way the device is gone and is not polled
            // again, so a dead device never spins this loop.
            if (n == 0 || (n < 0 && errno != EAGAIN) || hungUp)
                MarkGone();
            break;
        }
        if (hasCounters_)
            CheckCounters();
    }

    void CheckLines()
    {
        if (!(EventMask() & kLineEvents))
            return;
        if (hasCounters_) {
            CheckCounters();
            return;
        }
        if (!hasLines_)
            return;
        int lines = 0;
        if (IoctlRetry(fd_.Get(), TIOCMGET, &lines) < 0)
            return;
        const int changed = lines ^ lines_;
        lines_ = lines;
        Raise(((changed & TIOCM_CTS) ? EV_CTS : 0) | ((changed & TIOCM_DSR) ? EV_DSR : 0)
                | ((changed & TIOCM_CD) ? EV_RLSD : 0)
                | ((changed & lines & TIOCM_RI) ? EV_RING : 0),
            0);
    }

    // The kernel counts line changes, breaks and line errors; their growth since the last look
    // gives the events, so that even a short pulse between two looks is reported.
    void CheckCounters()
    {
        serial_icounter_struct now {};
        if (IoctlRetry(fd_.Get(), TIOCGICOUNT, &now) < 0)
            return;
        const serial_icounter_struct& was = counters_;
        uint32_t events = 0;
        uint32_t errors = 0;
        events |= now.cts != was.cts ? EV_CTS : 0;
        events |= now.dsr != was.dsr ? EV_DSR : 0;
        events |= now.dcd != was.dcd ? EV_RLSD : 0;
        events |= now.rng != was.rng ? EV_RING : 0;
        if (now.brk != was.brk) {
            events |= EV_BREAK;
            errors |= CE_BREAK;
        }
        errors |= now.frame != was.frame ? CE_FRAME : 0;
        errors |= now.parity != was.parity ? CE_RXPARITY : 0;
        errors |= now.overrun != was.overrun ? CE_OVERRUN : 0;
        errors |= now.buf_overrun != was.buf_overrun ? CE_RXOVER : 0;
        if (errors & ~CE_BREAK)
            events |= EV_ERR;
        counters_ = now;
        if (events != 0 || errors != 0)
            Raise(events, errors);
    }

    void CheckDrained()
    {
        if (!txPending_.load())
            return;
        int queued = 0;
        if (IoctlRetry(fd_.Get(), TIOCOUTQ, &queued) == 0 && queued > 0)
            return;
        txPending_.store(false);
        Raise(EV_TXEMPTY, 0);
    }

    UniqueFd fd_;
    const DeviceCheck opened_;
    std::unique_ptr<Event> wake_;
    PortLockFile lockFile_;
    Thread driver_;
    std::atomic<bool> stopping_ {false};
    std::atomic<bool> txPending_ {false};
    bool hasLines_ = false;
    bool hasCounters_ = false;
    int lines_ = 0; // driver thread only
    serial_icounter_struct counters_ {}; // driver thread only
};

} // namespace

std::unique_ptr<CommDevice> OpenTtyDevice(
    const std::string& path, const SystemRoots& roots, uint32_t& error)
{
    UniqueFd fd;
    HolderSearch holders(roots);
    DeviceCheck opened;
    error = OpenLocked(path, holders, fd, opened);
    if (error != ERROR_SUCCESS)
        return nullptr;
    PortLockFile lockFile;
    if (!lockFile.Acquire(path, roots).Held()) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Other programs that honour it are kept out as well (root is not).
    IoctlRetry(fd.Get(), TIOCEXCL);
    TtyFlags flags;
    error = ReadTtyFlags(fd.Get(), flags);
    if (error == ERROR_SUCCESS) {
        // A new pseudo-terminal starts cooked, with echo.
        MakeRaw(flags);
        error = WriteTtyFlags(fd.Get(), flags);
    }
    std::unique_ptr<Event> wake;
    if (error == ERROR_SUCCESS)
        wake = Event::Create(error);
    if (error != ERROR_SUCCESS) {
        IoctlRetry(fd.Get(), TIOCNXCL);
        return nullptr;
    }
    auto device
        = std::make_unique<TtyDevice>(std::move(fd), opened, std::move(wake), std::move(lockFile));
    error = device->Start();
    if (error != ERROR_SUCCESS)
        return nullptr;
    return device;
}

uint32_t ProbeTtyDevice(const std::string& path, HolderSearch& holders)
{
    UniqueFd fd;
    DeviceCheck check;
    return OpenLocked(path, holders, fd, check);
}
