/*
 * Runs a Modbus TCP server inside the caller's thread: libmodbus receives requests and sends
 * replies, while the sockets are opened, polled and closed here. The constructor turns the tag map
 * into a lookup from register to tag and a set of known units, then starts listening. A call of
 * serve polls once and passes a readable client through answer to handle, which checks the
 * request, finds the touched tags with covered and reads or writes their variables. A refused
 * request is thrown as a Refusal and leaves handle as an exception reply. No register contents are
 * kept between requests; the reply is built from a Mapping that lives only for one request.
 */
#include "platform/link/modbus/ModbusTagServer.h"

#include "platform/PlatformError.h"
#include "platform/link/modbus/ModbusCodec.h"
#include "platform/link/modbus/ModbusPlan.h"

#include <modbus.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace dravon38::modbus {

namespace {

// A machine control serves a handful of panels and tools, not a crowd.
constexpr std::size_t MaxClients = 16;
// Both write limits come to 246 data bytes (123 x 2 and 1968 / 8), which together with the six
// bytes in front of the data stay within the 253 bytes of a Modbus PDU.
constexpr std::uint16_t MaxWriteRegisters = 123;
constexpr std::uint16_t MaxWriteBits = 1968;

// Packs unit, table and address into one number without overlap, so equal keys mean the same
// register. Unit 1, coil table (2), address 5 gives 0x01020005.
std::uint32_t key(std::uint8_t unit, Table table, std::uint16_t address)
{
    return std::uint32_t{unit} << 24 | std::uint32_t{static_cast<std::uint8_t>(table)} << 16 | address;
}

// Reads a 16-bit field high byte first, as the protocol sends it; the bytes 0x01 0x02 give 258.
// The caller must have checked that both bytes were received.
std::uint16_t word(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

// A request the server refuses, with the exception code it answers.
struct Refusal {
    int code;
};

// Scratch register memory for one reply, covering just the requested range of one table. The other
// three tables get size 0. Throws a Refusal when the allocation fails, so it may only be made
// where handle catches that.
struct Mapping {
    modbus_mapping_t* m = nullptr;
    Mapping(Table table, std::uint16_t address, std::uint16_t count)
    {
        const int a = address;
        const int n = count;
        // The start address lets modbus_reply look up the wire address of the request while the
        // array itself begins at index 0. A read of 3 registers from 500 needs 3 entries, not 503.
        m = modbus_mapping_new_start_address(table == Table::Coil ? a : 0, table == Table::Coil ? n : 0,
                                             table == Table::Discrete ? a : 0, table == Table::Discrete ? n : 0,
                                             table == Table::Holding ? a : 0, table == Table::Holding ? n : 0,
                                             table == Table::Input ? a : 0, table == Table::Input ? n : 0);
        if (!m)
            throw Refusal{MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE};
    }
    ~Mapping() { modbus_mapping_free(m); }
    // The destructor frees m, so a copy would free it a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // Register i of the request's range, for the register tables.
    std::uint16_t& reg(Table table, int i) const
    {
        return table == Table::Holding ? m->tab_registers[i] : m->tab_input_registers[i];
    }
    // Bit i of the request's range, one byte per bit; as with reg, i counts from the requested
    // address and is not checked here.
    std::uint8_t& bit(Table table, int i) const { return table == Table::Coil ? m->tab_bits[i] : m->tab_input_bits[i]; }
};

} // namespace

struct ModbusTagServer::Impl {
    // reported is sized from the member map, not from the moved-from parameter m, so map has to
    // stay declared before reported.
    Impl(TagMap m, VariablenDienst& v) : map(std::move(m)), values(v), reported(map.tags().size(), false) {}

    TagMap map;
    VariablenDienst& values;
    // One flag per tag: true while its current failure has already been told to onProblem.
    std::vector<bool> reported;
    std::unordered_map<std::uint32_t, std::size_t> owner; // register -> tag index
    // Sized for every value of a one-byte unit id, so handle can index it with the byte from the
    // wire unchecked.
    std::vector<bool> units = std::vector<bool>(256, false);
    modbus_t* ctx = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
    std::vector<int> clients;
    // Holds the request being answered. It is shared by all clients, which works because a request
    // is finished before the next one is received.
    std::array<std::uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> query{};
    // Points at the public member of the server, so a callback set or replaced after construction
    // takes effect. The server cannot be copied or moved, which keeps the pointer valid.
    std::function<void(std::string_view)>* onProblem = nullptr;

