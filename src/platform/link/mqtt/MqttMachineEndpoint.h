#pragma once

#include "platform/link/LinkReports.h"
#include "platform/link/ServedMachine.h"
#include "platform/link/mqtt/MqttContract.h"
#include "platform/link/mqtt/MqttSession.h"

#include <chrono>
#include <string>

namespace dravon38 {

// The machine's side of the MQTT link (docs/mqtt-link.md): on every
// connection it publishes all of the machine's variables retained, then its
// status "online" (the broker publishes "offline" for it as its last will),
// and takes writes on <prefix>/w/#, answering each on the reply topic it
// names. A reply topic outside <prefix>/r/ is never published to, so a
// writer cannot make the machine publish on a variable's topic.
class MqttMachineEndpoint final : private MqttSession::Events {
public:
    // machine and reporter (may be null) must outlive the endpoint.
    MqttMachineEndpoint(MqttSessionSettings session, std::string prefix, ServedMachine& machine,
                        Fehlermelder* reporter);
    ~MqttMachineEndpoint() override;

    void start();
    // Says "offline" and disconnects; waits at most drain for the broker to take it.
    void stop(std::chrono::milliseconds drain = std::chrono::milliseconds(1000)) noexcept;
    // Publishes one changed value (retained), from any thread; dropped while
    // not connected, since a new connection publishes everything anyway.
    void publish(const std::string& name, const Variant& value);
    bool connected() const noexcept { return session_.connected(); }

private:
    void up() override;
    void down(LinkProblem problem, const std::string& why) override;
    void message(std::string_view topic, std::string_view payload, bool retained) override;
    void write(const std::string& name, std::string_view payload);
    void publishValue(const std::string& name, const Variant& value);

    static MqttSessionSettings withWill(MqttSessionSettings s, const mqtt::Topics& topics);

    const mqtt::Topics topics_;
    ServedMachine& machine_;
    LinkReports reports_;
    MqttSession session_; // last: its thread calls into the members above
};

} // namespace dravon38
