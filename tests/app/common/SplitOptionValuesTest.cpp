/*
 * Pins down how splitOptionValues rewrites an argument list: a long option written with an equals
 * sign becomes two arguments, and other arguments keep their text and order. Table rows pair a
 * given list with the expected one, and one parameterised test compares them whole.
 */
#include "app/common/SplitOptionValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dravon38::tools::splitOptionValues;

struct SplitCase {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> expected;
};

class SplitOptionValues : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitOptionValues, GivesTheToolTheSpacedForm)
{
    EXPECT_EQ(splitOptionValues(GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitOptionValues,
    ::testing::Values(
        SplitCase{"Nothing", {}, {}},
        SplitCase{"SpacedFormStays", {"--base", "/srv/base", "list"}, {"--base", "/srv/base", "list"}},
        SplitCase{"LongOptionSplitAtItsEquals", {"--machine=2", "list"}, {"--machine", "2", "list"}},
        SplitCase{"ValueKeepsFurtherEquals", {"--link=mqtt://h:1/?a=b"}, {"--link", "mqtt://h:1/?a=b"}},
        SplitCase{"EmptyValueIsAnEmptyArgument", {"--base=", "verify"}, {"--base", "", "verify"}},
        SplitCase{"ValueMayStartWithDashes", {"--prefix=--x"}, {"--prefix", "--x"}},
        SplitCase{"PositionalWithEqualsStays", {"write", "NAME=1", "a=b"}, {"write", "NAME=1", "a=b"}},
        SplitCase{"ShortOptionStays", {"-m=2"}, {"-m=2"}}, SplitCase{"EqualsWithoutANameStays", {"--=x"}, {"--=x"}},
        SplitCase{"NothingAfterTheEndOfOptions", {"--ocx=A", "--", "--ocx=B"}, {"--ocx", "A", "--", "--ocx=B"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

} // namespace
