/*
 * Keeps one broker connection going from a single thread that owns the mosquitto client. Other
 * threads put commands into a queue under a mutex and wake that thread through an eventfd. Each
 * round of run() starts an attempt when one is due, enforces the connect timeout, sends the queue,
 * then polls and lets the library work. The library's callbacks run inside those library calls, so
 * they store a failure in failure_ instead of destroying the client; step() passes it to end()
 * afterwards, which discards the client and sets the time of the next attempt.
 */
#include "platform/link/mqtt/MqttSession.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dravon38 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void initialiseLibrary()
{
    // mosquitto_lib_init must come before other library calls and is not thread-safe, hence once
    // for all sessions.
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

// The caller must save errno directly after the failing call, since anything in between may change
// it.
std::string libraryText(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_ERRNO)
        // The library's own text for it is errno's, which another call may have reset.
        return savedErrno != 0 ? errnoText(savedErrno) : std::string("the connection failed");
    return mosquitto_strerror(rc);
}

std::string seconds(milliseconds d)
{
    // Cuts to tenths and leaves out a zero: 5000 ms gives "5 s", 2500 ms gives "2.5 s", 1250 ms
    // gives "1.2 s".
    const auto tenths = d.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

int pollTimeout(Clock::time_point until, Clock::time_point now)
{
    // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the moment comes. A
    // moment already past gives 0, and 7 s gives 1000, after which the caller computes the rest
    // anew.
    const auto left = std::chrono::ceil<milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

} // namespace

MqttSession::MqttSession(MqttSessionSettings settings, Events& events)
    : settings_(std::move(settings)), events_(events), backoff_(settings_.firstRetry, settings_.maxRetry)
{
    initialiseLibrary();
    // If this fails the descriptor is negative: wake() then does nothing, poll ignores the entry,
    // and a command waits until the current poll ends, at most a second.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MqttSession::~MqttSession()
{
    // The thread polls wakeFd_, so it must be joined before the descriptor is closed.
    stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void MqttSession::start()
{
    const std::lock_guard<std::mutex> l(stopMutex_);
    // stopping_ is never reset, so a stopped session can not be started again.
    if (thread_.joinable() || stopping_.load())
        return;
    thread_ = std::thread([this] { run(); });
}

void MqttSession::stop(std::chrono::milliseconds drain) noexcept
{
    const std::lock_guard<std::mutex> l(stopMutex_);
    if (!thread_.joinable())
        return;
    // drain_ is a plain member: it must be written before stopping_ is set, because the thread
    // reads it after seeing that flag.
    drain_ = drain;
    stopping_.store(true);
    wake();
    // Waits for the thread, so stop() must not be called from an event or an onDropped callback,
    // which run on that very thread.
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
    // An eventfd adds up what is written to it, so several wakes before the next poll merge into
    // one and a single read clears them.
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0)
        (void)!::write(wakeFd_, &one, sizeof one);
}

void MqttSession::beginConnect()
{
    const MqttEndpoint& e = settings_.endpoint;
    // These four describe a single attempt; left over from the last one, they would give the next
    // failure a wrong reason.
    tcpUp_ = false;
    tlsVerify_ = X509_V_OK;
    hostNotNamed_.clear();
    tlsSaid_.clear();
    // The last argument comes back as self in the callbacks. True asks for a clean session, so the
    // broker keeps no subscriptions from an earlier connection.
    client_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!client_) {
        // A failure before the network is touched also goes through end(), so it is reported and
        // retried after the backoff like a lost connection.
        end({LinkProblem::Refused, "the MQTT client could not be made for client id '" + settings_.clientId + "'"});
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
    // User, password and will travel in the CONNECT packet and must be set before connecting. An
    // empty password is passed as null, meaning none is sent.
    if (!e.user.empty())
        rc = mosquitto_username_pw_set(client_, e.user.c_str(), e.password.empty() ? nullptr : e.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && settings_.will)
        rc =
            mosquitto_will_set(client_, settings_.will->topic.c_str(), static_cast<int>(settings_.will->payload.size()),
                               settings_.will->payload.data(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        end({LinkProblem::Refused, std::string("the MQTT client refused its settings: ") + mosquitto_strerror(rc)});
        return;
    }
    if (e.tls) {
        const auto file = [](const std::string& f) { return f.empty() ? nullptr : f.c_str(); };
        // The library needs a CA file or a CA directory: without a file the system's directory is
        // given, with one the directory stays null.
        rc = mosquitto_tls_set(client_, file(e.caFile), e.caFile.empty() ? "/etc/ssl/certs" : nullptr, file(e.certFile),
                               file(e.keyFile), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            end({LinkProblem::Refused,
                 "the TLS files (CaFile, CertFile, KeyFile) were refused: " + libraryText(rc, errno)});
            return;
        }
        // The library tells OpenSSL's errors to its log as they happen, with
        // the handshake still in its hands: the moment to ask OpenSSL why.
        mosquitto_log_callback_set(client_, &MqttSession::onLog);
    }
    // Set before the library's connect call, since onLog ignores what it is told while connecting_
    // is false.
    connecting_ = true;
    connectStarted_ = Clock::now();
    std::unique_lock<std::mutex> oneAtATime(tlsConnecting, std::defer_lock);
    if (e.tls)
        oneAtATime.lock();
    rc = mosquitto_connect_async(client_, e.host.c_str(), e.port, static_cast<int>(settings_.keepAlive.count()));
    // Taken at once, before the unlock below or any other call can change errno.
    const int saved = errno;
    if (oneAtATime.owns_lock())
        oneAtATime.unlock();
    if (rc != MOSQ_ERR_SUCCESS) {
        end(connectFailed(rc, saved));
        return;
    }
    noteSocket();
}

// Narrows the cause down in order: a TLS error first, then a broker never reached, and what
// remains is one that took the TCP connection but gave no answer.
mqtt::Failure MqttSession::connectFailed(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_TLS) {
        // Catches the verdict if onLog has not already noted one; a bad verdict noted earlier is
        // kept.
        noteTls(client_);
        mqtt::Failure f = mqtt::tlsFailure(tlsVerify_, hostNotNamed_);
        // Not the certificate: what OpenSSL said is all the log can be told.
        if (tlsVerify_ == X509_V_OK && !tlsSaid_.empty())
            f.why += " (" + tlsSaid_ + ")";
        return f;
    }
    // Refused, no route, a name no resolver knows: the broker was never reached.
    if (!tcpUp_) {
        // A failed name lookup does not report through errno, so it gets a text of its own.
        if (rc == MOSQ_ERR_EAI)
            return {LinkProblem::Unreachable,
                    "the broker can not be reached: its name '" + settings_.endpoint.host + "' is not known"};
        return {LinkProblem::Unreachable, "the broker can not be reached: " + libraryText(rc, savedErrno)};
    }
    return {LinkProblem::NoAnswer,
            "the broker accepted the connection but closed it without an answer: " + libraryText(rc, savedErrno)};
}

void MqttSession::noteSocket()
{
    // Once true it stays true for the attempt, because after a failure the socket may already be
    // gone and could no longer be asked.
    if (tcpUp_ || !client_ || !connecting_)
        return;
    const int s = mosquitto_socket(client_);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    // A socket with a peer has its connection; one still connecting has none yet.
    if (s >= 0 && ::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) == 0)
        tcpUp_ = true;
}

void MqttSession::noteTls(mosquitto* client)
{
    // The first bad verdict of an attempt stands. X509_V_OK also serves as "nothing noted yet", so
    // a later call may still replace it.
    if (!client || tlsVerify_ != X509_V_OK)
        return;
    const SSL* ssl = static_cast<const SSL*>(mosquitto_ssl_get(client));
    if (!ssl)
        return;
    tlsVerify_ = SSL_get_verify_result(ssl);
    if (tlsVerify_ == X509_V_OK)
        return;
    // The library checks the host name itself and says no more than that the
    // check failed: whether the certificate names the host, we ask it ourselves.
    // While the handshake fails the session has no peer certificate yet; the
    // chain the broker sent has it first.
    const STACK_OF(X509)* sent = SSL_get_peer_cert_chain(ssl);
    if (X509* c = sent && sk_X509_num(sent) > 0 ? sk_X509_value(sent, 0) : nullptr) {
        const std::string& host = settings_.endpoint.host;
        int named = X509_check_ip_asc(c, host.c_str(), 0);
        if (named == -2) // not an address: a name
            named = X509_check_host(c, host.c_str(), host.size(), 0, nullptr);
        // Just a plain 0 means the certificate does not name the host; a negative result is an
        // error in the check and proves nothing.
        if (named == 0)
            hostNotNamed_ = host;
    }
}

void MqttSession::end(mqtt::Failure failure)
{
    // Must not be reached from inside a library callback, as the library would go on using the
    // destroyed client.
    if (client_) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    // Cleared before down() is called, so that connected() already answers false there.
    connected_.store(false, std::memory_order_release);
    connecting_ = false;
    failure_.reset();
    // Acknowledgements for the destroyed client can no longer arrive, and a new client numbers its
    // messages afresh.
    unacknowledged_.clear();
    nextAttempt_ = Clock::now() + backoff_.failed();
    events_.down(failure.problem, failure.why);
}

void MqttSession::runCommands()
{
    std::deque<Command> commands;
    {
        const std::lock_guard<std::mutex> l(queueMutex_);
        // The queue is taken over whole and the mutex released, so an onDropped callback may queue
        // something again without blocking itself; that goes out in the next round.
        commands.swap(queue_);
    }
    for (Command& c : commands) {
        // An attempt still waiting for the broker's answer counts as no connection: what is queued
        // meanwhile is dropped, and up() supplies the state later.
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
        // The mid is noted in time: its acknowledgement is read by mosquitto_loop, which runs
        // later on this same thread.
        if (rc == MOSQ_ERR_SUCCESS)
            unacknowledged_.insert(mid);
        else if (c.onDropped)
            c.onDropped();
    }
}

bool MqttSession::drained()
{
    const std::lock_guard<std::mutex> l(queueMutex_);
    // An empty queue is not enough: messages may await their acknowledgement, and packets such as
    // a subscription may still sit unwritten in the library.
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
                // POLLOUT is asked for only with something to write. An idle socket is nearly
                // always writable, and poll would return at once every time.
                fds[1] = {s, static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0};
                n = 2;
            }
        }
        ::poll(fds, n, timeout);
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        // Without a client the poll was just the wait for the next attempt or a wake.
        if (!client_)
            return;
        // Must precede mosquitto_loop, which may close the socket on an error and with it the
        // proof that the broker was reached.
        noteSocket();
        // The waiting was done in poll, so the timeout is 0. The call reads, writes, runs the
        // callbacks and sends the keep-alive pings.
        const int rc = mosquitto_loop(client_, 0, 1);
        const int saved = errno;
        // A failure stored by a callback is more precise than the return code and goes first.
        if (failure_)
            end(*failure_);
        else if (rc != MOSQ_ERR_SUCCESS && connecting_)
            end(connectFailed(rc, saved));
        else if (rc != MOSQ_ERR_SUCCESS)
            end({LinkProblem::Lost, "the connection to the broker was lost: " + libraryText(rc, saved)});
    };

    while (!stopping_.load()) {
        const auto now = Clock::now();
        // beginConnect() may fail at once and leave client_ null again, which is why the lines
        // below test it anew.
        if (!client_ && now >= nextAttempt_)
            beginConnect();
        if (client_ && connecting_ && now - connectStarted_ >= settings_.connectTimeout) {
            // A last look at the socket: it decides between "did not answer" and "can not be
            // reached".
            noteSocket();
            if (tcpUp_)
                end({LinkProblem::NoAnswer, "the broker accepted the connection but did not answer within " +
                                                seconds(settings_.connectTimeout)});
            else
                end({LinkProblem::Unreachable,
                     "the broker can not be reached: no connection within " + seconds(settings_.connectTimeout)});
        }
        runCommands();
        // Even an idle connection comes round once a second, so that the library can keep up its
        // pings.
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
            // Short steps keep the overrun of the deadline small. A step may also end the
            // connection, hence the repeated tests; no new attempt is made here.
            step(20);
            runCommands();
        }
    }
    if (client_) {
        // The DISCONNECT packet makes the broker discard the last will.
        if (connected_.load())
            mosquitto_disconnect(client_);
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_.store(false);
    // What is still queued will not be sent; the callbacks are called after the mutex is released,
    // as in runCommands().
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
    // connecting_ stays true and the failure waits for step(). The disconnect callback that may
    // follow finds failure_ set and leaves it alone.
    if (rc != 0) {
        s->failure_ = mqtt::refusedConnect(rc);
        return;
    }
    s->connecting_ = false;
    // Set before up(), so that a value changing on another thread while up() runs passes the
    // caller's connected() check and is queued.
    s->connected_.store(true, std::memory_order_release);
    s->backoff_.connected();
    s->events_.up();
}

