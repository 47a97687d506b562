// The link's JSON reader and writer on bytes: every message comes from
// outside, so good and malformed objects sit side by side in one table.
#include "platform/link/mqtt/FlatJson.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dravon38::json {
namespace {

struct Case {
    const char* name;
    std::string input;
    // Compared only when error is null; the refused inputs leave it empty.
    Variant expected;            // of member "v"
    const char* error = nullptr; // part of the error text; null: parses
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ReadingAnObject : public ::testing::TestWithParam<Case> {};

// A refused input must give no object and an error that contains the case's text; a part is
// enough, so the rest of the wording may change. An accepted one must have a member "v" whose
// value matches in type as well as in number, which is how 1234 as int16 is told from 1234 as
// int32.
TEST_P(ReadingAnObject, GivesTheValueOrSaysWhatIsWrong)
{
    const Case& c = GetParam();
    std::string error;
    const auto o = parseObject(c.input, error);
    if (c.error) {
        ASSERT_FALSE(o) << "parsed what it should refuse";
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(o) << error;
    const Member* m = o->find("v");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadingAnObject,
    ::testing::Values(
        Case{"SmallIntegerIs16Bit", R"({"v": 1234})", Variant(std::int16_t{1234})},
        Case{"Lowest16Bit", R"({"v":-32768})", Variant(std::int16_t{-32768})},
        Case{"Above16BitIs32Bit", R"({"v":32768})", Variant(std::int32_t{32768})},
        Case{"Lowest32Bit", R"({"v":-2147483648})", Variant(std::int32_t{-2147483647 - 1})},
        Case{"Above32BitIsDouble", R"({"v":2147483648})", Variant(2147483648.0)},
        Case{"BeyondInt64IsDouble", R"({"v":123456789012345678901234})", Variant(1.2345678901234568e23)},
        Case{"FractionIsDouble", R"({"v":1.0})", Variant(1.0)},
        Case{"ExponentIsDouble", R"({"v":1e3})", Variant(1000.0)},
        Case{"MinusZeroIs16BitZero", R"({"v":-0})", Variant(std::int16_t{0})},
        Case{"Text", R"({"v":"WR1"})", Variant(std::string("WR1"))},
        Case{"Escapes", R"({"v":"a\"b\\c\/d\n\u00e4\ud83d\ude00"})",
             Variant(std::string("a\"b\\c/d\n\xc3\xa4\xf0\x9f\x98\x80"))},
        Case{"RawUtf8", "{\"v\":\"\xc3\xa4\"}", Variant(std::string("\xc3\xa4"))},
        Case{"True", R"({"v":true})", Variant(true)}, Case{"False", R"({"v":false})", Variant(false)},
        Case{"Null", R"({"v":null})", Variant(Null{})},
        Case{"BlanksAround", " \t\r\n{ \"v\" : 5 , \"w\" : 6 }\n", Variant(std::int16_t{5})},
        Case{"NestedMemberSkipped", R"({"x":{"a":[1,{"b":null}]},"v":7})", Variant(std::int16_t{7})},
        Case{"Empty", "", {}, "empty"}, Case{"NotJson", "hello", {}, "not a JSON object"},
        Case{"TopLevelArray", "[1]", {}, "not a JSON object"}, Case{"Unterminated", R"({"v":1)", {}, "expected"},
        Case{"TrailingComma", R"({"v":1,})", {}, "name in quotes"}, Case{"TextAfter", R"({"v":1} x)", {}, "text after"},
        Case{"DuplicateKey", R"({"v":1,"v":2})", {}, "twice"}, Case{"LeadingZero", R"({"v":01})", {}, "expected"},
        Case{"BarePoint", R"({"v":1.})", {}, "malformed number"},
        Case{"PlusSign", R"({"v":+1})", {}, "malformed value"},
        Case{"HugeExponent", R"({"v":1e999})", {}, "out of range"},
        Case{"NaNWord", R"({"v":NaN})", {}, "malformed value"}, Case{"SingleQuotes", "{'v':1}", {}, "name in quotes"},
        Case{"ControlInString", "{\"v\":\"a\tb\"}", {}, "control character"},
        Case{"BadUtf8", "{\"v\":\"\xff\"}", {}, "not UTF-8"},
        Case{"OverlongUtf8", "{\"v\":\"\xc0\xaf\"}", {}, "not UTF-8"},
        Case{"LoneSurrogate", R"({"v":"\ud800"})", {}, "surrogate"},
        Case{"UnknownEscape", R"({"v":"\q"})", {}, "unknown escape"},
        Case{"TooDeep", "{\"x\":" + std::string(40, '[') + std::string(40, ']') + ",\"v\":1}", {}, "deeply"},
        Case{"Comment", "{/*c*/\"v\":1}", {}, "name in quotes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each value is chosen to come back with its own type. 100000 is too large for int16 and so stays
// int32; a small int32 would return as int16. 5.0 must be written so that it still reads as a
// double, and 0.1 with enough digits to be exactly equal again. The text mixes characters that
// need an escape with UTF-8 that may pass as it is.
TEST(ObjectWriter, WritesWhatReadsBackAsTheSameVariant)
{
    const Variant values[] = {Variant(std::int16_t{-5}),
                              Variant(std::int32_t{100000}),
                              Variant(5.0),
                              Variant(0.1),
                              Variant(-1.5e300),
                              Variant(true),
                              Variant(Null{}),
                              Variant(std::string("quote \" backslash \\ tab \t nul \x01 \xc3\xa4"))};
    for (const Variant& v : values) {
        const std::string text = ObjectWriter{}.value("v", v).str();
        std::string error;
        const auto o = parseObject(text, error);
        ASSERT_TRUE(o) << text << ": " << error;
        EXPECT_EQ(o->find("v")->value, v) << text;
    }
    // Kept out of the loop because it does not read back the same: null gives Null, not an empty
    // Variant.
    EXPECT_EQ(ObjectWriter{}.value("v", Variant{}).str(), R"({"v":null})") << "an empty field goes as null";
    EXPECT_EQ(ObjectWriter{}.str(), "{}");
}

// JSON has no form for NaN, infinity or raw bytes, and text that is not UTF-8 would be refused by
// the reader above. The writer throws instead of putting a substitute in their place.
TEST(ObjectWriter, RefusesWhatJsonCannotCarry)
{
    EXPECT_THROW(ObjectWriter{}.value("v", Variant(std::numeric_limits<double>::quiet_NaN())), PlatformError);
    EXPECT_THROW(ObjectWriter{}.value("v", Variant(std::numeric_limits<double>::infinity())), PlatformError);
    EXPECT_THROW(ObjectWriter{}.value("v", Variant(Bytes{1, 2})), PlatformError);
    EXPECT_THROW(ObjectWriter{}.value("v", Variant(std::string("\xff"))), PlatformError);
}

} // namespace
} // namespace dravon38::json
