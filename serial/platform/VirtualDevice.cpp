/*
 * Provides in-process serial ports: a loopback plug whose transmitted bytes arrive back at itself,
 * and named null-modems whose far end (VirtualNullModem) and port end (VirtualDevice) share a
 * VirtualLink. VirtualNullModem::Create registers the link by name in a process-wide registry of
 * weak pointers. OpenVirtualDevice finds a link by the part of the path after kVirtualDevicePrefix
 * and attaches at most one port end to it. The far end pushes bytes, line states, breaks, errors
 * and hang-ups into the port end under the link's mutex. The port end records its DTR, RTS, break
 * and sent chunks in the link, where the far end reads or waits for them.
 */
#include "serial/platform/VirtualDevice.h"

#include "serial/platform/ErrorCodes.h"
#include "serial/platform/VirtualDeviceNames.h"

#include <condition_variable>
#include <map>
#include <mutex>

class VirtualDevice;

// What the two ends of a null-modem share. The far end calls into the port end with this mutex
// held, which keeps the port end alive meanwhile; the port end never holds its own lock while it
// takes this one.
struct VirtualLink
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Not owning. It is set by OpenVirtualDevice and cleared by the port's destructor, both under
    // mutex, so a far-end call that finds it non-null under mutex reaches a live port.
    VirtualDevice* port = nullptr;
    // These lines are kept while no port is open, so a port opened later starts with them.
    uint32_t inputLines = 0; // MS_* bits that the far end drives
    bool dtr = false;
    bool rts = false;
    bool inBreak = false;
    // breakStart is stamped when a break begins, and lastBreak becomes its length when it ends; on
    // at t and off at t plus 250 ms gives 250 ms.
    std::chrono::steady_clock::time_point breakStart;
    std::chrono::steady_clock::duration lastBreak {};
    // Each TransmitBytes call appends one chunk with its send time; bytes is the total across all
    // chunks, is reset by TakeChunks, and is what WaitForBytes waits on.
    std::vector<VirtualNullModem::Chunk> chunks;
    size_t bytes = 0;
};

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<VirtualLink>>& Registry()
{
    // The registry holds links weakly, so it never keeps one alive; lock() yields null once the
    // last owner has gone.
    static std::map<std::string, std::weak_ptr<VirtualLink>> registry;
    return registry;
}

// Only one loopback port may be open at a time; its destructor frees the slot.
std::atomic<bool> loopbackOpen {false};

std::shared_ptr<VirtualLink> FindLink(const std::string& path)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Looks up the name that follows the prefix; an expired entry gives null, the same as a
    // missing one.
    const auto it = Registry().find(path.substr(sizeof kVirtualDevicePrefix - 1));
    return it == Registry().end() ? nullptr : it->second.lock();
}

} // namespace

// The port end of a null-modem (with a link) or the loopback plug (without one).
class VirtualDevice final : public CommDevice
{
public:
    // A null link makes the loopback plug.
    explicit VirtualDevice(std::shared_ptr<VirtualLink> link)
        : link_(std::move(link))
    { }

    ~VirtualDevice() override
    {
        if (!link_) {
            loopbackOpen.store(false);
            return;
        }
        // Clearing port under the link's mutex lets a far-end call already running finish first,
        // and no later call reaches this object; DTR, RTS and break drop as a closed port's would.
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->port = nullptr;
        link_->dtr = link_->rts = link_->inBreak = false;
        link_->changed.notify_all();
    }

    void Receive(const void* data, size_t length)
    {
        Deliver(static_cast<const uint8_t*>(data), length);
    }
    void SignalLines(uint32_t lines)
    {
        uint32_t changed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The difference is taken under mutex_, so two concurrent updates each compare against
            // the state the other left. RING raises an event only on its rising edge: going from 0
            // to RING gives EV_RING, and going from RING to 0 gives none.
            changed = lines ^ inputLines_;
            inputLines_ = lines;
        }
        Raise(((changed & MS_CTS_ON) ? EV_CTS : 0) | ((changed & MS_DSR_ON) ? EV_DSR : 0)
                | ((changed & MS_RLSD_ON) ? EV_RLSD : 0)
                | ((changed & lines & MS_RING_ON) ? EV_RING : 0),
            0);
    }
    void SignalBreak() { Raise(EV_BREAK, CE_BREAK); }
    void SignalErrors(uint32_t lineErrors) { Raise(EV_ERR, lineErrors); }
    void SignalGone() { MarkGone(); }

