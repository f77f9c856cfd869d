#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

// Probes ports on other machines for the port dialogs, off the window thread: a connection that
// gets no answer takes seconds, and the dialog stays responsive meanwhile. Each probe runs on a
// thread of its own pool, so that many ports are probed at once; its answer comes back on this
// object's thread, and not at all once this object is gone.
class NetworkProbes : public QObject
{
public:
    // Answers the open's error code for a network device path (CommProbe's codes); runs on a
    // pool thread, several at once.
    using ProbeFunction = std::function<uint32_t(const std::string& path)>;

    // Probes with CommProbe, or with probe when it is given.
    explicit NetworkProbes(QObject* parent, ProbeFunction probe = {});

    // Starts probing path; done receives the code on this object's thread.
    void Start(const std::string& path, std::function<void(uint32_t code)> done);

private:
    ProbeFunction probe_;
};
