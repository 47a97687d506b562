// The Modbus link against a server of the test's own that answers wrongly in
// every way a gateway or a faulty control can: the answer of another
// transaction or unit, a protocol id other than 0, a length field that lies,
// an answer cut off, another function, another byte count. None of the
// numbers it sends may reach the screen as good; an answer that comes a byte
// at a time is still taken.
#include "platform/link/LinkErrors.h"

#include "LinkProbe.h"

#include <gtest/gtest.h>

#include <dravon38/VariableNames.h>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace dravon38::modbus {
namespace {

namespace v = dravon38::variables;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::LinkProbe;

const std::string Max = v::bobbinVariable("WR1", 1, v::MaxDiameter); // unit 1 holding 0
const std::string Min = v::bobbinVariable("WR1", 1, v::MinDiameter); // unit 1 holding 1

// The two registers are neighbours in one table, so the link can read both with one request. The
// test below counts on that when it looks for "holding 0..1" in a report. Order and scale are left
// empty in both lines.
TagMap twoRegisters()
{
    TagMapRead r = parseTagMap("name,unit,table,address,type,order,scale\n" + Max + ",1,holding,0,int16,,\n" + Min +
                               ",1,holding,1,int16,,\n");
    return std::move(*r.map);
}

// What the server does after an answer.
enum class Then : std::uint8_t {
    Stay,   // goes on answering
    Close,  // closes the connection
    Silent, // keeps the connection and answers nothing more on it
};

// Empty bytes put nothing on the wire: the request is swallowed and the client is left waiting.
struct Reply {
    Bytes bytes;
    Then then = Then::Stay;
    std::chrono::milliseconds gap{0}; // between two bytes of the answer
};

// A Modbus TCP server on a free loopback port, on a thread of its own: one
// connection at a time (a new one replaces the last), every request answered
// with what answer() makes of it.
class RawServer {
public:
    using Answer = std::function<Reply(const Bytes& request)>;

