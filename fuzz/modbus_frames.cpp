// The check of a Modbus TCP answer on any bytes. The input's first eight
// bytes choose the request (what: 0 to 3 a read of coils, discrete inputs,
// holding or input registers, 4 a write of one register, 5 of two, 6 of a
// coil; then the transaction id, the unit, the address and the count), the
// rest are the answer as it came. The check never reads beyond what came; it
// takes an answer only when every field of its header says it is the answer
// asked for and its length is exactly the bytes that came; what it says of a
// part of the bytes it keeps saying as more come (a fault stays the same
// fault, nothing changes before the size it asked for); and the good answer
// to the request, built here from the input's bytes, is taken with those values.
#include "FuzzContract.h"

#include "platform/link/modbus/ModbusFrame.h"
#include "platform/link/modbus/ModbusPlan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

using namespace dravon38;
using namespace dravon38::modbus;
using fuzz::expect;
using Verdict = FrameCheck::Verdict;

namespace {

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

Request requestOf(const std::uint8_t* d)
{
    const std::uint16_t transaction = static_cast<std::uint16_t>(d[1] << 8 | d[2]);
    const std::uint8_t unit = d[3];
    const std::uint16_t address = static_cast<std::uint16_t>(d[4] << 8 | d[5]);
    const std::uint16_t raw = static_cast<std::uint16_t>(d[6] << 8 | d[7]);
    const std::uint16_t words[2] = {raw, static_cast<std::uint16_t>(~raw)};
    switch (d[0] % 7) {
    case 0:
        return readRequest(transaction, unit, Table::Coil, address, static_cast<std::uint16_t>(raw % MaxReadBits + 1));
    case 1:
        return readRequest(transaction, unit, Table::Discrete, address,
                           static_cast<std::uint16_t>(raw % MaxReadBits + 1));
    case 2:
        return readRequest(transaction, unit, Table::Holding, address,
                           static_cast<std::uint16_t>(raw % MaxReadRegisters + 1));
    case 3:
        return readRequest(transaction, unit, Table::Input, address,
                           static_cast<std::uint16_t>(raw % MaxReadRegisters + 1));
    case 4:
        return writeRegistersRequest(transaction, unit, address, std::span<const std::uint16_t>(words, 1));
    case 5:
        return writeRegistersRequest(transaction, unit, address, words);
    default:
        return writeCoilRequest(transaction, unit, address, (raw & 1) != 0);
    }
}

bool isRead(const Request& r)
{
    return r.function >= 1 && r.function <= 4;
}

std::size_t dataBytes(const Request& r)
{
    return r.function <= 2 ? (r.count + 7u) / 8u : 2u * r.count;
}

// What one answer said: everything a taken answer must agree with.
void taken(const Request& asked, std::span<const std::uint8_t> a, const FrameCheck& c)
{
    expect(c.size == a.size(), "a taken answer is exactly the bytes that came");
    expect(word(a, 0) == asked.transaction, "a taken answer carries the request's transaction id");
    expect(word(a, 2) == 0, "a taken answer carries protocol id 0");
    expect(a[6] == asked.unit, "a taken answer comes from the unit asked");
    expect(word(a, 4) == a.size() - 6, "a taken answer's length is the bytes that follow it");
    if (c.verdict == Verdict::Exception) {
        expect(a[7] == (asked.function | 0x80) && a.size() == 9, "an exception is the request's, with one code");
        expect(c.exception == a[8], "the exception code is the answer's");
        return;
    }
    expect(a[7] == asked.function, "a taken answer answers the function asked");
    if (isRead(asked))
        expect(a[8] == dataBytes(asked) && a.size() == 9 + dataBytes(asked), "a read answer holds what was asked");
    else
        expect(a.size() == 12 && word(a, 8) == asked.address && word(a, 10) == asked.count,
               "a write answer echoes the write");
}

// The good answer to asked, its data from the bytes given (zeros where they run out).
std::vector<std::uint8_t> goodAnswer(const Request& asked, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> a(asked.bytes.begin(), asked.bytes.begin() + 8);
    if (isRead(asked)) {
        const std::size_t n = dataBytes(asked);
        a.push_back(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            a.push_back(i < data.size() ? data[i] : 0);
    } else {
        a.insert(a.end(), asked.bytes.begin() + 8, asked.bytes.begin() + 12);
    }
    a[4] = static_cast<std::uint8_t>((a.size() - 6) >> 8);
    a[5] = static_cast<std::uint8_t>((a.size() - 6) & 0xFF);
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    const Request asked = requestOf(data);
    expect(asked.size >= 12 && asked.size <= MaxFrameSize, "a request fits one frame");
    expect(word(asked.frame(), 4) == asked.size - 6, "a request's length is the bytes that follow it");
    // Copied, so that a read beyond the answer is one beyond its own allocation.
    const std::vector<std::uint8_t> answer(data + 8, data + size);

    const FrameCheck whole = checkAnswer(asked, answer);
    if (whole.verdict == Verdict::Fault)
        expect(!whole.problem.empty(), "a fault says what is wrong");
    if (whole.verdict == Verdict::NeedMore)
        expect(whole.size > answer.size() && whole.size <= MaxFrameSize, "more is asked for, within one frame");
    if (whole.complete())
        taken(asked, answer, whole);

    // The answer as it comes, a byte at a time.
    std::size_t needed = 0;
    std::optional<FrameFault> fault;
    // Past a frame's size every further byte is the same Length fault.
    const std::size_t most = std::min(answer.size(), MaxFrameSize + 8);
    for (std::size_t n = 0; n <= most; ++n) {
        const std::vector<std::uint8_t> part(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(n));
        const FrameCheck c = checkAnswer(asked, part);
        if (fault) {
            expect(c.verdict == Verdict::Fault && c.fault == *fault, "a fault stays the same fault as more comes");
            continue;
        }
        if (n < needed) {
            expect(c.verdict == Verdict::NeedMore, "nothing is said before the bytes asked for have come");
            continue;
        }
        if (c.verdict == Verdict::Fault)
            fault = c.fault;
        else if (c.verdict == Verdict::NeedMore)
            needed = c.size;
        else
            // More bytes than a whole answer: the stream no longer divides into frames.
            fault = FrameFault::Length;
    }

    // The answer a good server gives, with the input's bytes as its data.
    const std::vector<std::uint8_t> good = goodAnswer(asked, answer);
    const FrameCheck c = checkAnswer(asked, good);
    expect(c.verdict == Verdict::Answer, "the good answer is taken");
    if (c.verdict != Verdict::Answer)
        return 0;
    taken(asked, good, c);
    if (asked.function == 3 || asked.function == 4) {
        std::array<std::uint16_t, MaxReadRegisters> registers{};
        answerRegisters(good, std::span<std::uint16_t>(registers).first(asked.count));
        for (std::size_t i = 0; i < asked.count; ++i)
            expect(registers[i] == word(good, 9 + 2 * i), "the registers are the answer's, high byte first");
    } else if (isRead(asked)) {
        std::array<std::uint8_t, MaxReadBits> bits{};
        answerBits(good, std::span<std::uint8_t>(bits).first(asked.count));
        for (std::size_t i = 0; i < asked.count; ++i)
            expect(bits[i] == ((good[9 + i / 8] >> (i % 8)) & 1), "the bits are the answer's, lowest first");
    }
    return 0;
}
