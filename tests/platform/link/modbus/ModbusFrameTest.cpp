// The frames of the Modbus client on bytes alone: the requests it sends, and
// the check of an answer against its request, good and wrong answers side by side.
#include "platform/link/modbus/ModbusFrame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace dravon38::modbus {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Verdict = FrameCheck::Verdict;

Bytes bytesOf(const Request& r)
{
    // Builds an owned copy of the frame, so that EXPECT_EQ can compare it with a literal and print
    // both byte for byte on a mismatch.
    return Bytes(r.frame().begin(), r.frame().end());
}

TEST(ModbusFrame, RequestsGoOnTheWireHighByteFirst)
{
    // 0x1234 goes out as 0x12, 0x34 and the quantity 21 as 0, 21. The length field holds 6 because
    // it counts what follows it: unit, function, two address bytes and two quantity bytes.
    EXPECT_EQ(bytesOf(readRequest(0x1234, 7, Table::Holding, 0x0102, 21)),
              (Bytes{0x12, 0x34, 0, 0, 0, 6, 7, 0x03, 0x01, 0x02, 0, 21}));
    // The table alone picks the function code: input registers 0x04, coils 0x01, discrete inputs
    // 0x02, against 0x03 for holding registers above.
    EXPECT_EQ(bytesOf(readRequest(1, 1, Table::Input, 0, 13)), (Bytes{0, 1, 0, 0, 0, 6, 1, 0x04, 0, 0, 0, 13}));
    EXPECT_EQ(bytesOf(readRequest(1, 3, Table::Coil, 0, 1)), (Bytes{0, 1, 0, 0, 0, 6, 3, 0x01, 0, 0, 0, 1}));
    EXPECT_EQ(bytesOf(readRequest(1, 3, Table::Discrete, 5, 9)), (Bytes{0, 1, 0, 0, 0, 6, 3, 0x02, 0, 5, 0, 9}));
    // A single register is written with function 0x06, which carries no quantity or byte count;
    // 612 is 0x0264.
    const std::uint16_t one[] = {612};
    EXPECT_EQ(bytesOf(writeRegistersRequest(2, 1, 20, one)), (Bytes{0, 2, 0, 0, 0, 6, 1, 0x06, 0, 20, 0x02, 0x64}));
    // From two registers on, the request uses function 0x10 and adds quantity 2 and byte count 4,
    // so the length becomes 1 + 1 + 2 + 2 + 1 + 4 = 11.
    const std::uint16_t two[] = {0x0001, 0x1170};
    EXPECT_EQ(bytesOf(writeRegistersRequest(3, 4, 2, two)),
              (Bytes{0, 3, 0, 0, 0, 11, 4, 0x10, 0, 2, 0, 2, 4, 0x00, 0x01, 0x11, 0x70}));
    // A coil value takes two bytes on the wire: 0xFF00 for on, 0x0000 for off.
    EXPECT_EQ(bytesOf(writeCoilRequest(4, 3, 0, true)), (Bytes{0, 4, 0, 0, 0, 6, 3, 0x05, 0, 0, 0xFF, 0x00}));
    EXPECT_EQ(bytesOf(writeCoilRequest(5, 3, 0, false)), (Bytes{0, 5, 0, 0, 0, 6, 3, 0x05, 0, 0, 0, 0}));
}

// The request every case answers, unless it names another: two holding
// registers of unit 1 from address 0, transaction 0x0102.
const Request Read = readRequest(0x0102, 1, Table::Holding, 0, 2);
// Ten coils need two data bytes, the second only partly used; an answer with one byte is therefore
// a ByteCount fault.
const Request Coils = readRequest(0x0102, 3, Table::Coil, 0, 10);
const std::uint16_t Words[] = {0x0001, 0x1170};
// Two words make this a function 0x10 write. Its answer repeats only address 2 and quantity 2,
// never the words themselves.
const Request Write = writeRegistersRequest(0x0102, 4, 2, Words);
// A coil write is echoed with its value, so an answer saying off to this request is an Echo fault.
const Request Coil = writeCoilRequest(0x0102, 3, 0, true);

