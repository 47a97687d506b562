#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The MQTT wire contract between a machine and its panels, in one place: the
// topics, the payloads and their limits (docs/mqtt-link.md describes it for
// whoever writes the machine's side). Pure functions, no network.
namespace dravon38::mqtt {

inline constexpr std::string_view DefaultPrefix = "dravon38";
inline constexpr std::string_view Online = "online";
inline constexpr std::string_view Offline = "offline";
// A payload above this is refused unread: no value of the screen comes near
// it, and a hostile or broken peer must not make the panel parse megabytes.
inline constexpr std::size_t MaxPayload = 64 * 1024;

// A variable name as one topic level: only '%', '/', '+' and '#' are written
// as %25, %2F, %2B and %23.
std::string encodeName(std::string_view name);
// The name of an encoded level; nullopt for a level encodeName cannot have
// made (another '%' sequence, a raw '/', '+' or '#').
std::optional<std::string> decodeName(std::string_view level);

// Nullopt when prefix can prefix the topics, else why not (empty, wildcards,
// empty levels, NUL).
std::optional<std::string> prefixProblem(std::string_view prefix);

// The topics below one prefix.
class Topics {
public:
    explicit Topics(std::string prefix);

    const std::string& prefix() const noexcept { return prefix_; }
    std::string status() const;                         // <prefix>/status
    std::string value(std::string_view name) const;     // <prefix>/v/<name>
    std::string write(std::string_view name) const;     // <prefix>/w/<name>
    std::string reply(std::string_view clientId) const; // <prefix>/r/<client id>
    std::string valueFilter() const;                    // <prefix>/v/#
    std::string writeFilter() const;                    // <prefix>/w/#

    enum class Kind { Status, Value, Write, Reply, Other };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name;       // the variable (Value, Write) or the client id (Reply)
        bool malformed = false; // below v/, w/ or r/, but not one encoded level
    };
    Parsed parse(std::string_view topic) const;

private:
    std::string prefix_;
};

// Machine to panels, on <prefix>/v/<name>: {"value": V, "quality": "good" | "uncertain" | "bad"}.
struct ValueMessage {
    Variant value;
    ValueState quality = ValueState::Good; // Good, Uncertain or Bad
};
std::string encodeValue(const Variant& value, ValueState quality = ValueState::Good);
// nullopt with error set for a payload that is too large, not JSON, or whose
// "value" is missing or nested, or whose "quality" is not one of the three.
std::optional<ValueMessage> decodeValue(std::string_view payload, std::string& error);

// Panel to machine, on <prefix>/w/<name>: {"value": V, "id": "...", "reply": "<prefix>/r/<client id>"}.
struct WriteRequest {
    Variant value;
    std::string id;
    std::string reply;
};
std::string encodeWrite(const WriteRequest& request);
std::optional<WriteRequest> decodeWrite(std::string_view payload, std::string& error);

// Machine to the writing panel, on the reply topic: {"id": "...", "ok": true}
// or {"id": "...", "ok": false, "error": "..."}.
struct WriteReply {
    std::string id;
    bool ok = false;
    std::string error; // why the machine refused; empty when ok
};
std::string encodeReply(const WriteReply& reply);
std::optional<WriteReply> decodeReply(std::string_view payload, std::string& error);

// The longest refusal text a panel keeps; the machine's text is cut there.
inline constexpr std::size_t MaxReasonLength = 200;

} // namespace dravon38::mqtt
