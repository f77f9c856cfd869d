#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Connects to a port on another machine off the window thread, since a connect may wait for
// seconds. A device that connected is handed to the next open of its path
// (serial/platform/DeviceFactory.h HandOverDevice), on the owner's thread, right before done runs.
class NetworkConnect : public QObject
{
    Q_OBJECT

public:
    NetworkConnect() = default;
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
    std::thread worker_;
    uint64_t generation_ = 0; // of the connect whose result counts
};
