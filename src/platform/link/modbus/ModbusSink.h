#pragma once

#include <dravon38/ValueState.h>
#include <dravon38/Variant.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace dravon38::modbus {

// One value a poll (or the read-back of a write) gave.
struct PolledValue {
    std::string_view name;
    // Good or Bad; Stale for a name not read in this poll (its machine is not shown).
    ValueState state = ValueState::Good;
    Variant value; // meaningful for Good; for Bad and Stale the last value is kept
};

// What a report is about, so that the sink can file it under its own number.
enum class LinkEvent : std::uint8_t {
    ValueBad, // a value that could not be taken, or a register the server refuses
    LinkLost, // the connection failed, timed out or could not be made
    LinkBack, // answered again after it was lost
    Failure,  // the link itself failed and starts over
    // An answer that is not the one asked for, one kind each (FrameFault); the connection is dropped.
    WrongTransactionId,
    WrongProtocolId,
    WrongUnitId,
    WrongLength,
    CutAnswer,
    WrongFunction,
    WrongByteCount,
    WrongEcho,
};

// Where a Modbus link puts what it reads: a cache of the latest value and
// state per name. Every member is called on the link's own thread, never
// while the link holds a lock a caller could wait for.
class ModbusSink {
public:
    ModbusSink() = default;
    ModbusSink(const ModbusSink&) = delete;
    ModbusSink& operator=(const ModbusSink&) = delete;
    virtual ~ModbusSink() = default;

    // A poll answered: values of every mapped name, Good or Bad (Stale for
    // those not read), or one value read back after a write. The link is up.
    virtual void polled(std::span<const PolledValue> values) = 0;
    // The connection failed, timed out or could not be made: every value is
    // Stale from now on (the last ones kept) and the link is down.
    virtual void lost(LinkProblem problem, std::string_view reason) = 0;
    // Something to report, once for as long as it lasts: a value that could
    // not be taken, a register the server refuses, an answer of a wrong
    // frame (once per kind), the link lost or back.
    // English text naming the server and the variable, no secrets.
    virtual void report(LinkEvent event, std::string_view text) = 0;
};

} // namespace dravon38::modbus