    void listen(const std::string& host, std::uint16_t wanted);
    void accept();
    // False when the client is gone.
    bool answer(int client);
    void handle(int length);
    std::vector<std::size_t> covered(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count) const;
    Encoded current(std::size_t tag);
    void problem(std::size_t tag, const std::string& why);
};

void ModbusTagServer::Impl::listen(const std::string& host, std::uint16_t wanted)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_PASSIVE an empty host, passed on as null, means the wildcard address; AI_NUMERICSERV
    // skips the service name lookup, since the port is already a number.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(wanted);
    if (const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw PlatformError(errorNumber::InvalidCall, "cannot serve on " + host + ": " + ::gai_strerror(rc));
    std::string why = "no address";
    for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 8) == 0) {
            listener = s;
            break;
        }
        // The reason is taken before close, which may overwrite errno.
        why = std::strerror(errno);
        ::close(s);
    }
    ::freeaddrinfo(found);
    if (listener < 0)
        throw PlatformError(errorNumber::InvalidCall,
                            "cannot serve on " + host + " port " + std::to_string(wanted) + ": " + why);
    // Asks the socket for its real port, because a wanted port of 0 lets the system choose one.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void ModbusTagServer::Impl::accept()
{
    const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
        return;
    // A surplus connection is accepted and closed at once. Left in the queue, it would keep the
    // listener readable and make every poll return immediately.
    if (clients.size() >= MaxClients) {
        ::close(c);
        return;
    }
    clients.push_back(c);
}

bool ModbusTagServer::Impl::answer(int client)
{
    // One context serves all clients, so it is pointed at this client's socket before receiving;
    // the reply in handle goes out through the same socket.
    modbus_set_socket(ctx, client);
    const int length = modbus_receive(ctx, query.data());
    if (length < 0)
        return false;
    // A length of 0 means the library wants the message ignored; the connection stays open.
    if (length == 0)
        return true;
    handle(length);
    return true;
}

// Lists the tags behind a range of registers or bits, in address order, and refuses the whole
// range if one address has no tag. With a Float32 at 20..21 and an Int16 at 22, a request for 20
// to 22 gives two tags.
std::vector<std::size_t> ModbusTagServer::Impl::covered(std::uint8_t unit, Table table, std::uint16_t address,
                                                        std::uint16_t count) const
{
    std::vector<std::size_t> tags;
    // Counting in int keeps the range from wrapping: address 65535 with count 2 reaches 65536 and
    // is refused instead of continuing at 0.
    for (int a = address; a < address + count; ++a) {
        const auto it = a <= 0xFFFF ? owner.find(key(unit, table, static_cast<std::uint16_t>(a))) : owner.end();
        if (it == owner.end())
            throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS};
        // The two registers of a 32-bit tag are neighbours, so comparing with the last entry is
        // enough to list it once. Its variable is then read once and both halves come from the
        // same value.
        if (tags.empty() || tags.back() != it->second)
            tags.push_back(it->second);
    }
    return tags;
}

void ModbusTagServer::Impl::problem(std::size_t tag, const std::string& why)
{
    if (reported[tag])
        return;
    reported[tag] = true;
    if (onProblem && *onProblem)
        (*onProblem)("'" + map.tags()[tag].name + "' (" + placeText(map.tags()[tag]) + "): " + why);
}

// The registers of a tag for its variable's value now.
Encoded ModbusTagServer::Impl::current(std::size_t tag)
{
    try {
        Encoded e = encode(map.tags()[tag], values.VariableLesen(map.tags()[tag].name));
        // A success re-arms the report, so a variable that fails on every poll is reported once,
        // but again if it recovers and then fails anew.
        reported[tag] = false;
        return e;
    } catch (const std::exception& e) {
        problem(tag, e.what());
        throw Refusal{MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE};
    }
}