protected:
    // Keeps no settings of its own and leaves dcb as given.
    uint32_t ReadSettings(DCB&) override { return ERROR_SUCCESS; }

    uint32_t ApplySettings(const DCB& dcb) override
    {
        if (!link_) {
            // Loops the port's outputs to its own inputs: RTS drives CTS, and DTR drives DSR and
            // RLSD.
            SignalLines((RtsOn(dcb) ? MS_CTS_ON : 0) | (DtrOn(dcb) ? MS_DSR_ON | MS_RLSD_ON : 0));
            return ERROR_SUCCESS;
        }
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->dtr = DtrOn(dcb);
        link_->rts = RtsOn(dcb);
        link_->changed.notify_all();
        return ERROR_SUCCESS;
    }

    uint32_t TransmitBytes(const uint8_t* data, uint32_t length, const Deadline& deadline) override
    {
        // With CTS flow control the output waits for the other side's CTS, as a UART does.
        if (StoredSettings().fOutxCtsFlow) {
            std::unique_lock<std::mutex> lock(mutex_);
            // The wait ends when CTS is on or the port is marked gone; a gone port then returns
            // ERROR_DEVICE_NOT_CONNECTED and sends nothing.
            const auto mayGo = [&] { return (inputLines_ & MS_CTS_ON) || IsGoneLocked(); };
            if (deadline.IsInfinite())
                changed_.wait(lock, mayGo);
            else if (!changed_.wait_until(lock, deadline.When(), mayGo))
                return ERROR_TIMEOUT;
            if (IsGoneLocked())
                return ERROR_DEVICE_NOT_CONNECTED;
        }
        // The loopback plug delivers straight into its own receive queue; a null-modem queues a
        // timestamped chunk for the far end and wakes WaitForBytes.
        if (!link_) {
            Deliver(data, length);
        } else {
            std::lock_guard<std::mutex> lock(link_->mutex);
            link_->chunks.push_back({std::chrono::steady_clock::now(), {data, data + length}});
            link_->bytes += length;
            link_->changed.notify_all();
        }
        // The bytes were handed over synchronously, so the transmit buffer counts as empty at
        // once.
        Raise(EV_TXEMPTY, 0);
        return ERROR_SUCCESS;
    }

    uint32_t ReadModemStatus(uint32_t& status) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status = inputLines_;
        return ERROR_SUCCESS;
    }

    uint32_t SetBreakState(bool on) override
    {
        // The loopback plug raises its own break event each time break is switched on.
        if (!link_) {
            if (on)
                SignalBreak();
            return ERROR_SUCCESS;
        }
        std::lock_guard<std::mutex> lock(link_->mutex);
        const auto now = std::chrono::steady_clock::now();
        // Only an off-to-on edge restarts the timer and only an on-to-off edge records a length,
        // so a repeated call with the same state changes nothing.
        if (on && !link_->inBreak)
            link_->breakStart = now;
        else if (!on && link_->inBreak)
            link_->lastBreak = now - link_->breakStart;
        link_->inBreak = on;
        link_->changed.notify_all();
        return ERROR_SUCCESS;
    }

    uint32_t FlushDevice(uint32_t) override { return ERROR_SUCCESS; }

private:
    friend std::unique_ptr<CommDevice> OpenVirtualDevice(const std::string&, uint32_t&);

    std::shared_ptr<VirtualLink> link_;
    uint32_t inputLines_ = 0; // guarded by mutex_
};

std::unique_ptr<CommDevice> OpenVirtualDevice(const std::string& path, uint32_t& error)
{
    if (path == kLoopbackDevice) {
        // exchange tests and claims the single loopback slot in one step, so two openers cannot
        // both succeed.
        if (loopbackOpen.exchange(true)) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        error = ERROR_SUCCESS;
        return std::make_unique<VirtualDevice>(nullptr);
    }
    const std::shared_ptr<VirtualLink> link = FindLink(path);
    if (!link) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(link->mutex);
    // port is checked and set under the link's mutex, which keeps a second open from attaching
    // while the first is attached.
    if (link->port) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    auto device = std::make_unique<VirtualDevice>(link);
    // Copies the lines the far end already drives, so the new port starts in step with them.
    device->inputLines_ = link->inputLines;
    link->port = device.get();
    error = ERROR_SUCCESS;
    return device;
}

