#pragma once

#include "platform/link/modbus/ModbusTagMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The frames of Modbus TCP as the client sends and checks them. A frame is
// the MBAP header (transaction id, protocol id 0, length, unit id; every
// number high byte first) and the PDU (function code, then its data). The
// length counts the bytes that follow it: the unit id and the PDU.
//
// Nothing here touches a socket: the answer is checked on the bytes that have
// come so far, so that a gateway that mixes up its answers (another unit's,
// an old transaction's, a frame whose length lies) is caught before a single
// value of it is taken, and an answer that comes a byte at a time is still taken.
namespace dravon38::modbus {

// The MBAP header and the function code: what must come before anything can be said.
inline constexpr std::size_t HeaderSize = 8;
// A whole frame at most: the MBAP header and a PDU of 253 bytes.
inline constexpr std::size_t MaxFrameSize = 260;
// Most registers one write of function 16 may carry.
inline constexpr std::uint16_t MaxWriteRegisters = 123;

// One request on the wire, and what its answer must say.
struct Request {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    std::uint8_t function = 0; // 1, 2, 3, 4 (reads), 5, 6 or 16 (writes)
    std::uint16_t address = 0;
    std::uint16_t count = 0; // registers or bits read, registers written (16); the value written for 5 and 6
    std::array<std::uint8_t, MaxFrameSize> bytes{};
    std::size_t size = 0; // of bytes

    std::span<const std::uint8_t> frame() const noexcept { return {bytes.data(), size}; }
};

// A read of count registers or bits (1 to 125, or 1 to 2000) of a table: function 3, 4, 1 or 2.
Request readRequest(std::uint16_t transaction, std::uint8_t unit, Table table, std::uint16_t address,
                    std::uint16_t count);
// A write of holding registers: function 6 for one, 16 for up to 123 (more are cut to 123).
Request writeRegistersRequest(std::uint16_t transaction, std::uint8_t unit, std::uint16_t address,
                              std::span<const std::uint16_t> words);
// A write of one coil: function 5, 0xFF00 for on, 0 for off.
Request writeCoilRequest(std::uint16_t transaction, std::uint8_t unit, std::uint16_t address, bool on);

// Why an answer is not taken. Each one drops the connection: after any of
// them the stream can no longer be trusted to be cut into the right frames.
enum class FrameFault : std::uint8_t {
    TransactionId, // the answer to another request (a late one, or another client's)
    ProtocolId,    // a protocol id other than 0: not Modbus
    UnitId,        // the answer of another unit than the one asked
    Length,        // a length field that disagrees with the answer, or bytes beyond it
    Cut,           // the answer stopped before its end (closed, or silent until the timeout)
    Function,      // a function code neither the one asked nor its exception
    ByteCount,     // a read answer with another number of bytes than asked for
    Echo,          // a write answer that does not echo the address, quantity or value written
};
inline constexpr std::size_t FrameFaultCount = 8;

// "wrong unit id", for a log line's start.
std::string_view faultName(FrameFault fault) noexcept;

// What the bytes of an answer come to so far.
struct FrameCheck {
    enum class Verdict : std::uint8_t {
        NeedMore,  // nothing wrong yet: size is how many bytes must have come before it can say more
        Answer,    // the answer asked for, size bytes long, exactly the bytes given
        Exception, // the server's exception answer to the request; exception is its code
        Fault,     // not the answer: fault says why, problem says what in English
    };
    Verdict verdict = Verdict::NeedMore;
    std::size_t size = HeaderSize;
    std::uint8_t exception = 0;
    FrameFault fault = FrameFault::Length;
    std::string problem; // empty unless Fault

    bool complete() const noexcept { return verdict == Verdict::Answer || verdict == Verdict::Exception; }
};

// Checks the bytes received so far for the answer to asked. Every field is
// checked as soon as it has come, in the order of the frame: the transaction
// id, the protocol id 0, the unit id asked; the length field against what the
// function code (or its exception form 0x80 | code with one exception code
// byte) and the byte count imply; the byte count against what was asked; the
// echo of a write's address and quantity or value. More bytes than the frame
// holds are a Length fault. Never reads beyond received.
FrameCheck checkAnswer(const Request& asked, std::span<const std::uint8_t> received);

// The registers of a read answer that checkAnswer took, into out (asked.count of them).
void answerRegisters(std::span<const std::uint8_t> answer, std::span<std::uint16_t> out) noexcept;
// The bits of a read answer that checkAnswer took, one byte 0 or 1 per bit, into out (asked.count of them).
void answerBits(std::span<const std::uint8_t> answer, std::span<std::uint8_t> out) noexcept;

} // namespace dravon38::modbus