// Checks run in a fixed order that decides which exception a client sees: unit, function, length,
// then counts and values, and last the addresses. Message offsets are relative to pdu: function at
// 0, address at 1, count or single value at 3, byte count at 5, data from 6.
void ModbusTagServer::Impl::handle(int length)
{
    const int h = modbus_get_header_length(ctx);
    // Without a function code there is nothing to answer, so the message is dropped silently.
    if (length < h + 1)
        return;
    const std::uint8_t unit = query[static_cast<std::size_t>(h - 1)];
    const int function = query[static_cast<std::size_t>(h)];
    const std::uint8_t* pdu = query.data() + h;
    try {
        if (!units[unit])
            throw Refusal{MODBUS_EXCEPTION_GATEWAY_TARGET};
        const bool known = (function >= MODBUS_FC_READ_COILS && function <= MODBUS_FC_WRITE_SINGLE_REGISTER) ||
                           function == MODBUS_FC_WRITE_MULTIPLE_COILS || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
        if (!known)
            throw Refusal{MODBUS_EXCEPTION_ILLEGAL_FUNCTION};
        // Every supported function carries at least four bytes after its code, so the two words at
        // pdu + 1 and pdu + 3 can be read from here on.
        if (length < h + 5)
            throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
        const std::uint16_t address = word(pdu + 1);
        Table table = Table::Holding;
        switch (function) {
        case MODBUS_FC_READ_COILS:
        case MODBUS_FC_READ_DISCRETE_INPUTS:
        case MODBUS_FC_READ_HOLDING_REGISTERS:
        case MODBUS_FC_READ_INPUT_REGISTERS: {
            table = function == MODBUS_FC_READ_COILS               ? Table::Coil
                    : function == MODBUS_FC_READ_DISCRETE_INPUTS   ? Table::Discrete
                    : function == MODBUS_FC_READ_HOLDING_REGISTERS ? Table::Holding
                                                                   : Table::Input;
            const std::uint16_t count = word(pdu + 3);
            if (count < 1 || count > (isBitTable(table) ? MaxReadBits : MaxReadRegisters))
                throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
            const auto tags = covered(unit, table, address, count);
            Mapping m(table, address, count);
            for (std::size_t t : tags) {
                const Tag& tag = map.tags()[t];
                const Encoded e = current(t);
                for (int i = 0; i < e.count; ++i) {
                    // Position of the tag's register i within the request. For a tag at 20..21 and
                    // a read of 21 alone, i = 0 gives -1 and is skipped, while i = 1 gives 0 and
                    // puts the second word into the reply.
                    const int at = tag.address + i - address;
                    if (at < 0 || at >= count)
                        continue; // half of a 32-bit value read on its own
                    if (isBitTable(table))
                        m.bit(table, at) = e.words[0] != 0 ? 1 : 0;
                    else
                        m.reg(table, at) = e.words[static_cast<std::size_t>(i)];
                }
            }
            modbus_reply(ctx, query.data(), length, m.m);
            return;
        }
        case MODBUS_FC_WRITE_SINGLE_COIL:
        case MODBUS_FC_WRITE_SINGLE_REGISTER:
        case MODBUS_FC_WRITE_MULTIPLE_COILS:
        case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
            const bool bits = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_MULTIPLE_COILS;
            table = bits ? Table::Coil : Table::Holding;
            const bool single = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_SINGLE_REGISTER;
            const std::uint16_t count = single ? 1 : word(pdu + 3);
            // What the request writes, one entry per register or bit of its range.
            std::vector<std::uint16_t> written(count);
            if (single) {
                const std::uint16_t v = word(pdu + 3);
                // A single coil is switched by exactly 0xFF00 or 0x0000; other values are refused
                // rather than taken as on.
                if (bits && v != 0xFF00 && v != 0x0000)
                    throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
                written[0] = bits ? (v == 0xFF00 ? 1 : 0) : v;
            } else {
                // A message too short to hold the byte count gives -1, which can never equal
                // needed and so is refused below.
                const int bytes = length >= h + 6 ? pdu[5] : -1;
                // Bits are packed eight to a byte, the lowest bit first, and rounded up: 10 coils
                // need 2 bytes, and coil 9 is bit 1 of the second byte.
                const int needed = bits ? (count + 7) / 8 : 2 * count;
                if (count < 1 || count > (bits ? MaxWriteBits : MaxWriteRegisters) || bytes != needed ||
                    length < h + 6 + needed)
                    throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
                for (int i = 0; i < count; ++i)
                    written[static_cast<std::size_t>(i)] =
                        bits ? (pdu[6 + i / 8] >> (i % 8)) & 1 : word(pdu + 6 + 2 * i);
            }
            const auto tags = covered(unit, table, address, count);
            // Decode every variable the request touches before writing any.
            std::vector<std::pair<std::size_t, Variant>> decoded;
            for (std::size_t t : tags) {
                const Tag& tag = map.tags()[t];
                std::array<std::uint16_t, 2> words{};
                // False when the request covers only one register of a 32-bit tag. The other word
                // then comes from the variable's present value, so such a write also fails if that
                // value cannot be read.
                const bool whole = tag.address >= address && tag.address + width(tag.type) <= address + count;
                if (!whole)
                    words = current(t).words; // the half of a 32-bit value this request leaves as it is
                for (int i = 0; i < width(tag.type); ++i) {
                    const int at = tag.address + i - address;
                    if (at >= 0 && at < count)
                        words[static_cast<std::size_t>(i)] = written[static_cast<std::size_t>(at)];
                }
                Decoded d = bits ? decodeBit(tag, words[0] != 0) : decodeRegisters(tag, words);
                if (!d.value)
                    throw Refusal{MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
                decoded.emplace_back(t, std::move(*d.value));
            }
            // Reached only when every touched value has decoded, so a bad value anywhere in the
            // request leaves all variables as they were.
            for (auto& [t, v] : decoded) {
                try {
                    values.VariableSchreiben(map.tags()[t].name, v);
                } catch (const std::exception&) {
                    throw Refusal{MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE};
                }
            }
            // The library stores the written data in this scratch mapping and sends the
            // confirmation. The variables are already written, and the mapping is dropped
            // afterwards.
            Mapping m(table, address, count);
            modbus_reply(ctx, query.data(), length, m.m);
            return;
        }
        default:
            throw Refusal{MODBUS_EXCEPTION_ILLEGAL_FUNCTION};
        }
    } catch (const Refusal& r) {
        modbus_reply_exception(ctx, query.data(), static_cast<unsigned>(r.code));
    }
}

