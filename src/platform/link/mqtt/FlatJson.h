#pragma once

#include <dravon38/Variant.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The JSON of the machine link: one object per message, whose members are
// plain values. Our own small reader and writer, strict about the grammar
// (RFC 8259: no comments, no trailing commas, UTF-8 only, no duplicate keys),
// because every message comes from outside and may be anything.
namespace dravon38::json {

// One member of an object. A member whose value is itself an object or an
// array is kept as `structured` with an empty value: a later version of the
// contract may add such members, and a reader that does not know them skips them.
struct Member {
    std::string key;
    Variant value;
    bool structured = false;
};

struct FlatObject {
    std::vector<Member> members;
    // The member named key, or null.
    const Member* find(std::string_view key) const noexcept;
};

// Numbers become variants as the link carries them: a number written without
// fraction and exponent is a 16-bit integer when it fits -32768..32767, else a
// 32-bit integer when it fits, else a double; every other number is a double.
// Strings become text, true and false Booleans, null Null.
//
// nullopt with `error` set (a short English text) when text is not one JSON
// object, or a number does not fit a double, or nesting goes deeper than 32.
std::optional<FlatObject> parseObject(std::string_view text, std::string& error);

// Writes one flat object, member by member in the order added.
class ObjectWriter {
public:
    // Null and Empty are written as null, Booleans as true/false, integers as
    // such, doubles so that they read back as doubles (5.0, never 5). Throws
    // PlatformError (13) for a value JSON cannot carry: bytes, a double that
    // is not finite, a text that is not UTF-8.
    ObjectWriter& value(std::string_view key, const Variant& value);
    // A text member (ids, reasons), the same as value() with a text variant.
    ObjectWriter& text(std::string_view key, std::string_view text);
    std::string str() const;

private:
    void key(std::string_view k);
    std::string out_;
};

// value as JSON text (650, 2.5, "WR1", true, null); throws like ObjectWriter::value.
std::string valueText(const Variant& value);

// text as a JSON string with its quotes; throws PlatformError (13) when it is not UTF-8.
std::string quoted(std::string_view text);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view text) noexcept;

} // namespace dravon38::json
