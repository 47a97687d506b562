/*
 * Wraps a libmodbus TCP context so that each request ends in an Outcome instead of an errno.
 * connect() builds a fresh context; a request passes prepare(), makes one blocking libmodbus call,
 * and hands a negative result to failed(), which sorts it by errno and closes the connection
 * unless the server answered with an exception. After that close, prepare() answers Broken until
 * connect() succeeds again. The context belongs to the calling thread; the socket number and the
 * interrupted flag are shared with interrupt() under socketMutex_.
 */
#include "platform/link/modbus/ModbusClient.h"

#include <modbus.h>

#include <cerrno>
#include <sys/socket.h>

namespace dravon38::modbus {

namespace {

// libmodbus reports a server's exception as MODBUS_ENOBASE plus the exception code, so codes 1 to
// 11 form this range and subtracting the base gives the code back.
constexpr int FirstException = MODBUS_ENOBASE + MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
constexpr int LastException = MODBUS_ENOBASE + MODBUS_EXCEPTION_GATEWAY_TARGET;

} // namespace

std::string exceptionText(int code)
{
    const char* what = "unknown";
    switch (code) {
    case 1:
        what = "illegal function";
        break;
    case 2:
        what = "illegal data address";
        break;
    case 3:
        what = "illegal data value";
        break;
    case 4:
        what = "server device failure";
        break;
    case 5:
        what = "acknowledge";
        break;
    case 6:
        what = "server device busy";
        break;
    case 7:
        what = "negative acknowledge";
        break;
    case 8:
        what = "memory parity error";
        break;
    case 10:
        what = "gateway path unavailable";
        break;
    case 11:
        what = "gateway target device failed to respond";
        break;
    default:
        break;
    }
    return "exception " + std::to_string(code) + " (" + what + ")";
}

ModbusClient::ModbusClient(Endpoint endpoint, std::chrono::milliseconds responseTimeout)
    : endpoint_(std::move(endpoint)), timeout_(responseTimeout)
{
}

ModbusClient::~ModbusClient()
{
    close();
}

Outcome ModbusClient::connect()
{
    // Frees the context of an earlier connection, which would leak when ctx_ is overwritten below.
    close();
    {
        // Nothing resets interrupted_, so once interrupt() has run, every later connect() ends
        // here.
        std::lock_guard lock(socketMutex_);
        if (interrupted_)
            return Outcome{Outcome::Kind::Broken, 0, "stopped"};
    }
    const std::string port = std::to_string(endpoint_.port);
    ctx_ = modbus_new_tcp_pi(endpoint_.host.c_str(), port.c_str());
    if (!ctx_)
        return Outcome{Outcome::Kind::Broken, 0, std::string("cannot make a connection: ") + modbus_strerror(errno)};
    // libmodbus rejects a timeout of zero and a microsecond part of a million or more, hence the
    // floor of 1 ms and the split: 1500 ms becomes 1 s and 500000 us.
    const auto ms = timeout_.count() < 1 ? 1 : timeout_.count();
    const auto sec = static_cast<std::uint32_t>(ms / 1000);
    const auto usec = static_cast<std::uint32_t>((ms % 1000) * 1000);
    modbus_set_response_timeout(ctx_, sec, usec);
    // A frame's bytes arrive together over TCP; a gap inside one is a fault.
    modbus_set_byte_timeout(ctx_, sec, usec);
    // libmodbus must not reconnect or flush by itself: failed() decides what happens to the
    // connection.
    modbus_set_error_recovery(ctx_, MODBUS_ERROR_RECOVERY_NONE);
    if (modbus_connect(ctx_) != 0) {
        // Saved before modbus_free(), which may change errno.
        const int e = errno;
        modbus_free(ctx_);
        ctx_ = nullptr;
        return Outcome{Outcome::Kind::Broken, 0, std::string("cannot connect: ") + modbus_strerror(e)};
    }
    // An interrupt() during modbus_connect() found socket_ still -1 and could only set the flag.
    // Storing the socket and testing the flag under one lock catches that case; connect() still
    // returns Done, but the shut down socket makes the next request fail.
    std::lock_guard lock(socketMutex_);
    socket_ = modbus_get_socket(ctx_);
    if (interrupted_)
        ::shutdown(socket_, SHUT_RDWR);
    return {};
}

void ModbusClient::close() noexcept
{
    if (!ctx_)
        return;
    {
        // interrupt() must never shut down a number the system has given to another file.
        std::lock_guard lock(socketMutex_);
        socket_ = -1;
    }
    modbus_close(ctx_);
    modbus_free(ctx_);
    ctx_ = nullptr;
}

bool ModbusClient::connected() const noexcept
{
    return ctx_ != nullptr;
}

void ModbusClient::interrupt() noexcept
{
    std::lock_guard lock(socketMutex_);
    interrupted_ = true;
    // shutdown() wakes a call blocked on the socket but leaves the descriptor open, so closing it
    // and freeing the context stay with the client's own thread.
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

Outcome ModbusClient::failed(const char* what)
{
    // Read first, since building the texts below may change errno.
    const int e = errno;
    // An exception is a complete answer, so requests and answers are still in step and the
    // connection stays open.
    if (e >= FirstException && e <= LastException)
        return Outcome{Outcome::Kind::Exception, e - MODBUS_ENOBASE, exceptionText(e - MODBUS_ENOBASE)};
    Outcome o;
    // Every other error counts as Broken, including an answer libmodbus finds malformed.
    o.kind = e == ETIMEDOUT ? Outcome::Kind::Timeout : Outcome::Kind::Broken;
    o.text = e == ETIMEDOUT ? std::string("no answer to ") + what + " in time"
                            : std::string(what) + ": " + modbus_strerror(e);
    close();
    return o;
}

bool ModbusClient::prepare(std::uint8_t unit, Outcome& outcome)
{
    if (!ctx_) {
        outcome = Outcome{Outcome::Kind::Broken, 0, "not connected"};
        return false;
    }
    // A unit libmodbus refuses is reported before anything is sent. Code 0 tells such local
    // refusals from a server's exceptions, which start at 1, and the connection stays open.
    if (modbus_set_slave(ctx_, unit) != 0) {
        outcome = Outcome{Outcome::Kind::Exception, 0, "unit " + std::to_string(unit) + " cannot be addressed"};
        return false;
    }
    return true;
}

Outcome ModbusClient::readRegisters(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                                    std::span<std::uint16_t> out)
{
    Outcome o;
    // libmodbus writes count elements into out without knowing its size, so a short buffer must be
    // refused before the call.
    if (out.size() < count || isBitTable(table))
        return Outcome{Outcome::Kind::Exception, 0, "not a register read"};
    if (!prepare(unit, o))
        return o;
    const int n = table == Table::Holding ? modbus_read_registers(ctx_, address, count, out.data())
                                          : modbus_read_input_registers(ctx_, address, count, out.data());
    if (n < 0)
        return failed(table == Table::Holding ? "reading holding registers" : "reading input registers");
    if (n != count)
        return Outcome{Outcome::Kind::Exception, 0,
                       "the answer holds " + std::to_string(n) + " registers, not " + std::to_string(count)};
    return o;
}

Outcome ModbusClient::readBits(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                               std::span<std::uint8_t> out)
{
    Outcome o;
    if (out.size() < count || !isBitTable(table))
        return Outcome{Outcome::Kind::Exception, 0, "not a bit read"};
    if (!prepare(unit, o))
        return o;
    const int n = table == Table::Coil ? modbus_read_bits(ctx_, address, count, out.data())
                                       : modbus_read_input_bits(ctx_, address, count, out.data());
    if (n < 0)
        return failed(table == Table::Coil ? "reading coils" : "reading discrete inputs");
    if (n != count)
        return Outcome{Outcome::Kind::Exception, 0,
                       "the answer holds " + std::to_string(n) + " bits, not " + std::to_string(count)};
    return o;
}

Outcome ModbusClient::writeRegisters(std::uint8_t unit, std::uint16_t address, std::span<const std::uint16_t> words)
{
    Outcome o;
    // Nothing to write counts as Done, even without a connection.
    if (words.empty())
        return o;
    if (!prepare(unit, o))
        return o;
    const int n = words.size() == 1
                      ? modbus_write_register(ctx_, address, words[0])
                      : modbus_write_registers(ctx_, address, static_cast<int>(words.size()), words.data());
    if (n < 0)
        return failed("writing holding registers");
    return o;
}

Outcome ModbusClient::writeBit(std::uint8_t unit, std::uint16_t address, bool on)
{
    Outcome o;
    if (!prepare(unit, o))
        return o;
    if (modbus_write_bit(ctx_, address, on ? 1 : 0) < 0)
        return failed("writing a coil");
    return o;
}

} // namespace dravon38::modbus
