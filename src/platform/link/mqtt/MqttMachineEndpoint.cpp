/*
 * Puts one machine on the broker and lets clients write to it. On a new connection up() queues the
 * values, then the status, then the subscription, and the session sends them in that order. An
 * incoming write passes from message() to write(), which decodes it, hands it to the machine and
 * queues the answer. up(), down() and message() run on the session's thread, while publish() may
 * come from another one; both meet in the session's queue.
 */
#include "platform/link/mqtt/MqttMachineEndpoint.h"

#include "platform/PlatformError.h"
#include "platform/link/LinkErrors.h"

namespace dravon38 {

MqttSessionSettings MqttMachineEndpoint::withWill(MqttSessionSettings s, const mqtt::Topics& topics)
{
    // The topic comes from topics_, so topics_ must be declared ahead of session_ in the class:
    // members are built in declaration order.
    s.will = MqttSessionSettings::Will{topics.status(), std::string(mqtt::Offline)};
    return s;
}

MqttMachineEndpoint::MqttMachineEndpoint(MqttSessionSettings session, std::string prefix, ServedMachine& machine,
                                         Fehlermelder* reporter)
    : topics_(std::move(prefix)), machine_(machine), reports_(reporter, "MQTT"),
      session_(withWill(std::move(session), topics_), *this)
{
}

MqttMachineEndpoint::~MqttMachineEndpoint()
{
    stop(std::chrono::milliseconds(0));
}

void MqttMachineEndpoint::start()
{
    session_.start();
}

void MqttMachineEndpoint::stop(std::chrono::milliseconds drain) noexcept
{
    // A clean disconnect sends no last will: the machine says it itself.
    if (session_.connected()) {
        // stop() is noexcept, so an exception from building these strings or the queue entry would
        // end the program.
        try {
            session_.publish(topics_.status(), std::string(mqtt::Offline), true);
        } catch (...) {
            // Without memory for the goodbye, the broker still has the will.
        }
    }
    // The goodbye above is merely queued; the drain is the time the session's thread gets to send
    // it and see it acknowledged.
    session_.stop(drain);
}

void MqttMachineEndpoint::publishValue(const std::string& name, const Variant& value)
{
    // One value that can not be encoded is reported and skipped, so that up() still goes on to the
    // remaining values and the status.
    try {
        session_.publish(topics_.value(name), mqtt::encodeValue(value), true);
    } catch (const PlatformError& e) {
        reports_.reportOnce("value " + name, linkError::BadMessage,
                            "'" + name + "' is not published: " + e.description());
    }
}

void MqttMachineEndpoint::publish(const std::string& name, const Variant& value)
{
    // The connection may still drop after this check; the session then discards the queued value
    // itself.
    if (session_.connected())
        publishValue(name, value);
}

void MqttMachineEndpoint::up()
{
    // The panels count a value only once they have it from a machine that
    // is online: all values first, then the status.
    machine_.everything([this](const std::string& name, const Variant& value) { publishValue(name, value); });
    session_.publish(topics_.status(), std::string(mqtt::Online), true);
    session_.subscribe(topics_.writeFilter());
    if (reports_.clear("link"))
        reports_.report(linkError::LinkRestored, "Connected to the broker again");
}

void MqttMachineEndpoint::down(LinkProblem, const std::string& why)
{
    // The machine has no screen: the log says why.
    reports_.reportOnce("link", linkError::LinkLost, "Broker connection down: " + why);
}

void MqttMachineEndpoint::message(std::string_view topic, std::string_view payload, bool)
{
    const mqtt::Topics::Parsed p = topics_.parse(topic);
    if (p.kind != mqtt::Topics::Kind::Write)
        return;
    if (p.malformed) {
        reports_.reportOnce("topic", linkError::BadTopic, "A write's topic names no variable; not answered");
        return;
    }
    write(p.name, payload);
}

void MqttMachineEndpoint::write(const std::string& name, std::string_view payload)
{
    std::string error;
    const auto request = mqtt::decodeWrite(payload, error);
    if (!request) {
        reports_.reportOnce("write", linkError::BadMessage, "A write that can not be read is not answered: " + error);
        return;
    }
    // Checked before the machine sees the value: a write that can not be answered is not carried
    // out either.
    const mqtt::Topics::Parsed reply = topics_.parse(request->reply);
    if (reply.kind != mqtt::Topics::Kind::Reply || reply.malformed) {
        reports_.reportOnce("reply", linkError::BadMessage,
                            "A write whose reply topic lies outside " + topics_.prefix() + "/r/ is not answered");
        return;
    }
    std::optional<std::string> refusal;
    try {
        // Values the machine hands to the callback during this call are queued ahead of the
        // answer, so the broker gets them first.
        refusal = machine_.write(name, request->value,
                                 [this](const std::string& n, const Variant& v) { publishValue(n, v); });
    } catch (const std::exception& e) {
        refusal = std::string("the machine could not take it: ") + e.what();
    }
    // No refusal gives true with an empty text; a refusal "too large" gives false with that text.
    mqtt::WriteReply answer{request->id, !refusal, refusal.value_or(std::string{})};
    try {
        // Not retained, unlike the values: an answer concerns one request and must not reach a
        // later subscriber.
        session_.publish(request->reply, mqtt::encodeReply(answer), false);
    } catch (const PlatformError&) {
        // A reason that is not UTF-8 can not travel; the refusal still must.
        answer.error = "refused";
        session_.publish(request->reply, mqtt::encodeReply(answer), false);
    }
}

} // namespace dravon38
