/*
 * Checks when ErrorReporting creates, reuses and closes the reporter that it gets from a factory.
 * The first report creates one and is marked as the first; later reports go to the same one until
 * close, after which the cycle starts again. Recording reporters write down what they receive, and
 * the tests compare those records. The last group makes the factory or the reporter fail and
 * checks that the caller never notices.
 */
#include "services/ErrorReporting.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Comparison and printing of the recorded reports; beside Report so that the
// test macros find them, file-local like every helper here.
namespace dravon38::test {
// The reporter number is compared too, so a report that reached the wrong instance counts as
// different.
static bool operator==(const Report& a, const Report& b)
{
    return a.nummer == b.nummer && a.beschreibung == b.beschreibung && a.quelle == b.quelle &&
           a.prozedur == b.prozedur && a.erste == b.erste && a.reporter == b.reporter;
}
// Called only from GoogleTest's own templates, so the attribute prevents a warning where they do
// not use it.
[[maybe_unused]] static void PrintTo(const Report& r, std::ostream* os)
{
    *os << "{" << r.nummer << ", " << r.beschreibung << ", " << r.quelle << ", " << r.prozedur << ", " << r.erste
        << ", reporter " << r.reporter << "}";
}
} // namespace dravon38::test

namespace dravon38 {
namespace {

using test::Report;

class ErrorReportingLifecycle : public ::testing::Test {
protected:
    // Has to come first, because the two references below are bound to parts of it.
    test::TestPlatform platform;
    test::Records& records = platform.records;
    ErrorReporting& fehler = platform.context().errors();
};

TEST_F(ErrorReportingLifecycle, FirstReportCreatesReporterThenSameReporterGetsFalse)
{
    // Setting up the platform and its context must not create a reporter yet.
    EXPECT_EQ(records.reportersCreated, 0);
    fehler.MeldeFehler(1001, "Process variable 'x' is not known", "VariablenDienst", "WerteLesen");
    fehler.MeldeFehler(13, "Type mismatch", "Dravon38", "Werteanzeigen");
    EXPECT_EQ(records.reportersCreated, 1);
    // The two reports differ in the flag before the last value, which is true only for the first.
    // The last value is the reporter's number, 1 both times.
    EXPECT_EQ(records.reports, (std::vector<Report>{{1001, "Process variable 'x' is not known", "VariablenDienst",
                                                     "WerteLesen", true, 1},
                                                    {13, "Type mismatch", "Dravon38", "Werteanzeigen", false, 1}}));
    EXPECT_EQ(fehler.MeldungsZaehler(), 2);
}

TEST_F(ErrorReportingLifecycle, ShutdownWithoutReportCreatesAndClosesNothing)
{
    // With no report there is no reporter, and closing must not create one just to close it.
    fehler.close();
    EXPECT_EQ(records.reportersCreated, 0);
    EXPECT_EQ(records.closeMeCalls, 0);
}

TEST_F(ErrorReportingLifecycle, ReportAfterShutdownCreatesNewReporterWithTrue)
{
    fehler.MeldeFehler(5, "a", "Dravon38", "PosObjekt");
    fehler.close();
    EXPECT_EQ(records.closeMeCalls, 1);
    // The counter is back at 0, so the next report counts as a first one again and goes to
    // reporter number 2.
    EXPECT_EQ(fehler.MeldungsZaehler(), 0);
    fehler.close();
    EXPECT_EQ(records.closeMeCalls, 1) << "a closed reporter is not closed twice";

    fehler.MeldeFehler(6, "b", "Dravon38", "HoleAufloesung");
    EXPECT_EQ(records.reportersCreated, 2);
    EXPECT_EQ(records.reports.back(), (Report{6, "b", "Dravon38", "HoleAufloesung", true, 2}));
    fehler.close();
    EXPECT_EQ(records.closeMeCalls, 2);
}

// The counter only says whether a reporter exists; wrapping past 32767 would
// make a live reporter look absent, and it would never be closed.
TEST(ErrorReporting, CounterStaysPositiveBeyondItsRange)
{
    // The reporter belongs to ErrorReporting and may be gone after close, so it counts in
    // variables of the test. These are declared before fehler and therefore outlive it.
    struct Zaehlend : Fehlermelder {
        int& ersteMeldungen;
        int& geschlossen;
        Zaehlend(int& e, int& g) : ersteMeldungen(e), geschlossen(g) {}
        void ErrMessage(double, const std::string&, const std::string&, const std::string&, bool erste) override
        {
            ersteMeldungen += erste ? 1 : 0;
        }
        void CloseMe() override { ++geschlossen; }
    };
    int erste = 0, geschlossen = 0, erzeugt = 0;
    ErrorReporting fehler([&] {
        ++erzeugt;
        return std::make_unique<Zaehlend>(erste, geschlossen);
    });
    // Three reports more than 32767. The counter must stop there, and the extra reports must
    // neither create a second reporter nor be marked as first.
    for (int i = 0; i < 32770; ++i)
        fehler.MeldeFehler(i, "x", "Dravon38", "TimerZyklus_Timer");
    EXPECT_EQ(fehler.MeldungsZaehler(), 32767);
    EXPECT_EQ(erzeugt, 1);
    EXPECT_EQ(erste, 1);
    fehler.close();
    EXPECT_EQ(geschlossen, 1);
}

// How the reporter may fail. Whatever it does, the failure stays inside
// MeldeFehler and schliessen, and the next report starts afresh.
struct Ausfall {
    const char* name;
    // All four flags default to false, so a value with only a name describes a reporter that
    // works. The cases below set them by position.
    bool erzeugenWirft = false;
    bool erzeugtNichts = false;
    bool meldenWirft = false;
    bool schliessenWirft = false;
};
void PrintTo(const Ausfall& a, std::ostream* os)
{
    *os << a.name;
}

class FailingReporter : public ::testing::TestWithParam<Ausfall> {};

TEST_P(FailingReporter, NeverEscapesAndNextReportStartsAfresh)
{
    struct Melder : Fehlermelder {
        // A reference to the test's variable and not a copy, so a reporter that is still alive
        // would also follow the later change to "Healthy".
        const Ausfall& a;
        test::Records& r;
        int id;
        Melder(const Ausfall& x, test::Records& rec, int i) : a(x), r(rec), id(i) {}
        void ErrMessage(double n, const std::string& b, const std::string& q, const std::string& p, bool e) override
        {
            // Throws before recording, so a failed report leaves no entry behind.
            if (a.meldenWirft)
                throw std::runtime_error("reporter is gone");
            r.reports.push_back({n, b, q, p, e, id});
        }
        void CloseMe() override
        {
            // Counted before the throw, so a failing close is recorded as well.
            ++r.closeMeCalls;
            if (a.schliessenWirft)
                throw PlatformError(errorNumber::ObjectNotSet, "gone");
        }
    };
    test::Records records;
    // A copy, because the parameter is constant and this value is changed halfway through the
    // test.
    Ausfall ausfall = GetParam();
    ErrorReporting fehler([&]() -> std::unique_ptr<Fehlermelder> {
        // Counts attempts, including those that fail, and the count also serves as the new
        // reporter's number.
        ++records.reportersCreated;
        if (ausfall.erzeugenWirft)
            throw PlatformError(429, "The reporter cannot be created");
        if (ausfall.erzeugtNichts)
            return nullptr;
        return std::make_unique<Melder>(ausfall, records, records.reportersCreated);
    });

    fehler.MeldeFehler(53, "File not found", "Dravon38", "OpenIni");
    fehler.close();
    // After the failed round the next report must cause exactly one more creation. If one attempt
    // has been made so far, the report comes from number 2 and is marked as first.
    const int vorher = records.reportersCreated;

    ausfall = Ausfall{"Healthy"};
    fehler.MeldeFehler(9, "Subscript out of range", "Dravon38", "IniLesen");
    ASSERT_FALSE(records.reports.empty());
    EXPECT_EQ(records.reports.back(), (Report{9, "Subscript out of range", "Dravon38", "IniLesen", true, vorher + 1}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailingReporter,
                         ::testing::Values(Ausfall{"CreationThrows", true},
                                           Ausfall{"CreationGivesNothing", false, true},
                                           Ausfall{"ErrMessageThrows", false, false, true},
                                           Ausfall{"CloseMeThrows", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38
