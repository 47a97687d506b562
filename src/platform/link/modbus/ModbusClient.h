#pragma once

#include "platform/link/modbus/ModbusEndpoint.h"
#include "platform/link/modbus/ModbusTagMap.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

struct _modbus; // libmodbus's context; only ModbusClient.cpp sees its header

namespace dravon38::modbus {

// How one request ended.
struct Outcome {
    enum class Kind : std::uint8_t {
        Done,      // answered as asked
        Exception, // the server answered with an exception; code and text say which
        Timeout,   // no answer within the response timeout
        Broken,    // no connection, or it failed or closed; the client is closed now
    };
    Kind kind = Kind::Done;
    int code = 0;     // the exception code, for Exception
    std::string text; // short English text for the log, empty for Done

    bool done() const noexcept { return kind == Kind::Done; }
};

// "exception 2 (illegal data address)"
std::string exceptionText(int code);

// One TCP connection to a Modbus server through libmodbus. Used by one
// thread; only interrupt() may be called from another. Every request blocks
// for at most the response timeout; after a Timeout or a Broken outcome the
// connection is closed, since a late answer would otherwise be taken for
// the answer to the next request.
class ModbusClient {
public:
    ModbusClient(Endpoint endpoint, std::chrono::milliseconds responseTimeout);
    ModbusClient(const ModbusClient&) = delete;
    ModbusClient& operator=(const ModbusClient&) = delete;
    ~ModbusClient();

    // Opens the connection (within the response timeout); Broken with the reason when it cannot.
    Outcome connect();
    void close() noexcept;
    bool connected() const noexcept;

    // Reads count registers of a register table into out (count of them).
    Outcome readRegisters(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                          std::span<std::uint16_t> out);
    // Reads count bits of a bit table into out, one byte (0 or 1) per bit.
    Outcome readBits(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                     std::span<std::uint8_t> out);
    // Writes holding registers: function 6 for one, 16 for more.
    Outcome writeRegisters(std::uint8_t unit, std::uint16_t address, std::span<const std::uint16_t> words);
    // Writes one coil (function 5).
    Outcome writeBit(std::uint8_t unit, std::uint16_t address, bool on);

    // From any thread: a request or connection under way ends Broken as soon
    // as it can; a connection attempt ends within the response timeout.
    void interrupt() noexcept;

    const Endpoint& endpoint() const noexcept { return endpoint_; }

private:
    Outcome failed(const char* what);
    bool prepare(std::uint8_t unit, Outcome& outcome);

    Endpoint endpoint_;
    std::chrono::milliseconds timeout_;
    _modbus* ctx_ = nullptr;
    mutable std::mutex socketMutex_; // guards socket_ against interrupt() while it closes
    int socket_ = -1;
    bool interrupted_ = false;
};

} // namespace dravon38::modbus
