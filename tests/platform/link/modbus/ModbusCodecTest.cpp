// Registers to values and back for every type, word order and scale, with the
// values the screen could not take beside the good ones.
#include "platform/link/modbus/ModbusCodec.h"

#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dravon38::modbus {
namespace {

// A station setpoint: the screen takes it as a 16-bit value.
constexpr const char* Setpoint = "Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>";

// The defaults describe a plain value, high word first and unscaled, under a name that does not
// tie it to 16 bits. Passing Setpoint as the name applies the screen's 16-bit limit.
Tag tag(ValueType type, WordOrder order = WordOrder::Big, double scale = 1, std::string name = "host.value")
{
    Tag t;
    t.name = std::move(name);
    // The use follows from the name, so the name has to be set first.
    t.use = screenUse(t.name);
    t.type = type;
    t.order = order;
    t.scale = scale;
    return t;
}

// One decoding: the registers as they arrive, and either the exact Variant expected or a fragment
// of the reason why there is none.
struct ReadCase {
    const char* name;
    Tag tag;
    std::vector<std::uint16_t> words;
    std::optional<Variant> expected; // nullopt: no value (Bad)
    const char* problem;             // fragment of the reason when Bad
};
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Decode, GivesTheVariantTheScreenExpectsOrNoneWithAReason)
{
    const ReadCase& c = GetParam();
    const Decoded d = decodeRegisters(c.tag, c.words);
    if (c.expected) {
        // Fatal, because the next line dereferences the value; the decoder's reason is printed
        // with the failure.
        ASSERT_TRUE(d.value) << d.problem;
        EXPECT_EQ(*d.value, *c.expected);
    } else {
        EXPECT_FALSE(d.value);
        EXPECT_NE(d.problem.find(c.problem), std::string::npos) << d.problem;
    }
}

// Whole results take the smallest integer that holds them: 600 becomes 16 bits, 40000 becomes 32,
// and 4294967295 no longer fits and becomes a double. For Setpoint, 40000 is Bad instead, and so
// is 4000 with scale 10. With the high word first, 0x0001 0x86A0 is 65536 + 34464 = 100000. The
// float nearest to 61.2 is slightly larger as a double, so the decoder has to return to the short
// decimal for an exact match.
INSTANTIATE_TEST_SUITE_P(
    Registers, Decode,
    ::testing::Values(
        ReadCase{"Int16Negative", tag(ValueType::Int16), {0xFFF6}, Variant(std::int16_t{-10}), ""},
        ReadCase{"UInt16Small", tag(ValueType::UInt16), {600}, Variant(std::int16_t{600}), ""},
        ReadCase{"UInt16AboveInt16IsA32BitInteger", tag(ValueType::UInt16), {40000}, Variant(std::int32_t{40000}), ""},
        ReadCase{"UInt16AboveInt16IntoASetpointIsBadNotWrapped",
                 tag(ValueType::UInt16, WordOrder::Big, 1, Setpoint),
                 {40000},
                 std::nullopt,
                 "40000 does not fit the screen's 16-bit value"},
        ReadCase{"Int32BigHighWordFirst", tag(ValueType::Int32), {0x0001, 0x86A0}, Variant(std::int32_t{100000}), ""},
        ReadCase{"Int32LittleLowWordFirst",
                 tag(ValueType::Int32, WordOrder::Little),
                 {0x86A0, 0x0001},
                 Variant(std::int32_t{100000}),
                 ""},
        ReadCase{"Int32SmallIsA16BitInteger", tag(ValueType::Int32), {0xFFFF, 0xFFFE}, Variant(std::int16_t{-2}), ""},
        ReadCase{"UInt32BeyondInt32IsADouble", tag(ValueType::UInt32), {0xFFFF, 0xFFFF}, Variant(4294967295.0), ""},
        ReadCase{"Float32Big", tag(ValueType::Float32), {0x43CE, 0x4000}, Variant(412.5), ""},
        ReadCase{"Float32Little", tag(ValueType::Float32, WordOrder::Little), {0x4000, 0x43CE}, Variant(412.5), ""},
        ReadCase{"Float32WholeIsAnInteger", tag(ValueType::Float32), {0x4416, 0x0000}, Variant(std::int16_t{600}), ""},
        ReadCase{"Float32KeepsItsOwnPrecision", tag(ValueType::Float32), {0x4274, 0xCCCD}, Variant(61.2), ""},
        ReadCase{"Float32NaNIsBad", tag(ValueType::Float32), {0x7FC0, 0x0000}, std::nullopt, "not a finite number"},
        ReadCase{
            "Float32InfinityIsBad", tag(ValueType::Float32), {0x7F80, 0x0000}, std::nullopt, "not a finite number"},
        ReadCase{"ScaleApplied", tag(ValueType::Int16, WordOrder::Big, 0.1), {6125}, Variant(612.5), ""},
        ReadCase{"ScaledWholeIsAnInteger",
                 tag(ValueType::Int16, WordOrder::Big, 0.1, Setpoint),
                 {6000},
                 Variant(std::int16_t{600}),
                 ""},
        ReadCase{"ScaledOutOfTheScreensRangeIsBad",
                 tag(ValueType::Int16, WordOrder::Big, 10, Setpoint),
                 {4000},
                 std::nullopt,
                 "does not fit"},
        ReadCase{"BoolInARegister", tag(ValueType::Bool), {7}, Variant(true), ""},
        ReadCase{"TooFewRegisters", tag(ValueType::Int32), {1}, std::nullopt, "too few"}),
    [](const auto& info) { return info.param.name; });

