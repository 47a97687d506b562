#include "platform/link/modbus/ModbusFrame.h"

#include "platform/link/modbus/ModbusPlan.h"

#include <algorithm>

namespace dravon38::modbus {

namespace {

static_assert(MaxFrameSize == 7 + 253, "the MBAP header and the longest PDU");
static_assert(7 + 6 + 2 * MaxWriteRegisters <= MaxFrameSize, "a write of 123 registers fits one frame");

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) noexcept
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

void put(Request& r, std::uint16_t w)
{
    r.bytes[r.size++] = static_cast<std::uint8_t>(w >> 8);
    r.bytes[r.size++] = static_cast<std::uint8_t>(w & 0xFF);
}

// The MBAP header and function code; the length is filled in by finish().
Request start(std::uint16_t transaction, std::uint8_t unit, std::uint8_t function)
{
    Request r;
    r.transaction = transaction;
    r.unit = unit;
    r.function = function;
    put(r, transaction);
    put(r, 0);
    put(r, 0);
    r.bytes[r.size++] = unit;
    r.bytes[r.size++] = function;
    return r;
}

Request finish(Request r)
{
    const auto length = static_cast<std::uint16_t>(r.size - 6);
    r.bytes[4] = static_cast<std::uint8_t>(length >> 8);
    r.bytes[5] = static_cast<std::uint8_t>(length & 0xFF);
    return r;
}

bool isRead(std::uint8_t function) noexcept
{
    return function >= 1 && function <= 4;
}

bool readsBits(std::uint8_t function) noexcept
{
    return function == 1 || function == 2;
}

FrameCheck fault(FrameFault why, std::string problem)
{
    FrameCheck c;
    c.verdict = FrameCheck::Verdict::Fault;
    c.fault = why;
    c.problem = std::move(problem);
    return c;
}

FrameCheck needMore(std::size_t size)
{
    FrameCheck c;
    c.size = size;
    return c;
}

// The frame is complete at size bytes: exactly those, or a Length fault.
FrameCheck whole(std::span<const std::uint8_t> received, std::size_t size, FrameCheck::Verdict verdict)
{
    if (received.size() < size)
        return needMore(size);
    if (received.size() > size)
        return fault(FrameFault::Length, std::to_string(received.size() - size) +
                                             " bytes follow the answer beyond what its length field says");
    FrameCheck c;
    c.verdict = verdict;
    c.size = size;
    return c;
}

std::string number(std::uint32_t n)
{
    return std::to_string(n);
}

} // namespace

std::string_view faultName(FrameFault f) noexcept
{
    switch (f) {
    case FrameFault::TransactionId:
        return "wrong transaction id";
    case FrameFault::ProtocolId:
        return "wrong protocol id";
    case FrameFault::UnitId:
        return "wrong unit id";
    case FrameFault::Length:
        return "wrong length";
    case FrameFault::Cut:
        return "answer cut off";
    case FrameFault::Function:
        return "wrong function code";
    case FrameFault::ByteCount:
        return "wrong byte count";
    case FrameFault::Echo:
        return "wrong echo of a write";
    }
    return "malformed answer";
}

Request readRequest(std::uint16_t transaction, std::uint8_t unit, Table table, std::uint16_t address,
                    std::uint16_t count)
{
    const std::uint8_t function = table == Table::Coil       ? 1
                                  : table == Table::Discrete ? 2
                                  : table == Table::Holding  ? 3
                                                             : 4;
    Request r = start(transaction, unit, function);
    r.address = address;
    r.count = std::min<std::uint16_t>(count, isBitTable(table) ? MaxReadBits : MaxReadRegisters);
    put(r, address);
    put(r, r.count);
    return finish(r);
}

Request writeRegistersRequest(std::uint16_t transaction, std::uint8_t unit, std::uint16_t address,
                              std::span<const std::uint16_t> words)
{
    words = words.first(std::min<std::size_t>(words.size(), MaxWriteRegisters));
    if (words.size() == 1) {
        Request r = start(transaction, unit, 6);
        r.address = address;
        r.count = words[0];
        put(r, address);
        put(r, words[0]);
        return finish(r);
    }
    Request r = start(transaction, unit, 16);
    r.address = address;
    r.count = static_cast<std::uint16_t>(words.size());
    put(r, address);
    put(r, r.count);
    r.bytes[r.size++] = static_cast<std::uint8_t>(2 * words.size());
    for (const std::uint16_t w : words)
        put(r, w);
    return finish(r);
}