// The cases point at the requests above, which live as long as the program, so the pointers stay
// valid when the tests run.
struct Case {
    const char* name;
    const Request* asked;
    Bytes answer;
    Verdict verdict;
    // Compared only when the verdict is Fault; the other cases pass {} here as a filler.
    FrameFault fault = FrameFault::Length; // for Fault
    std::size_t size = 0;                  // NeedMore: bytes needed; Answer, Exception: the frame's
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing case would be printed as raw object bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AnswerCheck : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerCheck, TakesOnlyTheAnswerAskedFor)
{
    const Case& c = GetParam();
    const FrameCheck check = checkAnswer(*c.asked, c.answer);
    EXPECT_EQ(check.verdict, c.verdict) << check.problem;
    if (c.verdict == Verdict::Fault) {
        EXPECT_EQ(check.fault, c.fault) << check.problem;
        EXPECT_FALSE(check.problem.empty());
    } else {
        // For NeedMore this is the total frame size to wait for, not the number of bytes still to
        // come: 11 bytes of a 13-byte answer give 13.
        EXPECT_EQ(check.size, c.size);
        EXPECT_TRUE(check.problem.empty()) << check.problem;
    }
}

// Length and ByteCount faults differ in what disagrees. Length 5 with byte count 4 contradicts
// itself and is a Length fault; length 5 with byte count 2 fits itself but holds one register
// where two were asked, a ByteCount fault. The lambda at the end turns each name into part of the
// test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerCheck,
    ::testing::Values(
        Case{"TwoRegisters", &Read, {1, 2, 0, 0, 0, 7, 1, 3, 4, 0x02, 0x64, 0, 100}, Verdict::Answer, {}, 13},
        Case{"TenCoilsInTwoBytes", &Coils, {1, 2, 0, 0, 0, 5, 3, 1, 2, 0xFF, 0x03}, Verdict::Answer, {}, 11},
        Case{"AnExceptionWithItsCode", &Read, {1, 2, 0, 0, 0, 3, 1, 0x83, 2}, Verdict::Exception, {}, 9},
        Case{"WriteEchoed", &Write, {1, 2, 0, 0, 0, 6, 4, 0x10, 0, 2, 0, 2}, Verdict::Answer, {}, 12},
        Case{"CoilWriteEchoed", &Coil, {1, 2, 0, 0, 0, 6, 3, 0x05, 0, 0, 0xFF, 0}, Verdict::Answer, {}, 12},
        // Nothing wrong yet: it says how much it needs before it can say more.
        Case{"NothingYet", &Read, {}, Verdict::NeedMore, {}, 8},
        Case{"HalfAHeader", &Read, {1, 2, 0}, Verdict::NeedMore, {}, 8},
        Case{"HeaderWithoutByteCount", &Read, {1, 2, 0, 0, 0, 7, 1, 3}, Verdict::NeedMore, {}, 9},
        Case{"OneRegisterOfTwo", &Read, {1, 2, 0, 0, 0, 7, 1, 3, 4, 0x02, 0x64}, Verdict::NeedMore, {}, 13},
        Case{"ExceptionWithoutCode", &Read, {1, 2, 0, 0, 0, 3, 1, 0x83}, Verdict::NeedMore, {}, 9},
        // The header is checked as soon as it is there, before the data come.
        Case{"AnotherTransaction", &Read, {1, 3, 0, 0, 0, 7, 1, 3}, Verdict::Fault, FrameFault::TransactionId},
        Case{"ProtocolIdOne", &Read, {1, 2, 0, 1, 0, 7, 1, 3}, Verdict::Fault, FrameFault::ProtocolId},
        Case{"AnotherUnitsAnswer", &Read, {1, 2, 0, 0, 0, 7, 2, 3, 4, 0, 1, 0, 2}, Verdict::Fault, FrameFault::UnitId},
        Case{"LengthFourTooMany", &Read, {1, 2, 0, 0, 0, 11, 1, 3, 4}, Verdict::Fault, FrameFault::Length},
        Case{"LengthTwoTooFew", &Read, {1, 2, 0, 0, 0, 5, 1, 3, 4}, Verdict::Fault, FrameFault::Length},
        Case{"LengthFFFFAtOnce", &Read, {1, 2, 0, 0, 0xFF, 0xFF, 1, 3}, Verdict::Fault, FrameFault::Length},
        Case{"ExceptionOfWrongLength", &Read, {1, 2, 0, 0, 0, 4, 1, 0x83, 2, 0}, Verdict::Fault, FrameFault::Length},
        Case{"BytesBeyondTheFrame",
             &Read,
             {1, 2, 0, 0, 0, 7, 1, 3, 4, 0, 1, 0, 2, 0},
             Verdict::Fault,
             FrameFault::Length},
        Case{"AnotherFunction", &Read, {1, 2, 0, 0, 0, 7, 1, 4, 4, 0, 1, 0, 2}, Verdict::Fault, FrameFault::Function},
        Case{"ExceptionOfAnotherFunction", &Read, {1, 2, 0, 0, 0, 3, 1, 0x84, 2}, Verdict::Fault, FrameFault::Function},
        Case{"OneRegisterShort", &Read, {1, 2, 0, 0, 0, 5, 1, 3, 2, 0, 1}, Verdict::Fault, FrameFault::ByteCount},
        Case{"OneRegisterLong",
             &Read,
             {1, 2, 0, 0, 0, 9, 1, 3, 6, 0, 1, 0, 2, 0, 3},
             Verdict::Fault,
             FrameFault::ByteCount},
        Case{"CoilsInOneByte", &Coils, {1, 2, 0, 0, 0, 4, 3, 1, 1, 0xFF}, Verdict::Fault, FrameFault::ByteCount},
        Case{"WriteOfLengthSeven",
             &Write,
             {1, 2, 0, 0, 0, 7, 4, 0x10, 0, 2, 0, 2, 0},
             Verdict::Fault,
             FrameFault::Length},
        Case{"WriteEchoesAnotherAddress",
             &Write,
             {1, 2, 0, 0, 0, 6, 4, 0x10, 0, 3, 0, 2},
             Verdict::Fault,
             FrameFault::Echo},
        Case{"WriteEchoesAnotherQuantity",
             &Write,
             {1, 2, 0, 0, 0, 6, 4, 0x10, 0, 2, 0, 1},
             Verdict::Fault,
             FrameFault::Echo},
        Case{"CoilWriteEchoesOff", &Coil, {1, 2, 0, 0, 0, 6, 3, 0x05, 0, 0, 0, 0}, Verdict::Fault, FrameFault::Echo}),
    [](const auto& info) { return info.param.name; });

