// The tag map on bytes: good maps and each kind of malformed one side by side,
// with the line every refusal names.
#include "platform/link/modbus/ModbusTagMap.h"

#include <dravon38/VariableNames.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravon38::modbus {
namespace {

constexpr const char* Header = "name,unit,table,address,type,order,scale\r\n";
// Names the screen reads and writes.
constexpr const char* Setpoint = "Ch1.WR1_T_dravon38<.mWR1_bobine2_durchmax>";
constexpr const char* Signal = "Ch1.WR1_T_dravon38<.mWR1_bobine_aender>";
// The screen does not write this one, so a read-only table may hold it; Setpoint and Signal are
// refused there.
constexpr const char* Actual = "Ch1.WR1_T_dravon38<.mWR1_bobine2_durchist>";

// An empty problems list marks a good map, and only then is tags compared. With problems listed,
// the test expects no map at all, even if some rows were good.
struct Case {
    const char* name;
    std::string bytes;
    std::size_t tags;                  // tags read when the map is good
    std::vector<std::string> problems; // fragments, one per problem, in order ("line 3: ...")
};
// GoogleTest finds this by argument type and prints the case's name in failures; without it the
// struct would be dumped as bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Ends the line as Header does. Cases that need bare LF or an unfinished last line write their
// bytes out instead.
std::string row(const std::string& text)
{
    return text + "\r\n";
}

class TagMapParse : public ::testing::TestWithParam<Case> {};

TEST_P(TagMapParse, ReadsGoodMapsAndRefusesBadOnesNamingTheLine)
{
    const Case& c = GetParam();
    const TagMapRead r = parseTagMap(c.bytes);
    // The counts must match exactly, so a bad row may not raise a second, follow-on problem. It
    // has to be an ASSERT: the loop below indexes r.problems by the length of the expected list.
    ASSERT_EQ(r.problems.size(), c.problems.size()) << ::testing::PrintToString(r.problems);
    for (std::size_t i = 0; i < c.problems.size(); ++i)
        EXPECT_NE(r.problems[i].find(c.problems[i]), std::string::npos) << r.problems[i];
    if (c.problems.empty()) {
        // Stops the test here if there is no map, since the next line dereferences it.
        ASSERT_TRUE(r.map);
        EXPECT_EQ(r.map->tags().size(), c.tags);
    } else {
        EXPECT_FALSE(r.map);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TagMapParse,
    ::testing::Values(
        Case{"EveryTableAndType",
             std::string(Header) + row("a,1,holding,0,int16,,") + row("b,1,holding,1,uint32,little,0.1") +
                 row("c,1,input,0,float32,big,") + row("d,255,coil,0,bool,,1") + row("e,0,discrete,65535,bool,,") +
                 row("f,1,input,65534,int32,,"),
             6,
             {}},
        Case{"ColumnsInAnyOrderAndCaseWithBlanksAroundValues",
             "Scale,Order,Type,Address,Table,Unit,Name\r\n,, Int16 , 7 , Holding , 2 ,x\r\n",
             1,
             {}},
        Case{"ByteOrderMarkAndLfLines",
             "\xEF\xBB\xBFname,unit,table,address,type,order,scale\na,1,holding,0,int16,,\n",
             1,
             {}},
        Case{"QuotedNameWithComma", std::string(Header) + row("\"a,b\",1,holding,0,int16,,"), 1, {}},
        Case{"EmptyFile", "", 0, {"the map is empty"}}, Case{"HeaderOnly", Header, 0, {"no variable"}},
        Case{"MissingColumn",
             "name,unit,table,address,type,order\r\na,1,holding,0,int16,\r\n",
             0,
             {"line 1: column 'scale' is missing"}},
        Case{
            "UnknownColumn", "name,unit,table,address,type,order,scale,note\r\n", 0, {"line 1: unknown column 'note'"}},
        Case{"WrongFieldCount",
             std::string(Header) + row("a,1,holding,0,int16"),
             0,
             {"line 2: 5 fields where the header has 7"}},
        Case{"UnknownTable",
             std::string(Header) + row("a,1,holdings,0,int16,,"),
             0,
             {"line 2: unknown table 'holdings'"}},
        Case{"UnknownType", std::string(Header) + row("a,1,holding,0,real,,"), 0, {"line 2: unknown type 'real'"}},
        Case{"UnknownOrder",
             std::string(Header) + row("a,1,holding,0,int32,middle,"),
             0,
             {"line 2: unknown word order 'middle'"}},
        Case{"UnitOutOfRange",
             std::string(Header) + row("a,256,holding,0,int16,,") + row("b,250,holding,1,int16,,"),
             0,
             {"line 2: unit '256'", "line 3: unit '250'"}},
        Case{"AddressNotANumber",
             std::string(Header) + row("a,1,holding,40001x,int16,,") + row("b,1,holding,-1,int16,,"),
             0,
             {"line 2: address '40001x'", "line 3: address '-1'"}},
        Case{"AddressBeyondTheTable",
             std::string(Header) + row("a,1,holding,65536,int16,,"),
             0,
             {"line 2: address '65536'"}},
        Case{"SecondRegisterBeyondTheTable",
             std::string(Header) + row("a,1,holding,65535,float32,,"),
             0,
             {"line 2: address 65535 is out of range: the float32 would end at 65536"}},
        Case{"ScaleZeroOrNotANumber",
             std::string(Header) + row("a,1,holding,0,int16,,0") + row("b,1,holding,1,int16,,x"),
             0,
             {"line 2: scale '0'", "line 3: scale 'x'"}},
        Case{"BitTableHoldsOnlyBool",
             std::string(Header) + row("a,1,coil,0,int16,,"),
             0,
             {"line 2: a coil holds one bit: its type must be bool"}},
        Case{"BoolHasNoScale", std::string(Header) + row("a,1,coil,0,bool,,2"), 0, {"line 2: a bool has no scale"}},
        Case{"EmptyName", std::string(Header) + row(",1,holding,0,int16,,"), 0, {"line 2: the name is empty"}},
        Case{"DuplicateName",
             std::string(Header) + row("a,1,holding,0,int16,,") + row("a,1,holding,5,int16,,"),
             0,
             {"line 3: 'a' is already mapped on line 2"}},
        Case{"SameRegisterTwice",
             std::string(Header) + row("a,1,holding,4,int16,,") + row("b,1,holding,4,uint16,,"),
             0,
             {"line 3: unit 1 holding 4 overlaps 'a' on line 2"}},
        Case{"ThirtyTwoBitPairOverlapsTheNextRegister",
             std::string(Header) + row("a,1,holding,4,int32,big,") + row("b,1,holding,5,int16,,"),
             0,
             {"line 3: unit 1 holding 5 overlaps 'a' on line 2 (unit 1 holding 4..5)"}},
        Case{"ThirtyTwoBitPairOverlapsTheRegisterBefore",
             std::string(Header) + row("b,1,holding,5,int16,,") + row("a,1,holding,4,float32,big,"),
             0,
             {"line 3: unit 1 holding 4..5 overlaps 'b' on line 2"}},
        Case{"OverlapAcrossAShorterTag",
             std::string(Header) + row("a,1,input,0,int32,,") + row("b,1,input,1,int16,,") + row("c,1,input,1,int16,,"),
             0,
             {"line 3: unit 1 input 1 overlaps 'a'", "line 4: unit 1 input 1 overlaps"}},
        Case{"SameAddressInOtherTablesAndUnitsIsNoOverlap",
             std::string(Header) + row("a,1,holding,0,int16,,") + row("b,1,input,0,int16,,") +
                 row("c,2,holding,0,int16,,") + row("d,1,coil,0,bool,,") + row("e,1,discrete,0,bool,,"),
             5,
             {}},
        Case{"SetpointInInputTable",
             std::string(Header) + row(std::string(Setpoint) + ",1,input,0,int16,,"),
             0,
             {"line 2: the screen writes '" + std::string(Setpoint) + "', but the input table is read-only"}},
        Case{"ChangeSignalOnDiscreteInput",
             std::string(Header) + row(std::string(Signal) + ",1,discrete,0,bool,,"),
             0,
             {"line 2: the screen writes '" + std::string(Signal) + "', but the discrete table is read-only"}},
        Case{"ActualValueInInputTable", std::string(Header) + row(std::string(Actual) + ",1,input,0,int16,,"), 1, {}},
        Case{"MalformedCsvAfterGoodRows",
             std::string(Header) + row("a,1,holding,0,int16,,") + "\"b,1,holding",
             0,
             {"line 3: a quoted field is not closed"}},
        Case{"EveryProblemIsListedInLineOrder",
             std::string(Header) + row("a,1,holding,0,int64,,") + row("b,1,holding,1,int16,,") +
                 row("c,1,holding,1,int16,,") + row("d,1,bogus,0,int16,,"),
             0,
             {"line 2: unknown type", "line 4: unit 1 holding 1 overlaps 'b'", "line 5: unknown table"}}),
    [](const auto& info) { return info.param.name; });

TEST(TagMap, FindsTagsByNameAndKeepsFileOrder)
{
    // z stands before a on purpose: a map sorted by name would put a first and fail the check on
    // tags()[0].
    const TagMapRead r =
        parseTagMap(std::string(Header) + row("z,1,holding,0,int16,,") + row("a,3,input,9,float32,little,2.5"));
    ASSERT_TRUE(r.map);
    ASSERT_EQ(r.map->tags().size(), 2u);
    EXPECT_EQ(r.map->tags()[0].name, "z");
    const Tag* a = r.map->find("a");
    // Must stop the test on null, because the checks below read through the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->unit, 3);
    EXPECT_EQ(a->table, Table::Input);
    EXPECT_EQ(a->address, 9);
    EXPECT_EQ(a->type, ValueType::Float32);
    EXPECT_EQ(a->order, WordOrder::Little);
    // Exact comparison is sound here: 2.5 has an exact binary form.
    EXPECT_EQ(a->scale, 2.5);
    EXPECT_EQ(a->line, 3);
    // A float32 takes two registers, so the place is written as a range: address 9 gives 9..10.
    EXPECT_EQ(placeText(*a), "unit 3 input 9..10");
    // An unknown name gives a null pointer, not an exception.
    EXPECT_EQ(r.map->find("b"), nullptr);
}

TEST(TagMap, AMissingFileIsAProblemOfItsOwn)
{
    // A file that cannot be found comes back as a problem in the result, like a malformed one, so
    // callers have one way to check for failure.
    const TagMapRead r = loadTagMap("/nonexistent/Parameter/Modbus.csv");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("missing"), std::string::npos);
    EXPECT_FALSE(r.map);
}

TEST(TagMap, TheDemoMapIsGoodAndCarriesEveryStationVariableOfTheFourMachines)
{
    const TagMapRead r = loadTagMap(std::string(DRAVON38_DATA_SOURCE) + "/Parameter/Modbus.csv");
    // Prints the parser's problems if the shipped map is refused, and stops before the map is
    // dereferenced below.
    ASSERT_TRUE(r.map) << ::testing::PrintToString(r.problems);
    namespace v = dravon38::variables;
    // Builds the expected names with the same helpers the other tests use for station variables,
    // so the map is checked against those names and not against a second list typed by hand.
    std::vector<std::string> names;
    for (int m = 1; m <= 4; ++m) {
        const std::string d = "WR" + std::to_string(m);
        for (int n = 1; n <= 4; ++n) {
            // Each bobbin adds its setpoint slots and two actual values, and each machine six
            // station values. The 136 variables of the demo map are 34 per machine: 4 bobbins
            // times 7, plus 6.
            for (int j : v::SetpointSlots)
                names.push_back(v::bobbinVariable(d, n, v::setpointSuffix(j)));
            names.push_back(v::bobbinVariable(d, n, v::ActualDiameter));
            names.push_back(v::bobbinVariable(d, n, v::ActualArmPosition));
        }
        for (auto s :
             {v::ChangerChain1, v::ChangerChain2, v::ChangerChain3, v::StatusLamps, v::ChangerCount, v::ChangeSignal})
            names.push_back(v::stationVariable(d, s));
    }
    // EXPECT rather than ASSERT, so one run lists every missing name.
    for (const auto& name : names)
        EXPECT_NE(r.map->find(name), nullptr) << name;
    // The loop above finds missing names; this finds extra ones. As the parser refuses duplicate
    // names, equal sizes leave no room for a variable outside the list.
    EXPECT_EQ(r.map->tags().size(), names.size()) << "the demo map carries only station variables";
}

} // namespace
} // namespace dravon38::modbus
