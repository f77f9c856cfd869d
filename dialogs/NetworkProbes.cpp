#include "dialogs/NetworkProbes.h"

#include "serial/DeviceMap.h"
#include "serial/platform/DeviceFactory.h"
#include "serial/platform/PortHolder.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {

// As many threads as a dialog has ports, so that twenty ports without an answer take one
// connect time, not twenty.
constexpr int kProbeThreads = 20;

// Lives to the end of the process, which waits there for the probes still running.
QThreadPool& ProbePool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(kProbeThreads);
    return pool;
}

} // namespace

NetworkProbes::NetworkProbes(QObject* parent, ProbeFunction probe)
    : QObject(parent)
    , probe_(std::move(probe))
{
    if (!probe_) {
        probe_ = [roots = CurrentSystemRoots()](const std::string& path) {
            HolderSearch holders(roots);
            return CommProbe(path, holders);
        };
    }
}

void NetworkProbes::Start(const std::string& path, std::function<void(uint32_t code)> done)
{
    auto promise = std::make_shared<QPromise<uint32_t>>();
    promise->future().then(this, [done = std::move(done)](uint32_t code) { done(code); });
    ProbePool().start([promise, probe = probe_, path] {
        promise->start();
        promise->addResult(probe(path));
        promise->finish();
    });
}
