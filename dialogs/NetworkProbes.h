#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Probes ports on other machines for the port dialogs, off the window thread: a connection that
// gets no answer takes seconds, and the dialog stays responsive meanwhile. Each probe runs on a
// thread of its own, so that many ports are probed at once; its answer comes back on this
// object's thread, and not at all once this object is gone (the probe then ends unheard).
class NetworkProbes : public QObject
{
    Q_OBJECT

public:
    // Answers the open's error code for a network device path (CommProbe's codes); runs on a
    // probe thread, several at once.
    using ProbeFunction = std::function<uint32_t(const std::string& path)>;

    // Probes with CommProbe, or with probe when it is given.
    explicit NetworkProbes(QObject* parent, ProbeFunction probe = {});
    ~NetworkProbes() override;

    // Starts probing path; done receives the code on this object's thread.
    void Start(const std::string& path, std::function<void(uint32_t code)> done);

private slots:
    // Hands the answers that have come to their callers.
    void TakeAnswers();

private:
    struct Answers;

    ProbeFunction probe_;
    std::shared_ptr<Answers> answers_; // shared with the probe threads
    std::map<int, std::function<void(uint32_t)>> waiting_; // by probe number
    int nextProbe_ = 0;
};
