/*
 * Keeps the panel's cache in step with what the machine publishes and matches writes to their
 * answers. The session calls up, down and message, and message sorts what arrives by topic into
 * status, value and reply. Writes go the other way: send files each in pending_ under a fresh id
 * and publishes it; an answer, a failed publish or a lost link takes it out and settles it.
 * pending_ is reached both from send and from the session's callbacks, so pendingMutex_ guards it.
 */
#include "platform/link/mqtt/MqttLink.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"
#include "platform/link/ValueRules.h"
#include "platform/link/mqtt/FlatJson.h"

#include <random>
#include <vector>

namespace dravon38 {

namespace {

// Ids stay unique across restarts of a panel that keeps its client id: a
// late answer to a write of an earlier run never settles one of this run.
std::string randomStem()
{
    std::random_device device;
    std::uniform_int_distribution<std::uint32_t> word;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string stem;
    // Two 32-bit words give 16 hex digits, each word lowest digit first: 0x12345678 becomes
    // "87654321". send appends a counter, so the ids of a run end in -1, -2 and so on.
    for (std::uint32_t w : {word(device), word(device)})
        for (int i = 0; i < 8; ++i, w >>= 4)
            stem += Hex[w & 0xF];
    return stem;
}

// A piece of outside text for a report: short, one line.
std::string shown(std::string_view text)
{
    std::string s;
    for (const char c : text.substr(0, 120))
        s += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (text.size() > 120)
        s += "...";
    return s;
}

} // namespace

// Members are built in the order the header declares them. settings_ takes over the argument
// first, so the others must read settings_ and not the moved-from parameter; session_ comes last,
// when all that its callbacks use exists.
MqttLink::MqttLink(MqttLinkSettings settings, Fehlermelder* reporter)
    : settings_(std::move(settings)), topics_(settings_.prefix), replyTopic_(topics_.reply(settings_.session.clientId)),
      idStem_(randomStem()), cache_(settings_.maxNames), reports_(reporter, "MQTT"), session_(settings_.session, *this)
{
}

MqttLink::~MqttLink()
{
    stop();
}

void MqttLink::start()
{
    session_.start();
}

void MqttLink::stop() noexcept
{
    // The exchange lets one caller through, so an explicit stop followed by the destructor's does
    // the work once.
    if (stopped_.exchange(true))
        return;
    // The session ends first; after that the remaining writes are settled and the cache is marked
    // as stopped.
    session_.stop();
    try {
        lose("the link was stopped before the machine answered");
        cache_.linkDown(LinkProblem::Stopped, "the link was stopped");
    } catch (...) {
        // Stopping goes on whatever the cache's observer does.
    }
}

std::string MqttLink::describe() const
{
    const MqttEndpoint& e = settings_.session.endpoint;
    const bool v6 = e.host.find(':') != std::string::npos;
    std::string d = e.tls ? "mqtts://" : "mqtt://";
    d.append(v6 ? "[" + e.host + "]" : e.host).append(":").append(std::to_string(e.port));
    return d.append(", prefix ").append(settings_.prefix);
}

std::shared_ptr<PendingWrite> MqttLink::send(std::string_view name, const Variant& value)
{
    // encodeName passes a NUL through unchanged and MQTT topics must be UTF-8, so such names are
    // stopped before a topic is made of them.
    if (name.empty() || name.find('\0') != std::string_view::npos || !json::isUtf8(name))
        throw PlatformError(errorNumber::InvalidCall, "'" + shown(name) + "' can not name a variable on the link",
                            "MachineLink");
    if (!cache_.up())
        throw WriteFailed(WriteFailed::Reason::LinkDown, "Not sent to the machine: " + cache_.link().reason);

    const auto now = std::chrono::steady_clock::now();
    auto write = std::make_shared<PendingWrite>(name, settings_.writeTimeout);
    std::string id;
    {
        const std::lock_guard<std::mutex> l(pendingMutex_);
        // Writes nobody waits for any more are forgotten, answered or not.
        std::erase_if(pending_, [&](const auto& p) { return p.second.forgetAt <= now; });
        id = idStem_ + "-" + std::to_string(++nextId_);
    }
    std::string payload = mqtt::encodeWrite({value, id, replyTopic_});
    {
        // The entry must be in place before publish, or a quick answer or failure would find no
        // write to settle. It outlives the write timeout by five seconds, 7 s in all with the
        // default 2000 ms, and is then dropped by a later send.
        const std::lock_guard<std::mutex> l(pendingMutex_);
        pending_.emplace(id, Waiting{write, now + settings_.writeTimeout + std::chrono::seconds(5)});
    }
    session_.publish(topics_.write(name), std::move(payload), false, [this, id] {
        settle(id, PendingWrite::Outcome::Lost, "Not sent to the machine: the connection to the broker had ended");
    });
    return write;
}

// Whoever removes the entry settles the write, so a second answer or one after a loss finds
// nothing and is ignored. The write is moved out under the lock and settled after its release, so
// code run by the settling can call send without blocking on pendingMutex_.
void MqttLink::settle(const std::string& id, PendingWrite::Outcome outcome, const std::string& reason)
{
    std::shared_ptr<PendingWrite> write;
    {
        const std::lock_guard<std::mutex> l(pendingMutex_);
        const auto it = pending_.find(id);
        if (it == pending_.end())
            return;
        write = std::move(it->second.write);
        pending_.erase(it);
    }
    write->settle(outcome, reason);
}

void MqttLink::lose(const std::string& why)
{
    std::vector<std::shared_ptr<PendingWrite>> lost;
    {
        const std::lock_guard<std::mutex> l(pendingMutex_);
        for (auto& p : pending_)
            lost.push_back(std::move(p.second.write));
        pending_.clear();
    }
    for (const auto& w : lost)
        w->settle(PendingWrite::Outcome::Lost, why);
}

void MqttLink::linkLost(LinkProblem problem, const std::string& why)
{
    machineOnline_ = false;
    // The cache goes down before the pending writes are cleared, so a send that checks the link
    // from here on throws and adds no new entry.
    cache_.linkDown(problem, why);
    lose("The link went down before the machine answered: " + why);
}

// A broker connection alone does not bring the link up; that waits for "online" on the status
// topic. Both flags start afresh because they describe this connection, and the value subscription
// made here already fetches the retained values.
void MqttLink::up()
{
    sawOffline_ = false;
    machineOnline_ = false;
    cache_.linkDown(LinkProblem::MachineOffline, "connected to the broker, waiting for the machine's status");
    session_.subscribe(topics_.status());
    session_.subscribe(topics_.valueFilter());
    session_.subscribe(replyTopic_);
}

void MqttLink::down(LinkProblem problem, const std::string& why)
{
    linkLost(problem, why);
    reports_.reportOnce("link", linkError::LinkLost, "Link " + describe() + " down: " + why);
}

void MqttLink::message(std::string_view topic, std::string_view payload, bool)
{
    const mqtt::Topics::Parsed p = topics_.parse(topic);
    switch (p.kind) {
    case mqtt::Topics::Kind::Status:
        status(payload);
        break;
    case mqtt::Topics::Kind::Value:
        if (p.malformed)
            reports_.reportOnce("topic", linkError::BadTopic,
                                "Topic '" + shown(topic) + "' names no variable; further ones are not reported");
        else
            value(p.name, payload);
        break;
    case mqtt::Topics::Kind::Reply:
        if (topic == replyTopic_)
            reply(payload);
        break;
    // Writes of panels and foreign topics are passed over in silence.
    default:
        break;
    }
}

void MqttLink::status(std::string_view payload)
{
    if (payload == mqtt::Online) {
        reports_.clear("status");
        // A repeated "online" changes nothing, which spares a second linkUp.
        if (machineOnline_)
            return;
        machineOnline_ = true;
        // A machine that went offline on this connection has come back: every
        // value is fetched again, and counts as good only once it is here.
        if (sawOffline_)
            session_.subscribe(topics_.valueFilter());
        cache_.linkUp();
        // The return to service is reported only if clear finds an outage reported under "link",
        // so a first connection without trouble stays quiet.
        if (reports_.clear("link"))
            reports_.report(linkError::LinkRestored, "Link " + describe() + " up again, the machine online");
        return;
    }
    // Anything but "online" counts as offline, an unreadable status included, so the next "online"
    // subscribes to the values again.
    sawOffline_ = true;
    if (payload == mqtt::Offline) {
        reports_.clear("status");
        linkLost(LinkProblem::MachineOffline, "the machine is offline");
        reports_.reportOnce("link", linkError::LinkLost, "Link " + describe() + " down: the machine is offline");
        return;
    }
    reports_.reportOnce("status", linkError::BadMessage,
                        "The machine's status '" + shown(payload) + "' is neither online nor offline");
    linkLost(LinkProblem::MachineOffline, "the machine's status is unknown");
}

void MqttLink::value(const std::string& name, std::string_view payload)
{
    std::string error;
    auto m = mqtt::decodeValue(payload, error);
    if (m) {
        if (auto problem = valueProblem(name, m->value)) {
            error = std::move(*problem);
            m.reset();
        }
    }
    // A value that can not be decoded or breaks the value rules still goes to the cache, as a
    // refusal under its name. Either call returns false when the name finds no room, and then only
    // the full cache is reported, not the fault in the value.
    const bool held = m ? cache_.take(name, std::move(m->value), m->quality) : cache_.refuse(name);
    if (!held) {
        reports_.reportOnce("full", linkError::TooManyNames,
                            "More than " + std::to_string(settings_.maxNames) + " variables arrive; '" + shown(name) +
                                "' and further new ones are dropped");
        return;
    }
    // The report key contains the name, so each variable has its own fault state, and a good value
    // ends just that one.
    if (m)
        reports_.clear("value " + name);
    else
        reports_.reportOnce("value " + name, linkError::BadMessage,
                            "The value of '" + shown(name) + "' can not be taken: " + shown(error));
}

void MqttLink::reply(std::string_view payload)
{
    std::string error;
    const auto r = mqtt::decodeReply(payload, error);
    if (!r) {
        reports_.reportOnce("reply", linkError::BadMessage, "An answer to a write can not be read: " + shown(error));
        return;
    }
    // The id alone picks the write; an answer with an id no longer in pending_ has no effect.
    settle(r->id, r->ok ? PendingWrite::Outcome::Accepted : PendingWrite::Outcome::Refused, r->error);
}

} // namespace dravon38
