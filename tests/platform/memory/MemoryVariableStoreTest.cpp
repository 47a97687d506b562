/*
 * Exercises the in-memory variable store: values enter through VariableSchreiben or, as seed data,
 * through set, and come back through VariableLesen or value with their type intact. A name that
 * was not stored makes a read throw PlatformError. The onWrite observer runs after a
 * VariableSchreiben and stays silent for set, and the observer tests build on that difference.
 * Each test creates its own store, so the tests can run in any order.
 */
#include "platform/memory/MemoryVariableStore.h"

#include "platform/PlatformError.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace dravon38 {
namespace {

const std::string sollwert = "Ch1.M1_T_dravon38<.mM1_bobine2_durchmax>";

// The name becomes the suffix of the generated test, so it has to be unique in the table and made
// of letters and digits.
struct Wert {
    const char* name;
    Variant value;
};
void PrintTo(const Wert& w, std::ostream* os)
{
    *os << w.name;
}

class StoreKeepsValue : public ::testing::TestWithParam<Wert> {};

TEST_P(StoreKeepsValue, WrittenValueReadsBackWithItsType)
{
    MemoryVariableStore store;
    // Nothing seeds the name first, so the write has to create it. The Empty case shows that a
    // name holding an empty value still counts as present.
    store.VariableSchreiben(sollwert, GetParam().value);
    EXPECT_EQ(store.VariableLesen(sollwert), GetParam().value);
    EXPECT_TRUE(store.has(sollwert));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Types, StoreKeepsValue,
                         ::testing::Values(Wert{"Integer", Variant(std::int16_t{-7})},
                                           Wert{"Long", Variant(std::int32_t{70000})},
                                           Wert{"Double", Variant(12.5)},
                                           Wert{"Boolean", Variant(true)},
                                           Wert{"Text", Variant("M1")},
                                           Wert{"Empty", Variant()}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(MemoryVariableStore, ReadOfUnknownNameFailsNamingTheVariable)
{
    MemoryVariableStore store;
    store.set("parameter<.aufloesung>", Variant(std::int16_t{1024}));
    try {
        store.VariableLesen("parameter<.aufloesungX>");
        FAIL() << "read of an unknown name succeeded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), errorNumber::UnknownVariable);
        EXPECT_NE(e.description().find("'parameter<.aufloesungX>'"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(store.has("parameter<.aufloesungX>"));
    // Differs from the seeded name only in its capital P.
    EXPECT_THROW(store.value("Parameter<.aufloesung>"), PlatformError) << "names are case-sensitive";
}

TEST(MemoryVariableStore, NumericReadAllocatesNothing)
{
    MemoryVariableStore store;
    store.set(sollwert, Variant(std::int16_t{450}));
    // The view is made outside the counted block. The name has 40 characters, too long for the
    // usual small-string buffer, so a lookup that built a std::string from it would show up as an
    // allocation.
    const std::string_view name = sollwert;
    Variant v;
    bool bekannt = false;
    EXPECT_EQ(test::allocationsDuring([&] {
                  v = store.VariableLesen(name);
                  bekannt = store.has(name);
              }),
              0);
    EXPECT_EQ(v, Variant(std::int16_t{450}));
    EXPECT_TRUE(bekannt);
}

TEST(MemoryVariableStore, ObserverSeesWritesButNotSeeding)
{
    MemoryVariableStore store;
    std::vector<std::string> gesehen;
    store.onWrite = [&](std::string_view name, const Variant& v) {
        gesehen.push_back(std::string(name) + "=" + std::to_string(*v.get<std::int16_t>()));
        EXPECT_EQ(store.VariableLesen(name), v) << "the observer runs after the write has landed";
    };
    store.set("a", Variant(std::int16_t{1}));
    store.VariableSchreiben("b", Variant(std::int16_t{2}));
    EXPECT_EQ(gesehen, std::vector<std::string>{"b=2"});
}

// The machine simulator answers a write by writing other variables, many of
// them new; the store must stay sound while the map grows under the observer.
TEST(MemoryVariableStore, ObserverMayWriteAndReplaceItselfWhileRunning)
{
    MemoryVariableStore store;
    int aufrufe = 0;
    store.onWrite = [&](std::string_view name, const Variant& v) {
        ++aufrufe;
        for (int i = 0; i < 200; ++i)
            store.set("neu" + std::to_string(i), v);
        // This replaces the function that is still running, and the next line goes on using its
        // captured reference to the store. The store therefore has to keep the running callable
        // alive until it returns. Clearing the observer first also keeps the echo write from
        // calling it again.
        store.onWrite = nullptr;
        store.VariableSchreiben(std::string(name) + "_echo", v);
    };
    store.VariableSchreiben("_bobine_aender>", Variant(std::int16_t{1}));
    // The 200 set calls do not notify, and the echo write finds no observer, which leaves the one
    // call.
    EXPECT_EQ(aufrufe, 1);
    EXPECT_EQ(store.value("neu199"), Variant(std::int16_t{1}));
    EXPECT_EQ(store.value("_bobine_aender>_echo"), Variant(std::int16_t{1}));
}

TEST(MemoryVariableStore, RefersOwnersStoreThroughHandle)
{
    MemoryVariableStore store;
    store.set("Ch-1.intern<.passwort>", Variant(std::int16_t{5}));
    // The handle refers to the store and does not copy it, so the write through dienst is visible
    // in store below.
    VariablenDienstRef handle(store);
    VariablenDienst& dienst = handle;
    EXPECT_EQ(dienst.VariableLesen("Ch-1.intern<.passwort>"), Variant(std::int16_t{5}));
    dienst.VariableSchreiben("Ch-1.intern<.ocxname>", Variant("Dravon38"));
    EXPECT_EQ(store.value("Ch-1.intern<.ocxname>"), Variant("Dravon38"));
    EXPECT_THROW(dienst.VariableLesen("unknown"), PlatformError);
}

} // namespace
} // namespace dravon38
