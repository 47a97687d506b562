#pragma once

#include "platform/link/modbus/ModbusEndpoint.h"
#include "platform/link/modbus/ModbusFrame.h"
#include "platform/link/modbus/ModbusTagMap.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace dravon38::modbus {

// How one request ended.
struct Outcome {
    enum class Kind : std::uint8_t {
        Done,      // answered as asked
        Exception, // the server answered with an exception; code and text say which
        Timeout,   // no answer within the response timeout
        Broken,    // no connection, or it failed or closed; the client is closed now
        BadAnswer, // an answer that is not the one asked for; fault says why; the client is closed now
    };
    Kind kind = Kind::Done;
    int code = 0;                          // the exception code, for Exception
    FrameFault fault = FrameFault::Length; // for BadAnswer
    std::string text;                      // short English text for the log, empty for Done

    bool done() const noexcept { return kind == Kind::Done; }
};

// "exception 2 (illegal data address)"
std::string exceptionText(int code);

// One TCP connection to a Modbus server, framed by ourselves on a plain
// socket: every answer's header is checked before a byte of it is taken
// (ModbusFrame.h). Used by one thread; only interrupt() may be called from
// another. Every request waits at most the response timeout for its whole
// answer, however it is cut into segments; after a Timeout, a Broken or a
// BadAnswer outcome the connection is closed, since a late or misframed
// answer would otherwise be taken for the answer to the next request.
class ModbusClient {
public:
    ModbusClient(Endpoint endpoint, std::chrono::milliseconds responseTimeout,
                 std::chrono::milliseconds connectTimeout = std::chrono::milliseconds{1000});
    ModbusClient(const ModbusClient&) = delete;
    ModbusClient& operator=(const ModbusClient&) = delete;
    ~ModbusClient();

    // Opens the connection (within the connect timeout); Broken with the reason when it cannot.
    Outcome connect();
    void close() noexcept;
    bool connected() const noexcept { return socket_ >= 0; }

    // Reads count registers (1 to 125) of a register table into out (count of them).
    Outcome readRegisters(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                          std::span<std::uint16_t> out);
    // Reads count bits (1 to 2000) of a bit table into out, one byte (0 or 1) per bit.
    Outcome readBits(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                     std::span<std::uint8_t> out);
    // Writes holding registers: function 6 for one, 16 for more (up to 123).
    Outcome writeRegisters(std::uint8_t unit, std::uint16_t address, std::span<const std::uint16_t> words);
    // Writes one coil (function 5).
    Outcome writeBit(std::uint8_t unit, std::uint16_t address, bool on);

    // From any thread: a request or connection under way ends Broken at
    // once, and so does every one after it.
    void interrupt() noexcept;

    const Endpoint& endpoint() const noexcept { return endpoint_; }

private:
    enum class Wait : std::uint8_t { Ready, Timeout, Interrupted, Failed };
    // Waits until the socket is readable (or writable), the deadline passes or interrupt() is called.
    Wait await(short events, std::chrono::steady_clock::time_point deadline) const noexcept;
    // Sends asked and checks its answer into answer_; the answer's bytes are answer_[0..size).
    Outcome transact(const Request& asked, const char* what, std::size_t& size);
    Outcome broken(std::string text);
    Outcome badAnswer(FrameFault fault, std::string text);
    std::uint16_t nextTransaction() noexcept { return ++transaction_; }

    Endpoint endpoint_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds connectTimeout_;
    int socket_ = -1;
    int wake_ = -1; // an eventfd that interrupt() makes readable, polled beside the socket
    std::atomic<bool> interrupted_{false};
    std::uint16_t transaction_ = 0;
    std::array<std::uint8_t, MaxFrameSize> answer_{};
};

} // namespace dravon38::modbus