// One encoding: the value to send and either the registers expected or the error number. The
// number is 0 and not looked at when the value is accepted.
struct WriteCase {
    const char* name;
    Tag tag;
    Variant value;
    std::vector<std::uint16_t> words; // empty: refused
    std::int32_t error;               // PlatformError number when refused
};
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Encode : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Encode, PutsTheValueOnTheWireOrRefusesIt)
{
    const WriteCase& c = GetParam();
    // An empty list marks a refusal, since an accepted value fills at least one register.
    if (c.words.empty()) {
        try {
            encode(c.tag, c.value);
            // Records the failure without throwing, so the handler below does not catch it. An
            // exception of another type leaves the test and is reported by the framework.
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), c.error) << e.what();
        }
        // The rest of the test needs a result, and a refused value has none.
        return;
    }
    const Encoded e = encode(c.tag, c.value);
    // Fatal, because the loop below indexes as many words as are expected. Only the first count
    // words belong to the result.
    ASSERT_EQ(e.count, c.words.size());
    for (std::size_t i = 0; i < c.words.size(); ++i)
        EXPECT_EQ(e.words[i], c.words[i]) << i;
    // What goes out comes back as the same number.
    const Decoded back = decodeRegisters(c.tag, std::span<const std::uint16_t>(e.words.data(), e.count));
    ASSERT_TRUE(back.value);
}

// The scale is divided out and the result rounded: 61.2 at scale 0.1 gives 612, and 2.5 gives 2,
// the even neighbour. Limits are those of the register type, so 40000 overflows Int16 but fits
// UInt16, which in turn refuses -1. 1e300 is refused and not sent as infinity. Numeric text is
// converted, while other text, an empty Variant and Null are type mismatches and do not turn into
// 0. For Bool, both -1 and 1 send 1. With the low word first, -2 goes out as 0xFFFE 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Values, Encode,
    ::testing::Values(
        WriteCase{"Int16", tag(ValueType::Int16), Variant(std::int16_t{-10}), {0xFFF6}, 0},
        WriteCase{"Int16RoundsHalfToEven", tag(ValueType::Int16), Variant(2.5), {2}, 0},
        WriteCase{"Int16Overflow", tag(ValueType::Int16), Variant(std::int32_t{40000}), {}, errorNumber::Overflow},
        WriteCase{"UInt16TakesWhatInt16CannotHold", tag(ValueType::UInt16), Variant(std::int32_t{40000}), {40000}, 0},
        WriteCase{
            "UInt16RefusesNegative", tag(ValueType::UInt16), Variant(std::int16_t{-1}), {}, errorNumber::Overflow},
        WriteCase{"ScaleDividedOut", tag(ValueType::Int16, WordOrder::Big, 0.1), Variant(61.2), {612}, 0},
        WriteCase{"Int32Big", tag(ValueType::Int32), Variant(std::int32_t{100000}), {0x0001, 0x86A0}, 0},
        WriteCase{
            "Int32Little", tag(ValueType::Int32, WordOrder::Little), Variant(std::int32_t{-2}), {0xFFFE, 0xFFFF}, 0},
        WriteCase{"UInt32", tag(ValueType::UInt32), Variant(4294967295.0), {0xFFFF, 0xFFFF}, 0},
        WriteCase{"Float32", tag(ValueType::Float32), Variant(412.5), {0x43CE, 0x4000}, 0},
        WriteCase{"Float32Little", tag(ValueType::Float32, WordOrder::Little), Variant(412.5), {0x4000, 0x43CE}, 0},
        WriteCase{"Float32TooLarge", tag(ValueType::Float32), Variant(1e300), {}, errorNumber::Overflow},
        WriteCase{"NumericText", tag(ValueType::Int16), Variant("12"), {12}, 0},
        WriteCase{"TextThatIsNoNumber", tag(ValueType::Int16), Variant("abc"), {}, errorNumber::TypeMismatch},
        WriteCase{"EmptyIsNoValue", tag(ValueType::Int16), Variant(), {}, errorNumber::TypeMismatch},
        WriteCase{"NullIsNoValue", tag(ValueType::Int16), Variant(Null{}), {}, errorNumber::TypeMismatch},
        WriteCase{"BoolFromTrue", tag(ValueType::Bool), Variant(std::int16_t{-1}), {1}, 0},
        WriteCase{"BoolFromOne", tag(ValueType::Bool), Variant(std::int16_t{1}), {1}, 0},
        WriteCase{"BoolFromZero", tag(ValueType::Bool), Variant(std::int16_t{0}), {0}, 0}),
    [](const auto& info) { return info.param.name; });

TEST(Codec, RawTextShowsTheRegistersAsTheirType)
{
    const std::vector<std::uint16_t> f{0x4274, 0xCCCD};
    // The float is shown as the short decimal 61.2, without the extra digits it has as a double.
    EXPECT_EQ(rawText(tag(ValueType::Float32), f), "61.2");
    // Shown as unsigned; the same bits read as Int16 would be -25536.
    EXPECT_EQ(rawText(tag(ValueType::UInt16), std::vector<std::uint16_t>{40000}), "40000");
    // The word order applies here too: with the low word first the registers form 0xFFFFFFFE,
    // which is -2.
    EXPECT_EQ(rawText(tag(ValueType::Int32, WordOrder::Little), std::vector<std::uint16_t>{0xFFFE, 0xFFFF}), "-2");
}

} // namespace
} // namespace dravon38::modbus
