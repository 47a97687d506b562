// One write on its way: settled once by whoever answers it, its end told to
// the one writer that waits, and its outcome given to that writer.
#include <dravon38/VariablenDienst.h>
#include <dravon38/WriteOutcome.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace dravon38 {
namespace {

using namespace std::chrono_literals;
using Outcome = PendingWrite::Outcome;

// One way for a write to end, and what result() makes of it: a plain return, or a WriteFailed with
// this reason and text.
struct ResultCase {
    const char* name;
    Outcome answer; // Waiting: none came
    std::string reason;
    std::optional<WriteFailed::Reason> failure; // nullopt: result() returns
    std::string text;
};

void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

class AResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(AResult, SaysHowTheWriteEnded)
{
    const ResultCase& c = GetParam();
    PendingWrite write("Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>", 1500ms);
    // For the Unanswered case this passes Waiting, which is no answer, so result() finds a write
    // that nobody has settled.
    write.settle(c.answer, c.reason);
    try {
        write.result();
        EXPECT_FALSE(c.failure) << "the write counted as done";
    } catch (const WriteFailed& e) {
        // Has to be an ASSERT: the next line dereferences the optional, which is empty where
        // result() should have returned.
        ASSERT_TRUE(c.failure) << e.what();
        EXPECT_EQ(e.reason(), *c.failure);
        EXPECT_EQ(std::string(e.what()), c.text);
    }
    // Whatever came, the write is over: an answer now changes nothing.
    const Outcome ended = write.outcome();
    // Matters most for the Unanswered case: the writer has been told of a timeout, so an
    // acceptance that comes afterwards must not turn the write into a done one.
    write.settle(Outcome::Accepted);
    write.settle(Outcome::Refused, "late");
    EXPECT_EQ(write.outcome(), ended);
}

// A refused or lost write passes the given reason on as its text. Without an answer the text is
// built from the write itself: the 1500 ms appear as "1.5 s", followed by the setpoint's name.
// Abandoned reads the same as a timeout.
INSTANTIATE_TEST_SUITE_P(Answers, AResult,
                         ::testing::Values(ResultCase{"Accepted", Outcome::Accepted, "", std::nullopt, ""},
                                           ResultCase{"Refused", Outcome::Refused, "recipe active",
                                                      WriteFailed::Reason::Refused, "recipe active"},
                                           ResultCase{"Lost", Outcome::Lost, "the machine is offline",
                                                      WriteFailed::Reason::LinkDown, "the machine is offline"},
                                           ResultCase{"Unanswered", Outcome::Waiting, "", WriteFailed::Reason::Timeout,
                                                      "No answer from the machine within 1.5 s to the write of "
                                                      "'Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>'"},
                                           ResultCase{"GivenUpByTheWriter", Outcome::Abandoned, "",
                                                      WriteFailed::Reason::Timeout,
                                                      "No answer from the machine within 1.5 s to the write of "
                                                      "'Ch1.WR1_T_dravon38<.mWR1_bobine1_durchmax>'"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PendingWrite, TellsItsEndOnceOnTheThreadThatSettlesIt)
{
    PendingWrite write("sp", 10s);
    std::atomic<int> calls{0};
    std::thread::id calledOn;
    // Asks the write for its outcome and reason from inside settle(), so both have to be stored
    // before the call is made, and the call must not be made under a lock that these getters would
    // wait for.
    write.whenSettled([&] {
        ++calls;
        calledOn = std::this_thread::get_id();
        // The outcome and the reason are there for whoever is told.
        EXPECT_EQ(write.outcome(), Outcome::Refused);
        EXPECT_EQ(write.reason(), "no");
    });
    std::thread::id machine;
    std::thread t([&] {
        machine = std::this_thread::get_id();
        write.settle(Outcome::Refused, "no");
        write.settle(Outcome::Accepted);
    });
    // The join puts the other thread's writes to calledOn and machine before the reads below;
    // neither of them is atomic.
    t.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, machine);
}

TEST(PendingWrite, TellsAtOnceWhenItIsAlreadySettled)
{
    PendingWrite write("sp", 10s);
    write.settle(Outcome::Accepted);
    int calls = 0;
    // The call runs inside whenSettled(), on this thread and before it returns, which is why a
    // plain int will do and can be checked on the next line.
    write.whenSettled([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    write.settle(Outcome::Refused);
    EXPECT_EQ(calls, 1);
}

TEST(PendingWrite, NeverCallsWhatWasDroppedOrReplaced)
{
    PendingWrite write("sp", 10s);
    int dropped = 0;
    int replaced = 0;
    int kept = 0;
    write.whenSettled([&] { ++dropped; });
    // An empty function takes the call away. There is one place for a call, so a second
    // whenSettled() replaces the first and does not add to it, as the other write below shows.
    write.whenSettled({});
    write.settle(Outcome::Accepted);
    EXPECT_EQ(dropped, 0);

    PendingWrite other("sp", 10s);
    other.whenSettled([&] { ++replaced; });
    other.whenSettled([&] { ++kept; });
    other.settle(Outcome::Accepted);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(kept, 1);
}

// The writer drops its call while the machine's answer races in: the call
// runs completely before the drop returns, or not at all.
TEST(PendingWrite, ADropRacingTheAnswerLeavesNoCallBehind)
{
    // Which thread comes first is up to the scheduler, so the race is run 200 times to meet both
    // orders.
    for (int round = 0; round < 200; ++round) {
        PendingWrite write("sp", 10s);
        auto alive = std::make_unique<std::atomic<int>>(0);
        // Holds the bare pointer and so does not keep the counter alive: a call running after the
        // drop would touch freed memory, which a memory checker can report.
        write.whenSettled([a = alive.get()] { a->fetch_add(1); });
        std::thread machine([&] { write.settle(Outcome::Accepted); });
        write.whenSettled({});
        const int seen = alive->load();
        // Has to come before the join. Once the machine's thread has ended no late call could
        // happen, and freeing the counter then would prove nothing.
        alive.reset(); // what the call touches is gone now
        machine.join();
        // 0 when the drop won and 1 when the answer did; both are right.
        EXPECT_LE(seen, 1);
    }
}

TEST(PendingWrite, TimeoutIsKeptWithinADay)
{
    const auto now = std::chrono::steady_clock::now();
    // Adding the largest millisecond count to the clock's time as it stands would overflow, so the
    // timeout is cut to a day first. The bounds of 23 and 25 hours leave room for the time the
    // test itself takes.
    const PendingWrite never("sp", std::chrono::milliseconds::max());
    EXPECT_GT(never.deadline(), now + 23h);
    EXPECT_LT(never.deadline(), now + 25h);
    // A negative timeout counts as zero: the deadline falls between the time taken at the start
    // and the time of the check, not five seconds before.
    const PendingWrite past("sp", -5s);
    EXPECT_LE(past.deadline(), std::chrono::steady_clock::now());
    EXPECT_GE(past.deadline(), now);
}

// A service that writes at once needs only the two operations; the screen's
// way of writing gets a write already taken, or what the service threw.
class PlainService : public VariablenDienst {
public:
    // Either throws or has stored the value by the time it returns, so there is no answer to wait
    // for later.
    void VariableSchreiben(std::string_view name, const Variant& value) override
    {
        if (name == "refused")
            throw WriteFailed(WriteFailed::Reason::Refused, "no");
        last = value;
    }
    Variant VariableLesen(std::string_view) override { return last; }
    Variant last;
};

// Stands in for the screen's waiting. It returns at once, which is right only because the write it
// is given has to be settled already.
class CountingWaiter : public WriteWaiter {
public:
    int waits = 0;
    void wait(PendingWrite& w) override
    {
        ++waits;
        EXPECT_TRUE(w.settled());
    }
};

TEST(WriteAndWait, OnAServiceThatWritesAtOnce)
{
    PlainService service;
    CountingWaiter waiter;
    writeAndWait(service, "sp", Variant(std::int16_t{7}), waiter);
    EXPECT_EQ(service.last, Variant(std::int16_t{7}));
    EXPECT_EQ(waiter.waits, 1);
    // The service's exception goes through writeAndWait() before the waiter is asked, so the count
    // stays at 1.
    EXPECT_THROW(writeAndWait(service, "refused", Variant(std::int16_t{8}), waiter), WriteFailed);
    EXPECT_EQ(waiter.waits, 1) << "nothing to wait for when the write failed at once";
}

} // namespace
} // namespace dravon38
