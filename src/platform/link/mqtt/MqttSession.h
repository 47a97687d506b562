#pragma once

#include "platform/link/Backoff.h"
#include "platform/link/mqtt/MqttFailures.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace dravon38 {

// Where a broker is and how to prove who we are.
struct MqttEndpoint {
    std::string host = "127.0.0.1";
    int port = 1883;
    bool tls = false;
    std::string caFile;   // TLS: the broker's CA; empty takes the system's CAs
    std::string certFile; // TLS: our own certificate and key, both or neither
    std::string keyFile;
    std::string user;     // empty: anonymous
    std::string password; // a secret: never in a message, a log or a command line
};

struct MqttSessionSettings {
    MqttEndpoint endpoint;
    std::string clientId;                           // unique on the broker
    std::chrono::seconds keepAlive{5};              // 5 or more; a silent broker is noticed within twice this
    std::chrono::milliseconds connectTimeout{5000}; // for the broker's answer to our connect
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds maxRetry{10000};
    struct Will {
        std::string topic, payload; // published retained by the broker when we vanish
    };
    std::optional<Will> will;
};

// One client's connection to an MQTT broker (3.1.1, clean session, QoS 1 for
// everything), kept up on a thread of its own: it connects, reconnects with
// backoff after a failure, gives up on a broker that does not answer within
// the connect timeout, and hands every message to its events. Every call into
// the MQTT library is made on that thread, and each attempt starts from a new
// client, so nothing queued on a lost connection is ever sent on a later one.
class MqttSession {
public:
    // Called on the session's thread, one at a time.
    class Events {
    public:
        virtual ~Events() = default;
        // The broker accepted us: subscribe and publish what a new connection needs.
        virtual void up() = 0;
        // An attempt failed or the connection ended: what the operator is told
        // of it, and why in English for the log, without secrets.
        virtual void down(LinkProblem problem, const std::string& why) = 0;
        virtual void message(std::string_view topic, std::string_view payload, bool retained) = 0;
    };

    MqttSession(MqttSessionSettings settings, Events& events);
    MqttSession(const MqttSession&) = delete;
    MqttSession& operator=(const MqttSession&) = delete;
    ~MqttSession();

    // Starts the thread; it connects at once.
    void start();
    // Sends what is queued and waits for the broker to acknowledge it, at
    // most drain, then disconnects and ends the thread. Called again, or
    // before start(), it does nothing.
    void stop(std::chrono::milliseconds drain = std::chrono::milliseconds{0}) noexcept;

    // From any thread: queued, and sent in order from the session's thread
    // (QoS 1). While there is no connection it is dropped, never kept for a
    // later one: onDropped is then called on the session's thread.
    void publish(std::string topic, std::string payload, bool retain, std::function<void()> onDropped = {});
    // Subscribes (QoS 1) on the current connection; a new connection needs it again (in up()).
    void subscribe(std::string filter);

    bool connected() const noexcept { return connected_.load(std::memory_order_acquire); }
    const MqttSessionSettings& settings() const noexcept { return settings_; }

private:
    struct Command {
        bool subscribe = false;
        std::string topic, payload;
        bool retain = false;
        std::function<void()> onDropped;
    };

    void run();
    void beginConnect();
    void end(mqtt::Failure failure); // by value: it may be the failure it clears
    // What went wrong with an attempt that failed with the library's rc before the broker answered.
    mqtt::Failure connectFailed(int rc, int savedErrno);
    // Whether the broker has taken the TCP connection of the attempt.
    void noteSocket();
    // OpenSSL's verdict on the broker's certificate, while the library still holds the handshake.
    void noteTls(mosquitto* client);
    void runCommands();
    void wake() noexcept;
    bool drained();

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* m);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    const MqttSessionSettings settings_;
    Events& events_;
    Backoff backoff_;

    // Only the session's thread touches these.
    mosquitto* client_ = nullptr;
    bool connecting_ = false;
    std::chrono::steady_clock::time_point connectStarted_{};
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::optional<mqtt::Failure> failure_; // set by a callback, handled after the library returns
    // What the attempt under way has seen so far.
    bool tcpUp_ = false;
    long tlsVerify_ = 0; // X509_V_OK
    std::string hostNotNamed_;
    std::string tlsSaid_; // the library's first error of the attempt, for the log
    std::set<int> unacknowledged_;

    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    std::chrono::milliseconds drain_{0};
    std::mutex queueMutex_;
    std::deque<Command> queue_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex stopMutex_;
};

} // namespace dravon38
