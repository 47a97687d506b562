#include "platform/link/mqtt/MqttSession.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dravon38 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The library sets up its TLS state when the first TLS client connects,
// without a lock of its own: two sessions doing that at once would both set
// it up. TLS connects are therefore made one at a time.
std::mutex tlsConnecting;

// strerror is not safe on a thread of its own; GNU's strerror_r returns the text.
std::string errnoText(int e)
{
    char buffer[256];
    return strerror_r(e, buffer, sizeof buffer);
}

std::string libraryText(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_ERRNO)
        return errnoText(savedErrno);
    return mosquitto_strerror(rc);
}

std::string seconds(milliseconds d)
{
    const auto tenths = d.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

int pollTimeout(Clock::time_point until, Clock::time_point now)
{
    const auto left = std::chrono::ceil<milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

} // namespace

MqttSession::MqttSession(MqttSessionSettings settings, Events& events)
    : settings_(std::move(settings)), events_(events), backoff_(settings_.firstRetry, settings_.maxRetry)
{
    initialiseLibrary();
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MqttSession::~MqttSession()
{
    stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void MqttSession::start()
{
    const std::lock_guard<std::mutex> l(stopMutex_);
    if (thread_.joinable() || stopping_.load())
        return;
    thread_ = std::thread([this] { run(); });
}

void MqttSession::stop(std::chrono::milliseconds drain) noexcept
{
    const std::lock_guard<std::mutex> l(stopMutex_);
    if (!thread_.joinable())
        return;
    drain_ = drain;
    stopping_.store(true);
    wake();
    thread_.join();
}

void MqttSession::publish(std::string topic, std::string payload, bool retain, std::function<void()> onDropped)
{
    {
        const std::lock_guard<std::mutex> l(queueMutex_);
        queue_.push_back(Command{false, std::move(topic), std::move(payload), retain, std::move(onDropped)});
    }
    wake();
}

void MqttSession::subscribe(std::string filter)
{
    {
        const std::lock_guard<std::mutex> l(queueMutex_);
        queue_.push_back(Command{true, std::move(filter), {}, false, {}});
    }
    wake();
}

void MqttSession::wake() noexcept
{
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0)
        (void)!::write(wakeFd_, &one, sizeof one);
}

void MqttSession::beginConnect()
{
    const MqttEndpoint& e = settings_.endpoint;
    client_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!client_) {
        end("the MQTT client could not be made");
        return;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Writes wait for their answer: no batching of small packets.
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(client_, &MqttSession::onConnect);
    mosquitto_disconnect_callback_set(client_, &MqttSession::onDisconnect);
    mosquitto_message_callback_set(client_, &MqttSession::onMessage);
    mosquitto_publish_callback_set(client_, &MqttSession::onPublish);
    int rc = MOSQ_ERR_SUCCESS;
    if (!e.user.empty())
        rc = mosquitto_username_pw_set(client_, e.user.c_str(), e.password.empty() ? nullptr : e.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && settings_.will)
        rc =
            mosquitto_will_set(client_, settings_.will->topic.c_str(), static_cast<int>(settings_.will->payload.size()),
                               settings_.will->payload.data(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        end(std::string("the MQTT client refused its settings: ") + mosquitto_strerror(rc));
        return;
    }
    if (e.tls) {
        const auto file = [](const std::string& f) { return f.empty() ? nullptr : f.c_str(); };
        rc = mosquitto_tls_set(client_, file(e.caFile), e.caFile.empty() ? "/etc/ssl/certs" : nullptr, file(e.certFile),
                               file(e.keyFile), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            end(std::string("the TLS files were refused: ") + libraryText(rc, errno));
            return;
        }
    }
    connecting_ = true;
    connectStarted_ = Clock::now();
    std::unique_lock<std::mutex> oneAtATime(tlsConnecting, std::defer_lock);
    if (e.tls)
        oneAtATime.lock();
    rc = mosquitto_connect_async(client_, e.host.c_str(), e.port, static_cast<int>(settings_.keepAlive.count()));
    const int saved = errno;
    if (oneAtATime.owns_lock())
        oneAtATime.unlock();
    if (rc != MOSQ_ERR_SUCCESS)
        end("the broker can not be reached: " + libraryText(rc, saved));
}

void MqttSession::end(std::string why)
{
    if (client_) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_.store(false, std::memory_order_release);
    connecting_ = false;
    failure_.reset();
    unacknowledged_.clear();
    nextAttempt_ = Clock::now() + backoff_.failed();
    events_.down(why);
}

void MqttSession::runCommands()
{
    std::deque<Command> commands;
    {
        const std::lock_guard<std::mutex> l(queueMutex_);
        commands.swap(queue_);
    }
    for (Command& c : commands) {
        if (!client_ || !connected_.load(std::memory_order_relaxed)) {
            if (c.onDropped)
                c.onDropped();
            continue;
        }
        if (c.subscribe) {
            mosquitto_subscribe(client_, nullptr, c.topic.c_str(), 1);
            continue;
        }
        int mid = 0;
        const int rc = mosquitto_publish(client_, &mid, c.topic.c_str(), static_cast<int>(c.payload.size()),
                                         c.payload.data(), 1, c.retain);
        if (rc == MOSQ_ERR_SUCCESS)
            unacknowledged_.insert(mid);
        else if (c.onDropped)
            c.onDropped();
    }
}

bool MqttSession::drained()
{
    const std::lock_guard<std::mutex> l(queueMutex_);
    return queue_.empty() && unacknowledged_.empty() && (!client_ || !mosquitto_want_write(client_));
}

void MqttSession::run()
{
    nextAttempt_ = Clock::now();
    const auto step = [this](int timeout) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
        nfds_t n = 1;
        if (client_) {
            const int s = mosquitto_socket(client_);
            if (s >= 0) {
                fds[1] = {s, static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0};
                n = 2;
            }
        }
        ::poll(fds, n, timeout);
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        if (!client_)
            return;
        const int rc = mosquitto_loop(client_, 0, 1);
        const int saved = errno;
        if (failure_)
            end(*failure_);
        else if (rc != MOSQ_ERR_SUCCESS)
            end((connecting_ ? "the broker can not be reached: " : "the connection to the broker was lost: ") +
                libraryText(rc, saved));
    };

    while (!stopping_.load()) {
        const auto now = Clock::now();
        if (!client_ && now >= nextAttempt_)
            beginConnect();
        if (client_ && connecting_ && now - connectStarted_ >= settings_.connectTimeout)
            end("no answer from the broker within " + seconds(settings_.connectTimeout));
        runCommands();
        int timeout = 1000;
        if (!client_)
            timeout = pollTimeout(nextAttempt_, Clock::now());
        else if (connecting_)
            timeout = pollTimeout(connectStarted_ + settings_.connectTimeout, Clock::now());
        step(timeout);
    }

    // The goodbye: what was queued goes out and is acknowledged, as far as
    // the drain allows, then a clean disconnect.
    if (client_ && connected_.load() && drain_ > milliseconds{0}) {
        const auto deadline = Clock::now() + drain_;
        runCommands();
        while (client_ && connected_.load() && !drained() && Clock::now() < deadline) {
            step(20);
            runCommands();
        }
    }
    if (client_) {
        if (connected_.load())
            mosquitto_disconnect(client_);
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_.store(false);
    std::deque<Command> rest;
    {
        const std::lock_guard<std::mutex> l(queueMutex_);
        rest.swap(queue_);
    }
    for (Command& c : rest)
        if (c.onDropped)
            c.onDropped();
}

void MqttSession::onConnect(mosquitto*, void* self, int rc)
{
    auto* s = static_cast<MqttSession*>(self);
    if (rc != 0) {
        s->failure_ = std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
        return;
    }
    s->connecting_ = false;
    s->connected_.store(true, std::memory_order_release);
    s->backoff_.connected();
    s->events_.up();
}

void MqttSession::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* s = static_cast<MqttSession*>(self);
    if (!s->failure_)
        s->failure_ = rc == 0 ? std::string("the broker ended the connection")
                              : "the connection to the broker was lost: " + libraryText(rc, errno);
}

void MqttSession::onMessage(mosquitto*, void* self, const mosquitto_message* m)
{
    auto* s = static_cast<MqttSession*>(self);
    if (!m || !m->topic)
        return;
    const std::string_view payload(static_cast<const char*>(m->payload),
                                   m->payload ? static_cast<std::size_t>(m->payloadlen) : 0);
    s->events_.message(m->topic, payload, m->retain);
}

void MqttSession::onPublish(mosquitto*, void* self, int mid)
{
    static_cast<MqttSession*>(self)->unacknowledged_.erase(mid);
}

} // namespace dravon38