Request writeCoilRequest(std::uint16_t transaction, std::uint8_t unit, std::uint16_t address, bool on)
{
    Request r = start(transaction, unit, 5);
    r.address = address;
    r.count = on ? 0xFF00 : 0;
    put(r, address);
    put(r, r.count);
    return finish(r);
}

FrameCheck checkAnswer(const Request& asked, std::span<const std::uint8_t> received)
{
    if (received.size() < HeaderSize)
        return needMore(HeaderSize);
    if (const std::uint16_t t = word(received, 0); t != asked.transaction)
        return fault(FrameFault::TransactionId,
                     "the answer carries transaction id " + number(t) + ", the request " + number(asked.transaction));
    if (const std::uint16_t p = word(received, 2); p != 0)
        return fault(FrameFault::ProtocolId, "the answer carries protocol id " + number(p) + ", not 0");
    if (received[6] != asked.unit)
        return fault(FrameFault::UnitId,
                     "unit " + number(asked.unit) + " was asked, the answer comes from unit " + number(received[6]));
    const std::uint16_t length = word(received, 4);
    // No answer is shorter than a unit id, a function code and one byte, nor
    // longer than a frame: such a length is not waited for.
    if (length < 3 || length > MaxFrameSize - 6)
        return fault(FrameFault::Length, "the length field says " + number(length) + " bytes follow");
    const std::uint8_t function = received[7];
    const auto lengthFault = [&](std::size_t implied) {
        return fault(FrameFault::Length, "the length field says " + number(length) + " bytes follow, the answer has " +
                                             number(static_cast<std::uint32_t>(implied)));
    };

    if (function == (asked.function | 0x80)) {
        // The unit id, the function code and the exception code.
        if (length != 3)
            return lengthFault(3);
        FrameCheck c = whole(received, 9, FrameCheck::Verdict::Exception);
        if (c.verdict == FrameCheck::Verdict::Exception)
            c.exception = received[8];
        return c;
    }
    if (function != asked.function)
        return fault(FrameFault::Function,
                     "function " + number(function) + " answers a request of function " + number(asked.function));

    if (isRead(function)) {
        if (received.size() < HeaderSize + 1)
            return needMore(HeaderSize + 1);
        const std::size_t bytes = received[8];
        const std::size_t expected = readsBits(function) ? (asked.count + 7u) / 8u : 2u * asked.count;
        if (bytes != expected)
            return fault(FrameFault::ByteCount, "the answer holds " + number(static_cast<std::uint32_t>(bytes)) +
                                                    " bytes, " + number(static_cast<std::uint32_t>(expected)) +
                                                    " were asked for");
        if (length != 3 + bytes)
            return lengthFault(3 + bytes);
        return whole(received, 9 + bytes, FrameCheck::Verdict::Answer);
    }

    // A write echoes the address and the quantity (16) or the value (5, 6).
    if (length != 6)
        return lengthFault(6);
    if (received.size() < 12)
        return needMore(12);
    if (const std::uint16_t a = word(received, 8); a != asked.address)
        return fault(FrameFault::Echo,
                     "the answer to a write at address " + number(asked.address) + " names address " + number(a));
    if (const std::uint16_t q = word(received, 10); q != asked.count)
        return fault(FrameFault::Echo,
                     (function == 16
                          ? "the answer to a write of " + number(asked.count) + " registers says " + number(q)
                          : "the answer to a write of " + number(asked.count) + " echoes " + number(q)));
    return whole(received, 12, FrameCheck::Verdict::Answer);
}

void answerRegisters(std::span<const std::uint8_t> answer, std::span<std::uint16_t> out) noexcept
{
    if (answer.size() < 9)
        return;
    const std::size_t n = std::min<std::size_t>(out.size(), (answer.size() - 9) / 2);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = word(answer, 9 + 2 * i);
}

void answerBits(std::span<const std::uint8_t> answer, std::span<std::uint8_t> out) noexcept
{
    if (answer.size() < 9)
        return;
    const std::size_t n = std::min<std::size_t>(out.size(), (answer.size() - 9) * 8);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(answer[9 + i / 8] >> (i % 8) & 1);
}

} // namespace dravon38::modbus
