#include "session/NetworkConnect.h"

#include "serial/platform/DeviceFactory.h"
#include "serial/platform/ErrorCodes.h"

#include <QEventLoop>
#include <QMetaObject>

namespace {

struct Connected
{
    uint32_t error = ERROR_GEN_FAILURE;
    std::unique_ptr<CommDevice> device;
};

} // namespace

NetworkConnect::~NetworkConnect()
{
    if (worker_.joinable())
        worker_.join();
}

void NetworkConnect::Start(const std::string& path, std::function<void(uint32_t)> done)
{
    // A connect still under way (a reconnect attempt when the user chose a port) is waited for
    // and its result dropped.
    if (worker_.joinable())
        worker_.join();
    const uint64_t generation = ++generation_;
    worker_ = std::thread([this, generation, path, done = std::move(done)] {
        auto result = std::make_shared<Connected>();
        result->device = CommOpen(path, SystemRoots {}, result->error);
        // This object outlives the worker (its destructor joins it); a result that arrives after
        // it has gone is dropped with its device.
        QMetaObject::invokeMethod(
            this,
            [this, generation, path, done, result] {
                if (generation != generation_)
                    return;
                worker_.join();
                if (result->device)
                    HandOverDevice(path, std::move(result->device));
                done(result->error);
            },
            Qt::QueuedConnection);
    });
}

uint32_t NetworkConnect::Run(const std::string& path)
{
    QEventLoop loop;
    uint32_t result = ERROR_GEN_FAILURE;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    Start(path, [&](uint32_t error) {
        result = error;
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}
