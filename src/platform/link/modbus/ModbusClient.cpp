/*
 * Carries out one Modbus request at a time over a non-blocking TCP socket, with poll() doing the
 * waiting. connect() must succeed first; each read or write then builds a Request and hands it to
 * transact(), and the reads unpack the answer left in answer_. Failures come back as an Outcome: a
 * broken connection, a bad answer or a timeout closes the socket, so connect() is needed again,
 * while an exception from the server leaves it open. interrupt() sets a flag and wakes the poll,
 * which ends a wait under way.
 */
#include "platform/link/modbus/ModbusClient.h"

#include "platform/link/modbus/ModbusPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dravon38::modbus {

namespace {

using Clock = std::chrono::steady_clock;

std::string systemText(int e)
{
    return std::strerror(e);
}

// Not a failure but a reason to wait; both names are tested because POSIX lets their values
// differ.
bool wouldBlock(int e) noexcept
{
    return e == EAGAIN || e == EWOULDBLOCK;
}

} // namespace

// Codes without a name here keep their number: 2 gives "exception 2 (illegal data address)", 9
// gives "exception 9 (unknown)".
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

// Both timeouts are raised to at least 1 ms, as await() reports a deadline already reached as a
// timeout without polling.
ModbusClient::ModbusClient(Endpoint endpoint, std::chrono::milliseconds responseTimeout,
                           std::chrono::milliseconds connectTimeout)
    : endpoint_(std::move(endpoint)), timeout_(std::max(responseTimeout, std::chrono::milliseconds{1})),
      connectTimeout_(std::max(connectTimeout, std::chrono::milliseconds{1}))
{
    // Without it interrupt() can only cut a request short once the socket wakes up by itself.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ModbusClient::~ModbusClient()
{
    close();
    if (wake_ >= 0)
        ::close(wake_);
}

// May be called with no socket open. socket_ goes back to -1 so that a second call cannot close a
// descriptor number that has since been reused.
void ModbusClient::close() noexcept
{
    if (socket_ < 0)
        return;
    ::close(socket_);
    socket_ = -1;
}

// await() does not read the eventfd, so its count stays above zero and a poll() that starts just
// after the flag was checked still returns at once. close() and connect() leave the flag set, so
// later waits end as Interrupted too.
void ModbusClient::interrupt() noexcept
{
    interrupted_.store(true, std::memory_order_release);
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
}

// Waits until the socket is ready for events, the deadline passes or interrupt() is called. On
// Failed, errno still holds poll()'s error, which the callers report.
ModbusClient::Wait ModbusClient::await(short events, Clock::time_point deadline) const noexcept
{
    for (;;) {
        if (interrupted_.load(std::memory_order_acquire))
            return Wait::Interrupted;
        // Rounded up: 0.4 ms left gives 1, where rounding down would give 0 and a timeout before
        // the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::Timeout;
        pollfd p[2] = {{socket_, events, 0}, {wake_, POLLIN, 0}};
        // Without an eventfd only the socket is polled and p[1].revents stays 0. A wait beyond 60
        // s is made in slices, which keeps the number within an int.
        const int n = ::poll(p, wake_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        if (n == 0)
            continue; // the deadline is checked at the top
        if (p[1].revents != 0)
            return Wait::Interrupted;
        // An error or a hang-up is found out by the recv or send that follows.
        return Wait::Ready;
    }
}

// close() may change errno, so callers put its text into the argument, which is built before this
// runs.
Outcome ModbusClient::broken(std::string text)
{
    close();
    Outcome o;
    o.kind = Outcome::Kind::Broken;
    o.text = std::move(text);
    return o;
}

// After a bad frame it is unknown where the next one starts, so the connection is given up rather
// than read on.
Outcome ModbusClient::badAnswer(FrameFault fault, std::string text)
{
    close();
    Outcome o;
    o.kind = Outcome::Kind::BadAnswer;
    o.fault = fault;
    o.text = std::string(faultName(fault)) + ": " + text;
    return o;
}

// Tries the host's addresses in turn until one connects; if none does, the Outcome carries the
// last one's reason. An earlier connection is closed first.
Outcome ModbusClient::connect()
{
    close();
    if (interrupted_.load(std::memory_order_acquire))
        return broken("stopped");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(endpoint_.port);
    if (const int e = ::getaddrinfo(endpoint_.host.c_str(), port.c_str(), &hints, &found); e != 0)
        return broken(std::string("cannot connect: ") + ::gai_strerror(e));
    // One deadline for all addresses together, counted from after the name look-up: with 3000 ms,
    // a first address that takes 2000 to fail leaves 1000 for the rest.
    const auto deadline = Clock::now() + connectTimeout_;
    std::string why = "cannot connect: no address";
    for (const addrinfo* a = found; a; a = a->ai_next) {
        socket_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (socket_ < 0) {
            why = "cannot connect: " + systemText(errno);
            continue;
        }
        int failed = ::connect(socket_, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (failed == EINPROGRESS) {
            switch (await(POLLOUT, deadline)) {
            case Wait::Ready: {
                socklen_t size = sizeof failed;
                // poll() reports the socket writable for a failed connect as well; SO_ERROR tells
                // the two apart, 0 meaning connected.
                if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &failed, &size) != 0)
                    failed = errno;
                break;
            }
            case Wait::Timeout:
                failed = ETIMEDOUT;
                break;
            case Wait::Interrupted:
                ::freeaddrinfo(found);
                return broken("stopped");
            case Wait::Failed:
                failed = errno;
                break;
            }
        }
        if (failed == 0) {
            // Requests are small and each waits for its answer: nothing is gained by holding them back.
            const int on = 1;
            ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::freeaddrinfo(found);
            return {};
        }
        why = failed == ETIMEDOUT
                  ? "cannot connect: no connection within " + std::to_string(connectTimeout_.count()) + " ms"
                  : "cannot connect: " + systemText(failed);
        // The next address puts its own socket into socket_, so this one must be closed now or its
        // descriptor would leak.
        close();
    }
    ::freeaddrinfo(found);
    return broken(why);
}

// Sends asked and collects the answer in answer_, its length in size; what names the request in
// messages. The next call overwrites the answer, so callers unpack it at once. One deadline covers
// sending and receiving together.
Outcome ModbusClient::transact(const Request& asked, const char* what, std::size_t& size)
{
    size = 0;
    if (socket_ < 0) {
        Outcome o;
        o.kind = Outcome::Kind::Broken;
        o.text = "not connected";
        return o;
    }
    // A byte waiting before the request is sent answers no request of ours:
    // the last answer ran on beyond its frame.
    std::uint8_t probe = 0;
    // MSG_PEEK leaves the byte in place and MSG_DONTWAIT returns at once. On a quiet, open
    // connection this gives -1 with EAGAIN, the usual case.
    const ssize_t waiting = ::recv(socket_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (waiting > 0)
        return badAnswer(FrameFault::Length, "bytes came after the last answer's end");
    if (waiting == 0)
        return broken(std::string(what) + ": the server closed the connection");
    if (!wouldBlock(errno) && errno != EINTR)
        return broken(std::string(what) + ": " + systemText(errno));

    const auto deadline = Clock::now() + timeout_;
    // The socket is closed because an answer that still arrives later would otherwise lie in front
    // of the next request's.
    const auto late = [&] {
        Outcome o;
        o.kind = Outcome::Kind::Timeout;
        o.text = std::string("no answer to ") + what + " in time";
        close();
        return o;
    };
    // send() may take only a part: if 5 of 12 bytes went, the next round offers the other 7.
    for (std::size_t sent = 0; sent < asked.size;) {
        const ssize_t n = ::send(socket_, asked.bytes.data() + sent, asked.size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !wouldBlock(errno))
            return broken(std::string(what) + ": " + systemText(errno));
        switch (await(POLLOUT, deadline)) {
        case Wait::Ready:
            continue;
        case Wait::Timeout:
            return late();
        case Wait::Interrupted:
            return broken("stopped");
        case Wait::Failed:
            return broken(std::string(what) + ": " + systemText(errno));
        }
    }

    for (;;) {
        // The whole answer so far is checked again after every piece, at first with no bytes at
        // all; c.size then bounds the next recv().
        const FrameCheck c = checkAnswer(asked, std::span<const std::uint8_t>(answer_.data(), size));
        if (c.verdict == FrameCheck::Verdict::Fault)
            return badAnswer(c.fault, c.problem);
        if (c.complete()) {
            // Bytes beyond the frame that are there already: its length lied.
            if (::recv(socket_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
                return badAnswer(FrameFault::Length, "more bytes follow the answer than its length field says");
            // The server refused the request in a complete frame, so nothing is left unread and
            // the connection stays open.
            if (c.verdict == FrameCheck::Verdict::Exception) {
                Outcome o;
                o.kind = Outcome::Kind::Exception;
                o.code = c.exception;
                o.text = exceptionText(c.exception);
                return o;
            }
            return {};
        }
        // Must come before the recv() below, which may fill answer_ up to c.size bytes.
        if (c.size > answer_.size())
            return badAnswer(FrameFault::Length, "an answer longer than any frame");
        // Only what the frame still lacks: what follows it belongs to no answer.
        const ssize_t n = ::recv(socket_, answer_.data() + size, c.size - size, MSG_DONTWAIT);
        if (n > 0) {
            size += static_cast<std::size_t>(n);
            continue;
        }
        // The server has closed: before the first byte that is a lost connection, after it a cut
        // answer.
        if (n == 0) {
            if (size == 0)
                return broken(std::string(what) + ": the server closed the connection");
            return badAnswer(FrameFault::Cut,
                             "the server closed the connection after " + std::to_string(size) + " bytes of the answer");
        }
        if (errno == EINTR)
            continue;
        if (!wouldBlock(errno))
            return broken(std::string(what) + ": " + systemText(errno));
        switch (await(POLLIN, deadline)) {
        case Wait::Ready:
            continue;
        case Wait::Timeout:
            // Silence counts as a timeout, a started answer as a cut frame; both close the socket.
            if (size == 0)
                return late();
            return badAnswer(FrameFault::Cut, "the answer stopped after " + std::to_string(size) + " bytes and " +
                                                  std::to_string(timeout_.count()) + " ms");
        case Wait::Interrupted:
            return broken("stopped");
        case Wait::Failed:
            return broken(std::string(what) + ": " + systemText(errno));
        }
    }
}

// Fills the first count places of out, and only when the request is done.
Outcome ModbusClient::readRegisters(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                                    std::span<std::uint16_t> out)
{
    // Refused before anything is sent, so the connection is untouched; the kind is Exception
    // though no server was asked. The size check also keeps out.first(count) in range.
    if (out.size() < count || isBitTable(table) || count == 0 || count > MaxReadRegisters)
        return Outcome{Outcome::Kind::Exception, 0, {}, "not a register read"};
    const Request r = readRequest(nextTransaction(), unit, table, address, count);
    std::size_t size = 0;
    Outcome o = transact(r, table == Table::Holding ? "reading holding registers" : "reading input registers", size);
    // Only the size bytes just received are passed on, as the rest of answer_ may be left from an
    // earlier answer.
    if (o.done())
        answerRegisters(std::span<const std::uint8_t>(answer_.data(), size), out.first(count));
    return o;
}

// out takes one element per bit, not packed: 10 coils need 10 elements, though the answer carries
// them in 2 bytes.
Outcome ModbusClient::readBits(std::uint8_t unit, Table table, std::uint16_t address, std::uint16_t count,
                               std::span<std::uint8_t> out)
{
    if (out.size() < count || !isBitTable(table) || count == 0 || count > MaxReadBits)
        return Outcome{Outcome::Kind::Exception, 0, {}, "not a bit read"};
    const Request r = readRequest(nextTransaction(), unit, table, address, count);
    std::size_t size = 0;
    Outcome o = transact(r, table == Table::Coil ? "reading coils" : "reading discrete inputs", size);
    if (o.done())
        answerBits(std::span<const std::uint8_t>(answer_.data(), size), out.first(count));
    return o;
}

// Empty words succeed without a request, even when not connected. More than MaxWriteRegisters are
// refused whole, not split over several writes.
Outcome ModbusClient::writeRegisters(std::uint8_t unit, std::uint16_t address, std::span<const std::uint16_t> words)
{
    if (words.empty())
        return {};
    if (words.size() > MaxWriteRegisters)
        return Outcome{Outcome::Kind::Exception, 0, {}, "more registers than one write carries"};
    const Request r = writeRegistersRequest(nextTransaction(), unit, address, words);
    std::size_t size = 0;
    return transact(r, "writing holding registers", size);
}

// Writes one coil per request. The answer holds nothing to unpack, so size goes unused and
// transact()'s outcome is the result.
Outcome ModbusClient::writeBit(std::uint8_t unit, std::uint16_t address, bool on)
{
    const Request r = writeCoilRequest(nextTransaction(), unit, address, on);
    std::size_t size = 0;
    return transact(r, "writing a coil", size);
}

} // namespace dravon38::modbus
