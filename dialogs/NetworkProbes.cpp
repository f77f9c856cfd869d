#include "dialogs/NetworkProbes.h"

#include "serial/DeviceMap.h"
#include "serial/platform/DeviceFactory.h"
#include "serial/platform/PortHolder.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The probe threads of the process. A thread runs one probe; the finished ones are joined when
// the next one starts, the others when the process ends (a probe ends within its connect time).
class ProbeThreads
{
public:
    ~ProbeThreads()
    {
        for (Probe& probe : probes_)
            probe.thread.join();
    }

    void Run(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = probes_.begin(); it != probes_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = probes_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        probes_.push_back({std::thread([work = std::move(work), done] {
                               work();
                               done->store(true);
                           }),
            done});
    }

private:
    struct Probe
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex mutex_;
    std::list<Probe> probes_;
};

ProbeThreads& Threads()
{
    static ProbeThreads threads;
    return threads;
}

} // namespace

// The answers go from the probe threads to the window's thread under this mutex, not inside a
// posted event: the post only wakes the owner, which then takes them.
struct NetworkProbes::Answers
{
    std::mutex mutex;
    NetworkProbes* owner; // null once the owner is gone
    std::vector<std::pair<int, uint32_t>> codes; // probe number, code
};

NetworkProbes::NetworkProbes(QObject* parent, ProbeFunction probe)
    : QObject(parent)
    , probe_(std::move(probe))
    , answers_(std::make_shared<Answers>())
{
    answers_->owner = this;
    if (!probe_) {
        probe_ = [roots = CurrentSystemRoots()](const std::string& path) {
            HolderSearch holders(roots);
            return CommProbe(path, holders);
        };
    }
}

NetworkProbes::~NetworkProbes()
{
    std::lock_guard<std::mutex> lock(answers_->mutex);
    answers_->owner = nullptr;
}

void NetworkProbes::Start(const std::string& path, std::function<void(uint32_t code)> done)
{
    const int number = nextProbe_++;
    waiting_[number] = std::move(done);
    Threads().Run([answers = answers_, probe = probe_, path, number] {
        const uint32_t code = probe(path);
        std::lock_guard<std::mutex> lock(answers->mutex);
        if (!answers->owner)
            return;
        answers->codes.emplace_back(number, code);
        // Posted while the owner cannot go: its destructor waits for the mutex, and a
        // QObject's destructor drops the events posted to it.
        if (answers->codes.size() == 1)
            QMetaObject::invokeMethod(answers->owner, "TakeAnswers", Qt::QueuedConnection);
    });
}

void NetworkProbes::TakeAnswers()
{
    std::vector<std::pair<int, uint32_t>> codes;
    {
        std::lock_guard<std::mutex> lock(answers_->mutex);
        codes.swap(answers_->codes);
    }
    for (const auto& [number, code] : codes) {
        const auto it = waiting_.find(number);
        if (it == waiting_.end())
            continue;
        const std::function<void(uint32_t)> done = std::move(it->second);
        waiting_.erase(it);
        done(code);
    }
}
