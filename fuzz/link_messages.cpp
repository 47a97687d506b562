// What a broker may hand the panel's link, on any bytes: the first line a
// topic, the rest a payload. The topic parses into the same kind and name it
// is built from again; a payload the link takes as a value, a write or an
// answer is written back and read again to the same thing; the rules for the
// screen's values and the cache take whatever is decoded; nothing throws.
#include "FuzzContract.h"

#include "platform/link/ValueCache.h"
#include "platform/link/ValueRules.h"
#include "platform/link/mqtt/FlatJson.h"
#include "platform/link/mqtt/MqttContract.h"

using namespace dravon38;
using fuzz::expect;

namespace {

void topic(std::string_view t)
{
    const mqtt::Topics topics("dravon38");
    const mqtt::Topics::Parsed p = topics.parse(t);
    if (p.kind == mqtt::Topics::Kind::Value && !p.malformed) {
        const mqtt::Topics::Parsed again = topics.parse(topics.value(p.name));
        expect(again.kind == mqtt::Topics::Kind::Value && again.name == p.name, "a value topic builds back");
    }
    const std::string_view level = t.substr(std::min(t.size(), t.rfind('/') + 1));
    if (const auto name = mqtt::decodeName(level))
        expect(mqtt::decodeName(mqtt::encodeName(*name)) == *name, "a decoded name encodes back");
}

void value(std::string_view payload)
{
    std::string error;
    const auto m = mqtt::decodeValue(payload, error);
    expect(m.has_value() || !error.empty(), "a refused value says why");
    if (payload.size() > mqtt::MaxPayload)
        expect(!m, "a payload above the limit is refused");
    if (!m)
        return;
    expect(m->quality == ValueState::Good || m->quality == ValueState::Uncertain || m->quality == ValueState::Bad,
           "a machine's quality is good, uncertain or bad");
    (void)valueProblem("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchist>", m->value);
    (void)valueProblem("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>", m->value);
    const auto again = mqtt::decodeValue(mqtt::encodeValue(m->value, m->quality), error);
    expect(again && again->value == m->value && again->quality == m->quality, "a value writes back as it was read");

    ValueCache cache(4);
    cache.linkUp();
    cache.take("v", m->value, m->quality);
    Variant held;
    expect(cache.read("v", held) && held == m->value, "the cache gives back what it took");
    expect(cache.state("v") == m->quality, "the cache gives the machine's quality while the link is up");
}

void write(std::string_view payload)
{
    std::string error;
    const auto w = mqtt::decodeWrite(payload, error);
    if (!w)
        return;
    const auto again = mqtt::decodeWrite(mqtt::encodeWrite(*w), error);
    expect(again && again->value == w->value && again->id == w->id && again->reply == w->reply,
           "a write writes back as it was read");
}

void reply(std::string_view payload)
{
    std::string error;
    const auto r = mqtt::decodeReply(payload, error);
    if (!r)
        return;
    expect(r->error.size() <= mqtt::MaxReasonLength, "a refusal's reason is cut to its length");
    expect(r->ok == r->error.empty(), "a refusal has a reason, an acceptance none");
    // The reason is cut at a character's start, so it is UTF-8 still and writes back.
    const auto again = mqtt::decodeReply(mqtt::encodeReply(*r), error);
    expect(again && again->id == r->id && again->ok == r->ok && again->error == r->error,
           "an answer writes back as it was read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const std::size_t end = input.find('\n');
    const std::string_view t = input.substr(0, end);
    const std::string_view payload = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    try {
        topic(t);
        value(payload);
        write(payload);
        reply(payload);
    } catch (const std::exception&) {
        expect(false, "the link's decoding or writing back threw");
    }
    return 0;
}
