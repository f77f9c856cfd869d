#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CommDevice;
class Event;

// Connects to a port on another machine off the window thread, since a connect may wait for
// seconds. A device that connected is handed to the next open of its path
// (serial/platform/DeviceFactory.h HandOverDevice), on the owner's thread, right before done runs.
// The worker tells of its end through an event that a socket notifier watches, and leaves its
// result under a lock: no Qt object crosses the threads.
class NetworkConnect : public QObject
{
    Q_OBJECT

public:
    NetworkConnect();
    // Waits for a connect under way; its result is dropped.
    ~NetworkConnect() override;

    bool IsBusy() const { return worker_.joinable(); }
    // Starts connecting to path; done gets the open's error code on the owner's thread. A
    // connect under way is waited for first and its result dropped.
    void Start(const std::string& path, std::function<void(uint32_t)> done);
    // Connects to path and waits for the result in a local event loop that keeps the window
    // painting and its timers running but holds user input back. The caller may be gone when
    // it returns (the window closed meanwhile): it checks before it goes on.
    uint32_t Run(const std::string& path);

private:
    void Finish();
    void Drop();

    std::unique_ptr<Event> finished_; // set by the worker when its result is there
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread worker_;
    std::string path_;
    std::function<void(uint32_t)> done_;
    std::mutex mutex_;
    uint32_t error_ = 0; // under mutex_, like device_
    std::unique_ptr<CommDevice> device_;
};
