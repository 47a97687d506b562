/*
 * Builds and reads the MQTT topics and JSON payloads that pass between a machine and its panels.
 * Names go through encodeName on the way into a topic and through decodeName inside Topics::parse
 * on the way back, so a name stays one topic level even with a '/' in it. The decoders share one
 * path: size limit, flat JSON parse, then checks member by member, with nullopt and a text in
 * error at the first thing that does not fit. Nothing is remembered between calls; Topics holds
 * just its prefix.
 */
#include "platform/link/mqtt/MqttContract.h"

#include "platform/link/mqtt/FlatJson.h"

namespace dravon38::mqtt {

namespace {

std::optional<json::FlatObject> object(std::string_view payload, std::string& error)
{
    // The size is tested before parsing, so an oversized payload costs no parse. Exactly 65536
    // bytes still pass, 65537 do not.
    if (payload.size() > MaxPayload) {
        error = "payload of " + std::to_string(payload.size()) + " bytes is larger than the " +
                std::to_string(MaxPayload) + " a message may have";
        return std::nullopt;
    }
    return json::parseObject(payload, error);
}

// A text member, or nullopt with error set.
std::optional<std::string> textMember(const json::FlatObject& o, std::string_view key, std::string& error)
{
    const json::Member* m = o.find(key);
    // get yields a null pointer when the member holds another type, so a missing member and a
    // mistyped one end in the same error.
    const std::string* text = m ? m->value.get<std::string>() : nullptr;
    if (!text) {
        error = "\"" + std::string(key) + "\" missing or not a text";
        return std::nullopt;
    }
    return *text;
}

std::optional<Variant> valueMember(const json::FlatObject& o, std::string& error)
{
    const json::Member* m = o.find("value");
    if (!m) {
        error = "\"value\" missing";
        return std::nullopt;
    }
    // A message carries one plain Variant, so nested JSON is turned away here instead of being
    // passed on as a value.
    if (m->structured) {
        error = "\"value\" is an object or an array";
        return std::nullopt;
    }
    return m->value;
}

// Cuts a text at a character boundary, at most max bytes.
std::string cut(std::string text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx)
    // the cut would split a character, so it moves back. With max 200 and a two-byte character at
    // 199 and 200, end goes to 199 and the whole character is left out.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    text.resize(end);
    return text;
}

} // namespace