    // The thread starts last, because run() uses the listener and the pipe at once. Listening
    // begins before that, so a client may connect as soon as the constructor returns.
    explicit RawServer(Answer answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0 here, which has the kernel pick a free one; getsockname() then tells
        // which.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 4) != 0)
            throw std::runtime_error("no loopback listener");
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        // run() polls without a timeout, so the destructor needs a descriptor of its own to wake
        // it with.
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        thread_ = std::thread([this] { run(); });
    }
    ~RawServer()
    {
        const char bye = 0;
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &bye, 1);
        // The descriptors are closed only after the join, since run() may use them until then;
        // client_ belongs to its thread up to this point.
        thread_.join();
        for (const int fd : {listener_, client_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    // Counts the connections made so far, not the open ones: 1 means that the client never had to
    // connect again.
    int connections() const noexcept { return connections_.load(); }

private:
    void run()
    {
        // Both belong to the current connection and are reset when another one is accepted.
        Bytes pending;
        bool silent = false;
        for (;;) {
            // The client comes last so that the count given to poll() can leave it out while there
            // is none.
            pollfd p[3] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {client_, POLLIN, 0}};
            // A poll() that a signal interrupted is tried again.
            if (::poll(p, client_ >= 0 ? 3 : 2, -1) < 0)
                continue;
            if (p[0].revents != 0)
                return;
            if (p[1].revents != 0) {
                if (client_ >= 0)
                    ::close(client_);
                client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                // Nagle's algorithm could hold back small pieces and merge them, and an answer
                // sent a byte at a time would arrive in lumps.
                const int on = 1;
                ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++connections_;
                // Half a request left by the old connection must not become the start of the new
                // one's first request.
                pending.clear();
                silent = false;
                // p[2] still tells of the replaced connection, so the new one has to be polled
                // before it is read.
                continue;
            }
            if (client_ < 0 || p[2].revents == 0)
                continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            // 0 is the client's close, a negative count an error. Setting client_ to -1 keeps the
            // destructor from closing the same number a second time.
            if (n <= 0) {
                ::close(client_);
                client_ = -1;
                continue;
            }
            pending.insert(pending.end(), buffer, buffer + n);
            // TCP keeps no message borders: one recv() may bring half a request or several. Bytes
            // 4 and 5 hold, high byte first, the number of bytes after them, so 0 and 6 in a
            // register read make 6 + 6 = 12 bytes. The size is tested first, so that both bytes
            // are there before they are read; an unfinished request waits in pending.
            while (pending.size() >= 7 && pending.size() >= 6u + (pending[4] << 8 | pending[5])) {
                const Bytes request(pending.begin(), pending.begin() + 6 + (pending[4] << 8 | pending[5]));
                // Taken out before the check for silence, or a silent connection would loop on the
                // same request for good.
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(request.size()));
                if (silent)
                    continue;
                // This runs on the server's thread, so whatever the answer function shares with
                // the test must bear being used from both.
                const Reply r = answer_(request);
                send(r);
                if (r.then == Then::Close) {
                    ::close(client_);
                    client_ = -1;
                    // Requests still in pending have no connection left to be answered on; the
                    // next accept clears them.
                    break;
                }
                // Silence lasts as long as the connection: the check above skips this line until a
                // new client resets the flag.
                silent = r.then == Then::Silent;
            }
        }
    }
    // The client may drop the connection in the middle of an answer. MSG_NOSIGNAL makes such a
    // send fail instead of ending the test process with SIGPIPE.
    void send(const Reply& r)
    {
        if (r.gap == 0ms) {
            ::send(client_, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL);
            return;
        }
        // The answer a byte at a time, as a slow serial gateway passes it on.
        for (const std::uint8_t b : r.bytes) {
            ::send(client_, &b, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(r.gap);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int client_ = -1;
    int stop_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    // Raised on the server's thread and read on the test's.
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// The good answer to a read of holding registers, with the registers' values
// from first on: the request's transaction id and unit, function 3.
Bytes answerTo(const Bytes& request, std::uint16_t first, std::uint16_t second)
{
    // These 8 bytes are the transaction id (0, 1), protocol id (2, 3), length (4, 5), unit (6) and
    // function (7). The request must have at least that many.
    Bytes a(request.begin(), request.begin() + 8);
    a[4] = 0;
    // 7 counts the unit, the function, the byte count and four bytes of data; the whole answer is
    // 13 bytes. The cases below change it by index and rely on this layout.
    a[5] = 7;
    a.push_back(4);
    for (const std::uint16_t w : {first, second}) {
        // Registers go high byte first: 600 is 0x0258 and is sent as 02 58.
        a.push_back(static_cast<std::uint8_t>(w >> 8));
        a.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return a;
}

struct Case {
    // Becomes part of the test's name, so it may hold letters, digits and underscores only.
    const char* name;
    std::function<Reply(Bytes good)> spoil; // of the good answer carrying 700 and 200
    int number;                             // of the report; 0: the answer is good and taken
};
// Without this GoogleTest would print a failing case as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

Reply as(Bytes b, Then then = Then::Stay)
{
    return Reply{std::move(b), then, 0ms};
}

// The order of the members matters. They are destroyed from the last to the first, so the server's
// thread is joined while spoiled, which it reads, still exists, and the link goes before the
// server it talks to.
class WrongAnswer : public ::testing::TestWithParam<Case> {
protected:
    // The first answers are good (600 and 100); once spoiled is set, each answer
    // carries 700 and 200 and goes through the case's spoil.
    std::atomic<bool> spoiled{false};
    RawServer server{[this](const Bytes& request) {
        // Anything but a 12-byte read of holding registers (function 3) gets no answer at all.
        if (request.size() != 12 || request[7] != 3)
            return as({});
        if (!spoiled.load())
            return as(answerTo(request, 600, 100));
        return GetParam().spoil(answerTo(request, 700, 200));
    }};
    LinkProbe link;

    ~WrongAnswer() override { link.stop(); }

    // Short times, so that the first good poll and three more connections fit into the waits of 10
    // s and 15 s.
    static PollerSettings quick()
    {
        PollerSettings s;
        s.period = 100ms;
        s.responseTimeout = 500ms;
        s.firstRetry = 100ms;
        s.lastRetry = 400ms;
        return s;
    }
    bool shows(const std::string& name, std::int16_t value, ValueState state)
    {
        return link.shownState(name) == state && link.entry(name).value == Variant(value);
    }
};

TEST_P(WrongAnswer, NeverReachesTheScreenAsGood)
{
    const Case& c = GetParam();
    link.start(Endpoint{"127.0.0.1", server.port()}, twoRegisters(), quick());
    ASSERT_TRUE(
        link.waitFor([&] { return shows(Max, 600, ValueState::Good) && shows(Min, 100, ValueState::Good); }, 10s));
    // Set only once good values are shown: there must be something to go stale, and 600 and 100
    // can be told from the 700 and 200 of the spoiled answers.
    spoiled = true;

    if (c.number == 0) {
        EXPECT_TRUE(
            link.waitFor([&] { return shows(Max, 700, ValueState::Good) && shows(Min, 200, ValueState::Good); }, 10s))
            << ::testing::PrintToString(link.reports());
        EXPECT_TRUE(link.status().up);
        EXPECT_EQ(server.connections(), 1) << "the connection was never dropped";
        return;
    }

    // While the server keeps answering wrongly, the link is dropped and made
    // again several times: no number of the wrong answers is ever drawn good.
    const int before = server.connections();
    // Both gather what was seen over all calls of watch, so a number shown briefly and then
    // replaced still counts if a call saw it.
    bool neverGood = true, wentStale = false;
    const auto watch = [&] {
        for (const std::string& name : {Max, Min}) {
            const ValueState s = link.shownState(name);
            const Variant value = link.entry(name).value;
            // 700 and 200 are refused under either name and in any state. Once a value was seen
            // stale, a good one is wrong as well, since the server gives no more right answers.
            // wentStale is shared by the two names, so both have to go stale together.
            neverGood = neverGood && value != Variant(std::int16_t{700}) && value != Variant(std::int16_t{200}) &&
                        !(wentStale && s == ValueState::Good);
            wentStale = wentStale || s == ValueState::Stale;
        }
        // A violation ends the wait at once, and the assertion on neverGood then names it.
        // Otherwise the wait lasts until three more connections were made and a value was seen
        // stale.
        return !neverGood || (server.connections() >= before + 3 && wentStale);
    };
    ASSERT_TRUE(link.waitFor(watch, 15s)) << server.connections() << " connections";
    ASSERT_TRUE(neverGood) << "a number of a wrong answer was drawn good";
    EXPECT_TRUE(shows(Max, 600, ValueState::Stale)) << "the last good value is kept, not live";
    EXPECT_TRUE(shows(Min, 100, ValueState::Stale));
    const LinkStatus status = link.status();
    // The link must not count as up although the server goes on accepting its connections.
    EXPECT_FALSE(status.up);
    EXPECT_EQ(status.problem, LinkProblem::BadAnswers) << status.reason;
    EXPECT_EQ(link.reportsNumbered(c.number), 1)
        << "once per kind, not once per connection: " << ::testing::PrintToString(link.reports());
    EXPECT_NE(link.reportNumbered(c.number).find("reading unit 1 holding 0..1, "), std::string::npos)
        << "the request it came for: " << link.reportNumbered(c.number);
}

INSTANTIATE_TEST_SUITE_P(Answers, WrongAnswer,
                         ::testing::Values(Case{"AnotherTransactionsAnswer",
                                                [](Bytes a) {
                                                    // The low byte of the transaction id. Going from 255
                                                    // to 0 is fine, as the high byte stays and the id
                                                    // differs all the same.
                                                    a[1] = static_cast<std::uint8_t>(a[1] + 1);
                                                    return as(a);
                                                },
                                                linkError::WrongTransactionId},
                                           Case{"ProtocolIdOne",
                                                [](Bytes a) {
                                                    a[3] = 1;
                                                    return as(a);
                                                },
                                                linkError::WrongProtocolId},
                                           Case{"AnotherUnitsAnswer",
                                                [](Bytes a) {
                                                    a[6] = 2;
                                                    return as(a);
                                                },
                                                linkError::WrongUnitId},
                                           Case{"LengthFourTooMany",
                                                [](Bytes a) {
                                                    // 7 becomes 11, four bytes more than are ever sent.
                                                    // The report expected is the one for a wrong length,
                                                    // not for a cut answer.
                                                    a[5] = static_cast<std::uint8_t>(a[5] + 4);
                                                    return as(a);
                                                },
                                                linkError::WrongLength},
                                           Case{"LengthTwoTooFew",
                                                [](Bytes a) {
                                                    // 7 becomes 5, so the frame ends after the first
                                                    // register and the two bytes of the second are left
                                                    // over. The byte count still says 4.
                                                    a[5] = static_cast<std::uint8_t>(a[5] - 2);
                                                    return as(a);
                                                },
                                                linkError::WrongLength},
                                           Case{"LengthFFFF",
                                                [](Bytes a) {
                                                    a[4] = a[5] = 0xFF;
                                                    return as(a);
                                                },
                                                linkError::WrongLength},
                                           Case{"TruncatedAndClosed",
                                                [](Bytes a) {
                                                    // Header, function and byte count arrive, but no
                                                    // data.
                                                    a.resize(9);
                                                    return as(a, Then::Close);
                                                },
                                                linkError::CutAnswer},
                                           Case{"CutMidFrameThenSilent",
                                                [](Bytes a) {
                                                    // One byte of data arrives, the 02 of 700 (0x02BC).
                                                    // The connection stays open, so no close tells the
                                                    // client that the rest is not coming.
                                                    a.resize(10);
                                                    return as(a, Then::Silent);
                                                },
                                                linkError::CutAnswer},
                                           Case{"AnotherFunction",
                                                [](Bytes a) {
                                                    // Function 4 reads input registers and its answer
                                                    // has the same layout, so this byte alone gives it
                                                    // away.
                                                    a[7] = 4;
                                                    return as(a);
                                                },
                                                linkError::WrongFunction},
                                           Case{"ByteCountShort",
                                                [](Bytes a) {
                                                    // A frame that agrees with itself: 11 bytes, length
                                                    // 5, byte count 2. It is wrong only against the
                                                    // request, which asked for two registers.
                                                    a.resize(11);
                                                    a[5] = 5;
                                                    a[8] = 2;
                                                    return as(a);
                                                },
                                                linkError::WrongByteCount},
                                           Case{"ByteCountLong",
                                                [](Bytes a) {
                                                    // The opposite: a third register of value 3 makes 15
                                                    // bytes, length 9 and byte count 6, again consistent
                                                    // in itself.
                                                    a.insert(a.end(), {0, 3});
                                                    a[5] = 9;
                                                    a[8] = 6;
                                                    return as(a);
                                                },
                                                linkError::WrongByteCount},
                                           Case{"GoodAnswerAByteAtATime",
                                                [](Bytes a) {
                                                    // 13 bytes with 10 ms after each take about 130 ms,
                                                    // well within the response timeout of 500 ms.
                                                    return Reply{std::move(a), Then::Stay, 10ms};
                                                },
                                                0}),
                         [](const auto& info) { return info.param.name; });

// A write whose answer echoes another value than the one written is never
// taken for confirmed: the screen is told the link went down under it.
TEST(AWrongWriteAnswer, IsNoConfirmation)
{
    RawServer server([](const Bytes& request) {
        // Reads stay good throughout, so the wrong echo is the one thing that can bring the link
        // down.
        if (request.size() == 12 && request[7] == 3)
            return as(answerTo(request, 600, 100));
        Bytes echo = request;
        // The right answer to function 6, writing one register, repeats the request. Byte 11 is
        // the low byte of the value: 612 is 0x0264, and the echo says 0x0265, which is 613.
        if (echo.size() == 12 && echo[7] == 6)
            echo[11] = static_cast<std::uint8_t>(echo[11] + 1);
        return as(echo);
    });
    LinkProbe link;
    PollerSettings s;
    s.period = 100ms;
    s.responseTimeout = 500ms;
    s.writeTimeout = 1500ms;
    link.start(Endpoint{"127.0.0.1", server.port()}, twoRegisters(), s);
    // The write has to meet a link that is up, or it could fail for a reason other than the echo.
    ASSERT_TRUE(link.waitFor([&] { return link.shownState(Max) == ValueState::Good; }, 10s));
    try {
        link.write(Max, Variant(std::int16_t{612}));
        ADD_FAILURE() << "a write answered with another value was confirmed";
    } catch (const WriteFailed& e) {
        EXPECT_EQ(e.reason(), WriteFailed::Reason::LinkDown) << e.what();
    }
    EXPECT_EQ(link.reportsNumbered(linkError::WrongEcho), 1) << ::testing::PrintToString(link.reports());
    EXPECT_NE(link.reportNumbered(linkError::WrongEcho).find("'" + Max + "' (unit 1 holding 0): "), std::string::npos)
        << link.reportNumbered(linkError::WrongEcho);
    link.stop();
}

} // namespace
} // namespace dravon38::modbus