TEST(ModbusFrame, AGoodAnswerComingAByteAtATimeIsTakenOnlyWhenWhole)
{
    const Bytes answer{1, 2, 0, 0, 0, 7, 1, 3, 4, 0x02, 0x64, 0, 100};
    // Stops one byte short of the whole answer, starting with no bytes at all.
    for (std::size_t n = 0; n < answer.size(); ++n) {
        const FrameCheck c = checkAnswer(Read, std::span<const std::uint8_t>(answer.data(), n));
        EXPECT_EQ(c.verdict, Verdict::NeedMore) << n << " bytes";
        // A reader that waits for c.size bytes gets further each time, and by the next bound never
        // waits for bytes beyond this frame. The steps are 8, then 9 once the function is there,
        // then 13.
        EXPECT_GT(c.size, n);
        EXPECT_LE(c.size, answer.size());
    }
    // ASSERT rather than EXPECT, so that nothing is decoded from an answer that failed the check.
    ASSERT_EQ(checkAnswer(Read, answer).verdict, Verdict::Answer);
    std::uint16_t registers[2] = {};
    answerRegisters(answer, registers);
    EXPECT_EQ(registers[0], 612);
    EXPECT_EQ(registers[1], 100);
}

TEST(ModbusFrame, BitsComeLowestFirstInEachByte)
{
    // 0b1000'0101 sets coils 0, 2 and 7; 0b10 in the second byte sets coil 9. Only ten bits are
    // wanted, so the upper six of that byte belong to no coil.
    const Bytes answer{1, 2, 0, 0, 0, 5, 3, 1, 2, 0b1000'0101, 0b10};
    ASSERT_EQ(checkAnswer(Coils, answer).verdict, Verdict::Answer);
    std::uint8_t bits[10] = {};
    answerBits(answer, bits);
    EXPECT_EQ(Bytes(bits, bits + 10), (Bytes{1, 0, 1, 0, 0, 0, 0, 1, 0, 1}));
}

} // namespace
} // namespace dravon38::modbus
