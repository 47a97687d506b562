// The cache between the link's thread and the screen: states through the
// link going down and up, refused messages, a full cache, and readers that
// run while the link writes.
#include "platform/link/ValueCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dravon38 {
namespace {

// Makes a 16-bit Variant from a plain number, so the tests need no cast at each use.
const Variant W(std::int16_t v)
{
    return Variant(v);
}

class ACache : public ::testing::Test {
protected:
    // The test of the full cache counts on this capacity of 16.
    ValueCache cache{16};
    // A missing value fails the test but does not end it; the caller then gets an empty Variant.
    Variant value(std::string_view name)
    {
        Variant v;
        EXPECT_TRUE(cache.read(name, v)) << name;
        return v;
    }
};

TEST_F(ACache, KnowsNothingOfANameNothingArrivedFor)
{
    EXPECT_EQ(cache.state("x"), ValueState::NeverReceived);
    // Filled beforehand, so that a read that cleared its target would be noticed.
    Variant v = W(3);
    EXPECT_FALSE(cache.read("x", v));
    EXPECT_EQ(v, W(3)) << "the target keeps its content";
    EXPECT_FALSE(cache.entry("x"));
    EXPECT_FALSE(cache.up());
    EXPECT_EQ(cache.link().reason, "not connected yet");
}

TEST_F(ACache, CountsAValueOnlyWhileTheLinkIsUp)
{
    cache.take("a", W(1), ValueState::Good);
    EXPECT_EQ(cache.state("a"), ValueState::Stale) << "received before the machine said it is online";
    cache.linkUp();
    // The same message that was Stale a moment ago now counts: linkUp accepts what has arrived
    // since the link was last down, so values may come before the machine's online message.
    EXPECT_EQ(cache.state("a"), ValueState::Good) << "received in the period the link came up in";
    cache.take("b", W(2), ValueState::Uncertain);
    cache.take("c", W(3), ValueState::Bad);
    EXPECT_EQ(cache.state("b"), ValueState::Uncertain);
    EXPECT_EQ(cache.state("c"), ValueState::Bad);
}

TEST_F(ACache, TurnsEveryValueStaleWhenTheLinkGoesAndGoodOnlyOnceReceivedAgain)
{
    cache.linkUp();
    cache.take("a", W(1), ValueState::Good);
    cache.take("b", W(2), ValueState::Good);
    // The time is passed in, so the test can compare downSince exactly.
    const auto lost = ValueCache::Clock::now();
    cache.linkDown("the machine is offline", lost);
    EXPECT_EQ(cache.state("a"), ValueState::Stale);
    EXPECT_EQ(value("a"), W(1)) << "the last value is kept";
    // A second loss without a linkUp in between replaces the reason but not the time: five seconds
    // later, the link still counts as down since the first loss.
    cache.linkDown("broker gone", lost + std::chrono::seconds(5));
    EXPECT_EQ(cache.link().downSince, lost) << "down since the first loss";
    EXPECT_EQ(cache.link().reason, "broker gone");
    EXPECT_FALSE(cache.link().up);

    cache.take("a", W(10), ValueState::Good); // the machine sends it again before it is online
    cache.linkUp();
    EXPECT_TRUE(cache.link().up);
    EXPECT_EQ(cache.state("a"), ValueState::Good);
    EXPECT_EQ(value("a"), W(10));
    // Only "a" was received after the loss. The old value of "b" remains readable, but linkUp
    // alone does not make it Good.
    EXPECT_EQ(cache.state("b"), ValueState::Stale) << "not received since the link came back";
    // The same number again is enough; what counts is that it was received, not that it changed.
    cache.take("b", W(2), ValueState::Good);
    EXPECT_EQ(cache.state("b"), ValueState::Good);
}

TEST_F(ACache, MarksARefusedMessageBadAndKeepsTheLastValue)
{
    cache.linkUp();
    cache.take("a", W(1), ValueState::Good);
    cache.refuse("a");
    EXPECT_EQ(cache.state("a"), ValueState::Bad);
    EXPECT_EQ(value("a"), W(1));
    // Refusing a name not seen before creates an entry without a value, so it takes up room in the
    // cache like any other.
    cache.refuse("new");
    EXPECT_EQ(cache.state("new"), ValueState::Bad);
    Variant v;
    EXPECT_FALSE(cache.read("new", v)) << "no value has come for it";
    const auto e = cache.entry("new");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->hasValue);
    cache.linkDown("gone");
    // Bad goes before Stale: losing the link does not change the state of a refused entry.
    EXPECT_EQ(cache.state("new"), ValueState::Bad) << "nothing usable, link or not";
    // Taken while the link is down, so it shows as Good only after the linkUp that follows.
    cache.take("a", W(2), ValueState::Good);
    cache.linkUp();
    EXPECT_EQ(cache.state("a"), ValueState::Good) << "a good message after a bad one counts again";
}

