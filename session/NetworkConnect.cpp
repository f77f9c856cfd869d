#include "session/NetworkConnect.h"

#include "serial/platform/DeviceFactory.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/Event.h"

#include <QEventLoop>

NetworkConnect::NetworkConnect()
{
    uint32_t error = ERROR_SUCCESS;
    finished_ = Event::Create(error);
    if (finished_) {
        notifier_ = std::make_unique<QSocketNotifier>(finished_->Fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &NetworkConnect::Finish);
    }
}

NetworkConnect::~NetworkConnect()
{
    Drop();
}

void NetworkConnect::Drop()
{
    if (worker_.joinable())
        worker_.join();
    if (finished_)
        finished_->Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    device_.reset();
}

void NetworkConnect::Start(const std::string& path, std::function<void(uint32_t)> done)
{
    // A connect still under way (a reconnect attempt when the user chose a port) is waited for
    // and its result dropped.
    Drop();
    if (!finished_) {
        done(ERROR_GEN_FAILURE); // no event to tell of the end: the system is out of handles
        return;
    }
    path_ = path;
    done_ = std::move(done);
    worker_ = std::thread([this, path] {
        uint32_t error = ERROR_GEN_FAILURE;
        std::unique_ptr<CommDevice> device = CommOpen(path, SystemRoots {}, error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = error;
            device_ = std::move(device);
        }
        finished_->Set();
    });
}

void NetworkConnect::Finish()
{
    // A notice of a result that Start dropped finds the event reset.
    if (!finished_->IsSet() || !worker_.joinable())
        return;
    finished_->Reset();
    worker_.join();
    uint32_t error = ERROR_GEN_FAILURE;
    std::unique_ptr<CommDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error = error_;
        device = std::move(device_);
    }
    if (device)
        HandOverDevice(path_, std::move(device));
    // done may start the next connect.
    const std::function<void(uint32_t)> done = std::move(done_);
    done(error);
}

uint32_t NetworkConnect::Run(const std::string& path)
{
    QEventLoop loop;
    uint32_t result = ERROR_GEN_FAILURE;
    bool ended = false;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    Start(path, [&](uint32_t error) {
        result = error;
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}