void MqttSession::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* s = static_cast<MqttSession*>(self);
    // The first failure holds the real cause, such as the broker's refusal; the disconnect is its
    // consequence.
    if (s->failure_)
        return;
    const int saved = errno;
    if (s->connecting_)
        s->failure_ = s->connectFailed(rc, saved);
    else
        s->failure_ = rc == 0 ? mqtt::Failure{LinkProblem::Lost, "the broker ended the connection"}
                              : mqtt::Failure{LinkProblem::Lost,
                                              "the connection to the broker was lost: " + libraryText(rc, saved)};
}

void MqttSession::onMessage(mosquitto*, void* self, const mosquitto_message* m)
{
    auto* s = static_cast<MqttSession*>(self);
    if (!m || !m->topic)
        return;
    // The payload is not null-terminated and belongs to the library, so the view holds only during
    // the callback. An empty message may have a null payload and becomes an empty view.
    const std::string_view payload(static_cast<const char*>(m->payload),
                                   m->payload ? static_cast<std::size_t>(m->payloadlen) : 0);
    s->events_.message(m->topic, payload, m->retain);
}

void MqttSession::onPublish(mosquitto*, void* self, int mid)
{
    // With QoS 1 the library calls this when the broker has acknowledged the message, which is
    // what drained() waits for.
    static_cast<MqttSession*>(self)->unacknowledged_.erase(mid);
}

void MqttSession::onLog(mosquitto* client, void* self, int level, const char* text)
{
    auto* s = static_cast<MqttSession*>(self);
    if (level != MOSQ_LOG_ERR || !s->connecting_)
        return;
    // Asked here because the TLS session still exists during this callback and may be gone once
    // the library returns.
    s->noteTls(client);
    // Later errors tend to follow from the first, so that one is kept, cut to 200 characters.
    if (text && s->tlsSaid_.empty())
        s->tlsSaid_ = std::string(text).substr(0, 200);
}

} // namespace dravon38
