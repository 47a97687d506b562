/*
 * Checks the Prozedur guard, which runs the statements of a procedure one by one as callables.
 * Whatever a statement throws is caught, reported through ErrorReporting under the procedure's
 * name, and the next statement runs. Conditions go through test(), which gives their value or,
 * when they throw, true. The tests read the recorded reports, and the last one counts allocations
 * in a run without failures.
 */
#include "services/Prozedur.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

namespace dravon38 {
namespace {

class ProzedurGuard : public ::testing::Test {
protected:
    test::TestPlatform platform;
    test::Records& records = platform.records;
    ErrorReporting& fehler = platform.context().errors();
};

TEST_F(ProzedurGuard, NextStatementRunsAfterFailingOneAndReportNamesProcedure)
{
    // Only the statements that do not throw add their number, so 2 and 4 show that each failure
    // skipped just its own statement.
    std::vector<int> gelaufen;
    {
        Prozedur p{"WerteSchreiben", fehler};
        p([&] { throw PlatformError(errorNumber::UnknownVariable, "Write of 'x' failed", "VariablenDienst"); });
        p([&] { gelaufen.push_back(2); });
        p([&] { throw PlatformError(errorNumber::TypeMismatch, "Type mismatch"); });
        p([&] { gelaufen.push_back(4); });
    }
    EXPECT_EQ(gelaufen, (std::vector<int>{2, 4}));
    ASSERT_EQ(records.reports.size(), 2u);
    const auto& r = records.reports[0];
    EXPECT_EQ(r.nummer, errorNumber::UnknownVariable);
    EXPECT_EQ(r.beschreibung, "Write of 'x' failed");
    EXPECT_EQ(r.quelle, "VariablenDienst");
    EXPECT_EQ(r.prozedur, "WerteSchreiben");
    EXPECT_TRUE(r.erste);
    // Both failures go to the same reporter, so only the first is marked as first. The second
    // error was thrown without a source and is reported with "Dravon38".
    EXPECT_FALSE(records.reports[1].erste);
    EXPECT_EQ(records.reports[1].quelle, "Dravon38");
}

TEST_F(ProzedurGuard, FailingConditionCountsAsPassed)
{
    Prozedur p{"EingabeDarstellen", fehler};
    bool blockGelaufen = false;
    bool sonstGelaufen = false;
    // The throwing condition yields true, so the block runs and the else branch does not. Code
    // that puts a condition into test() has to expect its block to run after a failure.
    if (p.test([]() -> bool { throw PlatformError(errorNumber::SubscriptOutOfRange, "Subscript out of range"); }))
        blockGelaufen = true;
    else
        sonstGelaufen = true;
    EXPECT_TRUE(blockGelaufen);
    EXPECT_FALSE(sonstGelaufen);
    EXPECT_EQ(records.procedures(), std::vector<std::string>{"EingabeDarstellen"});

    EXPECT_FALSE(p.test([] { return false; })) << "a condition that does not fail keeps its value";
    EXPECT_EQ(records.reports.size(), 1u);
}

TEST_F(ProzedurGuard, FailureInCalledProcedureIsReportedUnderItsOwnName)
{
    // The inner guard handles the failure itself and returns normally. The outer guard sees a
    // statement that succeeded, so there is one report, under the inner name.
    const auto IniLesen = [&] {
        Prozedur p{"IniLesen", fehler};
        p([] { throw PlatformError(errorNumber::FileNotFound, "File not found"); });
    };
    bool weiter = false;
    Prozedur p{"UserControl_Show", fehler};
    p([&] { IniLesen(); });
    p([&] { weiter = true; });
    EXPECT_TRUE(weiter);
    EXPECT_EQ(records.procedures(), std::vector<std::string>{"IniLesen"});
}

// What a statement may throw besides PlatformError, and how it is reported.
struct Wurf {
    const char* name;
    void (*werfen)();
    double nummer;
    const char* beschreibung;
};
void PrintTo(const Wurf& w, std::ostream* os)
{
    *os << w.name;
}

// ProzedurGuard already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class OtherFailure : public ProzedurGuard, public ::testing::WithParamInterface<Wurf> {};

TEST_P(OtherFailure, IsReportedAndNextStatementRuns)
{
    bool weiter = false;
    Prozedur p{"PosObjekt", fehler};
    p(GetParam().werfen);
    p([&] { weiter = true; });
    EXPECT_TRUE(weiter);
    ASSERT_EQ(records.reports.size(), 1u);
    EXPECT_EQ(records.reports[0].nummer, GetParam().nummer);
    EXPECT_EQ(records.reports[0].beschreibung, GetParam().beschreibung);
    EXPECT_EQ(records.reports[0].prozedur, "PosObjekt");
}

// Running out of memory has its own number and a fixed text. Other standard exceptions share one
// number and pass on their what() text. A thrown int carries no text, so a general one is used.
INSTANTIATE_TEST_SUITE_P(Kinds, OtherFailure,
                         ::testing::Values(Wurf{"OutOfMemory", [] { throw std::bad_alloc(); }, 7, "Out of memory"},
                                           Wurf{"StandardException", [] { throw std::out_of_range("vector index 12"); },
                                                errorNumber::InvalidCall, "vector index 12"},
                                           Wurf{"AnythingElse", [] { throw 42; }, errorNumber::InvalidCall,
                                                "Unknown failure"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the reporting fails as well, since the factory throws. Neither failure may leave the guard,
// test() still gives true, and the counter stays at 0 because no reporter came into being.
TEST(Prozedur, FailureGoesByWhenReporterCannotBeCreated)
{
    ErrorReporting fehler(
        []() -> std::unique_ptr<Fehlermelder> { throw PlatformError(429, "The reporter cannot be created"); });
    bool weiter = false;
    Prozedur p{"UserControl_Terminate", fehler};
    p([] { throw PlatformError(errorNumber::ObjectNotSet, "Object variable not set"); });
    EXPECT_TRUE(p.test([]() -> bool { throw std::runtime_error("again"); }));
    p([&] { weiter = true; });
    EXPECT_TRUE(weiter);
    EXPECT_EQ(fehler.MeldungsZaehler(), 0);
}

TEST_F(ProzedurGuard, AllocatesNothingWhileNothingFails)
{
    int summe = 0;
    // The guard is constructed inside the measured part, so an allocation for its name or for
    // wrapping a callable would be counted.
    EXPECT_EQ(test::allocationsDuring([&] {
                  Prozedur p{"Werteanzeigen", fehler};
                  for (int i = 0; i < 13; ++i) {
                      p([&] { summe += i; });
                      if (p.test([&] { return i % 2 == 0; }))
                          p([&] { ++summe; });
                  }
              }),
              0);
    // The values 0 to 12 add up to 78, and the 7 even ones among them (0, 2, ... 12) each add 1
    // more.
    EXPECT_EQ(summe, 78 + 7);
}

} // namespace
} // namespace dravon38
