#pragma once

#include "platform/link/LinkReports.h"
#include "platform/link/MachineLink.h"
#include "platform/link/mqtt/MqttContract.h"
#include "platform/link/mqtt/MqttSession.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace dravon38 {

struct MqttLinkSettings {
    MqttSessionSettings session;                  // broker, client id, keep-alive, connect timeout, retries
    std::string prefix{mqtt::DefaultPrefix};      // of every topic
    std::chrono::milliseconds writeTimeout{2000}; // for the machine's answer to a write
    std::size_t maxNames = 8192;                  // variables the cache holds at most
};

// The panel's side of the MQTT link (docs/mqtt-link.md): it follows the
// machine's status and values into the cache, and sends writes with an id
// and a reply topic of its own, settled by the machine's answer there.
// The link is up while the broker is connected and the machine online; when
// it goes down every value turns stale, and pending writes are lost, never
// sent later. A fault that persists (a garbled value, the broker gone) is
// reported once, again only after it had come right.
class MqttLink final : public MachineLink, private MqttSession::Events {
public:
    // reporter may be null; it must outlive the link.
    MqttLink(MqttLinkSettings settings, Fehlermelder* reporter);
    ~MqttLink() override;

    void start() override;
    void stop() noexcept override;
    const ValueCache& cache() const noexcept override { return cache_; }
    void observe(std::function<void(std::string_view name)> observer) override { cache_.observe(std::move(observer)); }
    std::shared_ptr<PendingWrite> send(std::string_view name, const Variant& value) override;
    std::chrono::milliseconds writeTimeout() const noexcept override { return settings_.writeTimeout; }
    std::string describe() const override;

    // The topic the machine answers this panel's writes on.
    const std::string& replyTopic() const noexcept { return replyTopic_; }

private:
    void up() override;
    void down(LinkProblem problem, const std::string& why) override;
    void message(std::string_view topic, std::string_view payload, bool retained) override;

    void status(std::string_view payload);
    void value(const std::string& name, std::string_view payload);
    void reply(std::string_view payload);
    void lose(const std::string& why);
    void linkLost(LinkProblem problem, const std::string& why);

    struct Waiting {
        std::shared_ptr<PendingWrite> write;
        std::chrono::steady_clock::time_point forgetAt;
    };
    void settle(const std::string& id, PendingWrite::Outcome outcome, const std::string& reason);

    const MqttLinkSettings settings_;
    const mqtt::Topics topics_;
    const std::string replyTopic_;
    const std::string idStem_;
    ValueCache cache_;
    LinkReports reports_;

    // The session's thread alone.
    bool machineOnline_ = false;
    bool sawOffline_ = false;

    std::atomic<bool> stopped_{false};
    std::mutex pendingMutex_;
    std::unordered_map<std::string, Waiting> pending_;
    std::uint64_t nextId_ = 0;

    MqttSession session_; // last: its thread calls into the members above
};

} // namespace dravon38