TEST_F(ACache, RefusesNewNamesWhenFullAndKeepsTheOnesItHolds)
{
    // The names n0 to n15 use up all 16 places.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(cache.take("n" + std::to_string(i), W(static_cast<std::int16_t>(i)), ValueState::Good));
    EXPECT_FALSE(cache.take("one too many", W(1), ValueState::Good));
    // Marking an unknown name Bad needs a free place too, so it fails like take does.
    EXPECT_FALSE(cache.refuse("one too many"));
    EXPECT_TRUE(cache.take("n3", W(33), ValueState::Good)) << "a known name still takes values";
    EXPECT_EQ(value("n3"), W(33));
    EXPECT_EQ(cache.size(), 16u);
    EXPECT_EQ(cache.names().front(), "n0");
}

TEST_F(ACache, TellsItsObserverOfEveryChange)
{
    std::vector<std::string> seen;
    cache.observe([&](std::string_view n) { seen.emplace_back(n); });
    cache.take("a", W(1), ValueState::Good);
    cache.linkUp();
    cache.refuse("b");
    // The empty name in the middle is the linkUp. The list is compared without waiting, so the
    // observer must have been called before each of the three calls returned.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "", "b"}));
}

// Run under ThreadSanitizer too: one writer, readers on other threads, and
// every value read is one the writer wrote whole.
TEST(ACacheReadWhileWritten, GivesEveryReaderWholeValuesOfEveryKind)
{
    // Room for more than the 40 names in use, so no take fails for lack of space.
    ValueCache cache(64);
    cache.linkUp();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The kind changes after each round of 40 names. So v5 is the text "xxxxx5" at i = 5, the
        // 16-bit 45 at i = 45 and the double 85.5 at i = 85.
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "v" + std::to_string(i % 40);
            // Texts under the lock, numbers under the sequence count, mixed on every name.
            const int kind = (i / 40) % 3;
            cache.take(name,
                       kind == 0 ? Variant(std::string(static_cast<std::size_t>(i % 50), 'x') + std::to_string(i % 50))
                       : kind == 1 ? Variant(static_cast<std::int16_t>(i % 100))
                                   : Variant(i + 0.5),
                       ValueState::Good);
            // Happens four times, at 0, 5000, 10000 and 15000, so the readers also meet the link
            // going down and up.
            if (i % 5000 == 0) {
                cache.linkDown("bounce");
                cache.linkUp();
            }
        }
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> torn{0};
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                for (int k = 0; k < 40; ++k) {
                    const std::string name = "v" + std::to_string(k);
                    Variant v;
                    (void)cache.state(name);
                    // False until the writer has reached this name for the first time.
                    if (!cache.read(name, v))
                        continue;
                    if (const std::string* text = v.get<std::string>()) {
                        // A whole text is a run of x followed by the length of that run: in
                        // "xxxxx5" the first other character is at 5 and the rest reads "5". A mix
                        // of two texts would break this match.
                        const std::size_t xs = text->find_first_not_of('x');
                        torn += xs == std::string::npos || std::to_string(xs) != text->substr(xs);
                    } else if (const std::int16_t* i = v.get<std::int16_t>()) {
                        // The writer stores i % 100, so anything outside 0 to 99 was never
                        // written.
                        torn += *i < 0 || *i >= 100;
                    } else if (const double* d = v.get<double>()) {
                        // Each double is a whole number plus 0.5, which a double holds exactly at
                        // this size, so the comparison needs no tolerance.
                        torn += *d - static_cast<double>(static_cast<long>(*d)) != 0.5;
                    } else {
                        // An empty Variant or a kind the writer never stores counts as torn as
                        // well.
                        ++torn;
                    }
                }
            }
        });
    }
    // The writer is joined first because it sets done at its end, and the readers run until they
    // see it.
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(cache.size(), 40u);
}

} // namespace
} // namespace dravon38