ModbusTagServer::ModbusTagServer(TagMap map, VariablenDienst& values, const std::string& host, std::uint16_t port)
    : d(std::make_unique<Impl>(std::move(map), values))
{
    d->onProblem = &onProblem;
    const auto& tags = d->map.tags();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        d->units[tags[i].unit] = true;
        // A 32-bit tag enters both of its registers under the same index, so a request for either
        // half finds it.
        for (std::uint16_t r = 0; r < width(tags[i].type); ++r)
            d->owner.emplace(key(tags[i].unit, tags[i].table, static_cast<std::uint16_t>(tags[i].address + r)), i);
    }
    // The context only frames and answers messages; it never opens a socket of its own.
    d->ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!d->ctx)
        throw PlatformError(errorNumber::InvalidCall, "cannot make a Modbus server context");
    // While one client is being received all others wait, so a stalled sender is cut off: one
    // second for a request to begin, half a second between its bytes. Running into a limit makes
    // answer return false, which closes the connection.
    modbus_set_indication_timeout(d->ctx, 1, 0);
    modbus_set_byte_timeout(d->ctx, 0, 500000);
    try {
        d->listen(host, port);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the context has to be freed
        // here.
        modbus_free(d->ctx);
        throw;
    }
}

ModbusTagServer::~ModbusTagServer()
{
    for (int c : d->clients)
        ::close(c);
    if (d->listener >= 0)
        ::close(d->listener);
    // The context may still hold the descriptor of the last client answered, which is closed by
    // now; -1 detaches it before the context is freed.
    modbus_set_socket(d->ctx, -1);
    modbus_free(d->ctx);
}

std::uint16_t ModbusTagServer::port() const noexcept
{
    return d->port;
}

// Answers at most one request per client and call. Further requests stay in their sockets and make
// the next poll return at once.
void ModbusTagServer::serve(std::chrono::milliseconds wait)
{
    std::vector<pollfd> fds;
    fds.push_back(pollfd{d->listener, POLLIN, 0});
    for (int c : d->clients)
        fds.push_back(pollfd{c, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    // Covers both a timeout and a failed or interrupted poll; the next call simply polls again.
    if (ready <= 0)
        return;
    std::vector<int> gone;
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0)
            continue;
        // An event without POLLIN is a hang-up or error with nothing left to read, so the client
        // is dropped without trying to receive.
        if ((fds[i].revents & POLLIN) == 0 || !d->answer(fds[i].fd))
            gone.push_back(fds[i].fd);
    }
    for (int c : gone) {
        ::close(c);
        std::erase(d->clients, c);
    }
    // New clients come last, after closed ones have freed their places under MaxClients. They are
    // first polled in the next call.
    if (fds[0].revents & POLLIN)
        d->accept();
}

} // namespace dravon38::modbus
