// The wire contract on bytes: topics of variable names, and the payloads of
// values, writes and answers as a machine sends them, good and broken.
#include "platform/link/mqtt/MqttContract.h"

#include <dravon38/VariableNames.h>

#include <gtest/gtest.h>

namespace dravon38::mqtt {
namespace {

// '/' parts the levels of a topic and '+' and '#' are wildcards. '%' has no meaning to MQTT but
// starts the escapes, so it must be encoded too: the name "%25" travels as "%2525" and comes back
// as "%25", not as "%". Blanks, angle brackets and letters beyond ASCII stay as they are.
TEST(TopicNames, EncodeOnlyTheFourCharactersMqttGivesAMeaning)
{
    EXPECT_EQ(encodeName(variables::bobbinVariable("M1", 1, variables::MaxDiameter)),
              "Ch1.M1_T_dravon38<.mM1_bobine1_durchmax>");
    EXPECT_EQ(encodeName("a%b/c+d#e f"), "a%25b%2Fc%2Bd%23e f");
    for (const std::string name : {"a%b/c+d#e", "%25", "Ch-1.intern<.passwort>", "ä/ö"})
        EXPECT_EQ(decodeName(encodeName(name)), name);
}

TEST(TopicNames, ALevelTheEncoderCannotHaveMadeNamesNothing)
{
    EXPECT_EQ(decodeName("a%2fb%2bc"), "a/b+c") << "hex digits in either case";
    // "%41" is a sound escape for 'A', but the encoder leaves letters alone, so it is refused
    // along with cut escapes, raw separators and the empty level.
    for (const std::string_view level : {"", "a/b", "a+b", "a#", "%", "%2", "%41", "%zz"})
        EXPECT_FALSE(decodeName(level)) << level;
}

TEST(Topics, TellStatusValuesWritesAndAnswersApart)
{
    const Topics t("plant/dravon38");
    EXPECT_EQ(t.status(), "plant/dravon38/status");
    // The '/' of the name is encoded, so a name takes one level however it is spelled.
    EXPECT_EQ(t.value("a/b"), "plant/dravon38/v/a%2Fb");
    EXPECT_EQ(t.write("x"), "plant/dravon38/w/x");
    EXPECT_EQ(t.reply("panel 1"), "plant/dravon38/r/panel 1");
    EXPECT_EQ(t.valueFilter(), "plant/dravon38/v/#");

    EXPECT_EQ(t.parse("plant/dravon38/status").kind, Topics::Kind::Status);
    const auto v = t.parse("plant/dravon38/v/a%2Fb");
    EXPECT_EQ(v.kind, Topics::Kind::Value);
    EXPECT_EQ(v.name, "a/b");
    EXPECT_FALSE(v.malformed);
    // The kind is told by the level after the prefix; malformed says that the name behind it
    // cannot be decoded.
    EXPECT_TRUE(t.parse("plant/dravon38/v/a/b").malformed) << "a raw '/' is no variable";
    EXPECT_TRUE(t.parse("plant/dravon38/v/").malformed);
    EXPECT_EQ(t.parse("plant/dravon38/w/x").kind, Topics::Kind::Write);
    EXPECT_EQ(t.parse("plant/dravon38/r/p").kind, Topics::Kind::Reply);
    // The prefix must end at a '/': a topic that merely begins with the same letters belongs to
    // somebody else. An unknown letter or a topic shorter than the prefix is Other as well.
    EXPECT_EQ(t.parse("plant/dravon38x/status").kind, Topics::Kind::Other);
    EXPECT_EQ(t.parse("plant/dravon38/q/x").kind, Topics::Kind::Other);
    EXPECT_EQ(t.parse("plant").kind, Topics::Kind::Other);
}

// An empty result means that the prefix is fine. Wildcards are not allowed in a topic one
// publishes to, and a '/' at either end or two in a row would make an empty level.
TEST(Topics, APrefixMustLeaveTheTopicsWellFormed)
{
    EXPECT_FALSE(prefixProblem("dravon38"));
    EXPECT_FALSE(prefixProblem("plant/hall2/dravon38"));
    for (const std::string_view bad : {"", "a/+/b", "a#", "/a", "a/", "a//b"})
        EXPECT_TRUE(prefixProblem(bad)) << bad;
}

struct ValueCase {
    const char* name;
    std::string payload;
    Variant value;
    ValueState quality = ValueState::Good;
    // Part of the error text; null: the payload decodes, and value and quality are compared.
    const char* error = nullptr;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class AValueMessage : public ::testing::TestWithParam<ValueCase> {};

TEST_P(AValueMessage, GivesValueAndQualityOrWhyNot)
{
    const ValueCase& c = GetParam();
    std::string error;
    const auto m = decodeValue(c.payload, error);
    if (c.error) {
        ASSERT_FALSE(m);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->value, c.value);
    EXPECT_EQ(m->quality, c.quality);
}

// A missing quality means good, but one that is unknown or not a text refuses the whole message
// instead of passing for good. The order of the members does not matter. An empty payload, with
// which MQTT clears a retained message, has an error of its own. "value" may not be nested, while
// an unknown member such as "ts" may. The last payload is a little over 1048576 bytes and is
// refused for its size.
INSTANTIATE_TEST_SUITE_P(
    Payloads, AValueMessage,
    ::testing::Values(
        ValueCase{"GoodByDefault", R"({"value": 1234})", Variant(std::int16_t{1234})},
        ValueCase{"Uncertain", R"({"value": 5, "quality": "uncertain"})", Variant(std::int16_t{5}),
                  ValueState::Uncertain},
        ValueCase{"Bad", R"({"quality": "bad", "value": null})", Variant(Null{}), ValueState::Bad},
        ValueCase{"UnknownMembersIgnored", R"({"value": "WR1", "ts": {"s": 1}})", Variant(std::string("WR1"))},
        ValueCase{"Withdrawn", "", {}, ValueState::Good, "withdrawn"},
        ValueCase{"NotJson", "12", {}, ValueState::Good, "not a JSON object"},
        ValueCase{"NoValue", R"({"quality": "good"})", {}, ValueState::Good, "\"value\" missing"},
        ValueCase{"NestedValue", R"({"value": [1, 2]})", {}, ValueState::Good, "object or an array"},
        ValueCase{"UnknownQuality", R"({"value": 1, "quality": "so-so"})", {}, ValueState::Good, "\"quality\""},
        ValueCase{"QualityNotText", R"({"value": 1, "quality": 2})", {}, ValueState::Good, "\"quality\""},
        ValueCase{
            "OneMegabyte", "{\"value\": \"" + std::string(1 << 20, 'x') + "\"}", {}, ValueState::Good, "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueMessages, ReadBackAsWritten)
{
    std::string error;
    EXPECT_EQ(encodeValue(Variant(std::int16_t{7})), R"({"value":7})") << "good is the default and left out";
    const auto m = decodeValue(encodeValue(Variant(2.5), ValueState::Uncertain), error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->value, Variant(2.5));
    EXPECT_EQ(m->quality, ValueState::Uncertain);
}

// A write that lacks its id or its value, or whose id is the number 5 instead of a text, is
// refused as a whole; nothing is converted or filled in.
TEST(Writes, CarryValueIdAndReplyTopic)
{
    std::string error;
    const auto w = decodeWrite(encodeWrite({Variant(std::int16_t{650}), "a1-7", "dravon38/r/p1"}), error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->value, Variant(std::int16_t{650}));
    EXPECT_EQ(w->id, "a1-7");
    EXPECT_EQ(w->reply, "dravon38/r/p1");
    EXPECT_FALSE(decodeWrite(R"({"value": 1, "reply": "dravon38/r/p"})", error)) << "an id is needed";
    EXPECT_FALSE(decodeWrite(R"({"value": 1, "id": 5, "reply": "dravon38/r/p"})", error)) << "the id is a text";
    EXPECT_FALSE(decodeWrite(R"({"id": "x", "reply": "dravon38/r/p"})", error)) << "a value is needed";
}

TEST(Answers, SayOkOrWhyNot)
{
    std::string error;
    // A good answer carries no "error" member.
    EXPECT_EQ(encodeReply({"x", true, {}}), R"({"id":"x","ok":true})");
    const auto no = decodeReply(encodeReply({"x", false, "above the upper limit"}), error);
    ASSERT_TRUE(no) << error;
    EXPECT_FALSE(no->ok);
    EXPECT_EQ(no->error, "above the upper limit");
    const auto silent = decodeReply(R"({"id": "x", "ok": false})", error);
    ASSERT_TRUE(silent);
    // A refusal without a reason still counts, and gets a text of its own so that there is
    // something to show.
    EXPECT_EQ(silent->error, "refused without a reason");
    const auto longWinded = decodeReply(R"({"id":"x","ok":false,"error":")" + std::string(5000, 'e') + "\"}", error);
    ASSERT_TRUE(longWinded);
    // 5000 characters are cut to the limit; a long reason does not make the answer invalid.
    EXPECT_EQ(longWinded->error.size(), MaxReasonLength);
    // "ok" must be a real boolean, and without an id the answer could not be matched to its write.
    EXPECT_FALSE(decodeReply(R"({"id": "x", "ok": "yes"})", error));
    EXPECT_FALSE(decodeReply(R"({"ok": true})", error));
}

} // namespace
} // namespace dravon38::mqtt