std::string encodeName(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 8);
    for (const char c : name) {
        // '%' has to be escaped along with the three topic characters, or decoding would be
        // ambiguous: "a/b" becomes "a%2Fb", while a name that really reads "a%2Fb" becomes
        // "a%252Fb".
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '/':
            out += "%2F";
            break;
        case '+':
            out += "%2B";
            break;
        case '#':
            out += "%23";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decodeName(std::string_view level)
{
    std::string out;
    out.reserve(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
        const char c = level[i];
        if (c == '/' || c == '+' || c == '#' || c == '\0')
            return std::nullopt;
        if (c != '%') {
            out += c;
            continue;
        }
        // Two more characters must follow the '%'. In "ab%2" i is 2 and the size 4, so the level
        // is refused; in "%25" i is 0 and the size 3, so it goes on.
        if (i + 2 >= level.size())
            return std::nullopt;
        const std::string_view code = level.substr(i + 1, 2);
        // Hex letters are taken in either case, though encodeName writes capitals.
        if (code == "25")
            out += '%';
        else if (code == "2F" || code == "2f")
            out += '/';
        else if (code == "2B" || code == "2b")
            out += '+';
        else if (code == "23")
            out += '#';
        else
            return std::nullopt;
        i += 2;
    }
    // An empty level, as in "<prefix>/v/", names nothing and counts as undecodable.
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<std::string> prefixProblem(std::string_view prefix)
{
    if (prefix.empty())
        return "the topic prefix is empty";
    // NUL needs a search of its own: the literal "+#" ends at its terminator, so find_first_of can
    // not look for one.
    if (prefix.find_first_of("+#") != std::string_view::npos || prefix.find('\0') != std::string_view::npos)
        return "the topic prefix holds '+', '#' or a NUL";
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string_view::npos)
        return "the topic prefix has an empty level";
    if (!json::isUtf8(prefix))
        return "the topic prefix is not UTF-8";
    return std::nullopt;
}

Topics::Topics(std::string prefix) : prefix_(std::move(prefix)) {}

std::string Topics::status() const
{
    return prefix_ + "/status";
}

std::string Topics::value(std::string_view name) const
{
    return prefix_ + "/v/" + encodeName(name);
}

std::string Topics::write(std::string_view name) const
{
    return prefix_ + "/w/" + encodeName(name);
}

std::string Topics::reply(std::string_view clientId) const
{
    return prefix_ + "/r/" + encodeName(clientId);
}

std::string Topics::valueFilter() const
{
    return prefix_ + "/v/#";
}

std::string Topics::writeFilter() const
{
    return prefix_ + "/w/#";
}

Topics::Parsed Topics::parse(std::string_view topic) const
{
    Parsed p;
    // The length test comes first because it keeps topic[prefix_.size()] in range. The '/' test
    // keeps a longer first level apart: with prefix "dravon38", "dravon38x/status" is Other.
    if (topic.size() <= prefix_.size() || !topic.starts_with(prefix_) || topic[prefix_.size()] != '/')
        return p;
    const std::string_view rest = topic.substr(prefix_.size() + 1);
    if (rest == "status") {
        p.kind = Kind::Status;
        return p;
    }
    const std::string_view kinds = "vwr";
    // "v" alone stays Other, whereas "v/" passes and is then marked malformed for its empty name.
    if (rest.size() < 2 || rest[1] != '/' || kinds.find(rest[0]) == std::string_view::npos)
        return p;
    p.kind = rest[0] == 'v' ? Kind::Value : rest[0] == 'w' ? Kind::Write : Kind::Reply;
    // A further level, as in "v/a/b", fails in decodeName on its raw '/'. The kind stays set
    // beside malformed, so a caller can tell a bad variable topic from a foreign one.
    if (auto name = decodeName(rest.substr(2)))
        p.name = std::move(*name);
    else
        p.malformed = true;
    return p;
}

std::string encodeValue(const Variant& value, ValueState quality)
{
    json::ObjectWriter w;
    w.value("value", value);
    // Good is expressed by leaving the member out; decodeValue starts from Good and so reads it
    // back the same.
    if (quality == ValueState::Uncertain)
        w.text("quality", "uncertain");
    else if (quality == ValueState::Bad)
        w.text("quality", "bad");
    return w.str();
}

std::optional<ValueMessage> decodeValue(std::string_view payload, std::string& error)
{
    // Caught before the parser so that a withdrawn value gets its own text, not a JSON error. The
    // caller still sees a failure.
    if (payload.empty()) {
        error = "empty payload: the value was withdrawn";
        return std::nullopt;
    }
    const auto o = object(payload, error);
    if (!o)
        return std::nullopt;
    auto value = valueMember(*o, error);
    if (!value)
        return std::nullopt;
    ValueMessage m{std::move(*value), ValueState::Good};
    if (const json::Member* q = o->find("quality")) {
        const std::string* text = q->value.get<std::string>();
        if (text && *text == "good") {
            m.quality = ValueState::Good;
        } else if (text && *text == "uncertain") {
            m.quality = ValueState::Uncertain;
        } else if (text && *text == "bad") {
            m.quality = ValueState::Bad;
        } else {
            error = "\"quality\" is not \"good\", \"uncertain\" or \"bad\"";
            return std::nullopt;
        }
    }
    return m;
}

std::string encodeWrite(const WriteRequest& request)
{
    return json::ObjectWriter{}.value("value", request.value).text("id", request.id).text("reply", request.reply).str();
}

std::optional<WriteRequest> decodeWrite(std::string_view payload, std::string& error)
{
    const auto o = object(payload, error);
    if (!o)
        return std::nullopt;
    auto value = valueMember(*o, error);
    // Each step runs only if the one before succeeded, so error keeps the text of the first
    // failure and a set reply implies that value and id are set too.
    auto id = value ? textMember(*o, "id", error) : std::nullopt;
    auto reply = id ? textMember(*o, "reply", error) : std::nullopt;
    if (!reply)
        return std::nullopt;
    return WriteRequest{std::move(*value), std::move(*id), std::move(*reply)};
}

std::string encodeReply(const WriteReply& reply)
{
    json::ObjectWriter w;
    w.text("id", reply.id).value("ok", Variant(reply.ok));
    if (!reply.ok)
        w.text("error", reply.error);
    return w.str();
}

std::optional<WriteReply> decodeReply(std::string_view payload, std::string& error)
{
    const auto o = object(payload, error);
    if (!o)
        return std::nullopt;
    auto id = textMember(*o, "id", error);
    if (!id)
        return std::nullopt;
    const json::Member* ok = o->find("ok");
    // Only a JSON boolean will do; a text "true" is an error, since the outcome of the write must
    // not be guessed.
    const bool* flag = ok ? ok->value.get<bool>() : nullptr;
    if (!flag) {
        error = "\"ok\" missing or not true or false";
        return std::nullopt;
    }
    WriteReply r{std::move(*id), *flag, {}};
    if (!r.ok) {
        const json::Member* e = o->find("error");
        const std::string* text = e ? e->value.get<std::string>() : nullptr;
        // A refusal stands even if its reason is missing, empty or not a text: the write still has
        // to be settled, so a stock text fills in and the message is not rejected.
        r.error = text && !text->empty() ? cut(*text, MaxReasonLength) : "refused without a reason";
    }
    return r;
}

} // namespace dravon38::mqtt