uint32_t ProbeVirtualDevice(const std::string& path)
{
    // Answers as OpenVirtualDevice would, without attaching; nothing is held, so the answer can
    // change as soon as it returns.
    if (path == kLoopbackDevice)
        return loopbackOpen.load() ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    const std::shared_ptr<VirtualLink> link = FindLink(path);
    if (!link)
        return ERROR_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> lock(link->mutex);
    return link->port ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

VirtualNullModem::VirtualNullModem(std::string name, std::shared_ptr<VirtualLink> link)
    : name_(std::move(name))
    , link_(std::move(link))
{ }

std::unique_ptr<VirtualNullModem> VirtualNullModem::Create(const std::string& name)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    std::weak_ptr<VirtualLink>& slot = Registry()[name];
    // Null when the name belongs to a live link; an expired slot is reused.
    if (!slot.expired())
        return nullptr;
    auto link = std::make_shared<VirtualLink>();
    slot = link;
    return std::unique_ptr<VirtualNullModem>(new VirtualNullModem(name, std::move(link)));
}

VirtualNullModem::~VirtualNullModem()
{
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        // Unregisters first so that no new port can open, then hangs up any port still attached,
        // which keeps the link alive through its own shared pointer.
        Registry().erase(name_);
    }
    HangUp();
}

std::string VirtualNullModem::Path() const
{
    return kVirtualDevicePrefix + name_;
}

bool VirtualNullModem::IsPortOpen() const
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->port != nullptr;
}

void VirtualNullModem::Send(const void* data, size_t length)
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    // Bytes sent while no port is open are dropped.
    if (link_->port)
        link_->port->Receive(data, length);
}

void VirtualNullModem::SetInput(uint32_t bit, bool on)
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    // The bit is stored even with no port open (see OpenVirtualDevice).
    link_->inputLines = on ? (link_->inputLines | bit) : (link_->inputLines & ~bit);
    if (link_->port)
        link_->port->SignalLines(link_->inputLines);
}

void VirtualNullModem::SetCts(bool on)
{
    SetInput(MS_CTS_ON, on);
}

void VirtualNullModem::SetDsr(bool on)
{
    SetInput(MS_DSR_ON, on);
}

void VirtualNullModem::SetCd(bool on)
{
    SetInput(MS_RLSD_ON, on);
}

void VirtualNullModem::SetRing(bool on)
{
    SetInput(MS_RING_ON, on);
}

void VirtualNullModem::SendBreak()
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    if (link_->port)
        link_->port->SignalBreak();
}

void VirtualNullModem::InjectErrors(uint32_t lineErrors)
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    if (link_->port)
        link_->port->SignalErrors(lineErrors);
}

void VirtualNullModem::HangUp()
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    if (link_->port)
        link_->port->SignalGone();
}

bool VirtualNullModem::Dtr() const
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->dtr;
}

bool VirtualNullModem::Rts() const
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->rts;
}

bool VirtualNullModem::InBreak() const
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->inBreak;
}

// Zero until the first break has ended.
std::chrono::steady_clock::duration VirtualNullModem::LastBreak() const
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    return link_->lastBreak;
}

std::vector<VirtualNullModem::Chunk> VirtualNullModem::TakeChunks()
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    std::vector<Chunk> chunks;
    // swap empties the link's list under the lock and returns everything queued so far.
    chunks.swap(link_->chunks);
    link_->bytes = 0;
    return chunks;
}

std::vector<uint8_t> VirtualNullModem::TakeBytes()
{
    std::vector<uint8_t> bytes;
    // Chunk boundaries and times are dropped; the bytes come out in send order.
    for (const Chunk& chunk : TakeChunks())
        bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    return bytes;
}

bool VirtualNullModem::WaitForBytes(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(link_->mutex);
    // Counts bytes queued since the last Take; a count of 0 is true at once, and false means the
    // timeout passed first.
    return link_->changed.wait_for(lock, timeout, [&] { return link_->bytes >= count; });
}
