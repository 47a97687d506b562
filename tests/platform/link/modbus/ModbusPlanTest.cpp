// How the tags of a map are grouped into read requests.
#include "platform/link/modbus/ModbusPlan.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace dravon38::modbus {
namespace {

// Throws the parser's first problem instead of dereferencing an empty map, so a mistyped row fails
// its test with the line and reason.
TagMap mapOf(const std::string& rows)
{
    const TagMapRead r = parseTagMap("name,unit,table,address,type,order,scale\n" + rows);
    if (!r.map)
        throw std::runtime_error(r.problems.front());
    return *r.map;
}

// "unit table address+count" per request, in order.
std::string shape(const std::vector<ReadRequest>& plan)
{
    // Every request ends in "; ", the last one too, so an expected text must keep its trailing
    // blank.
    std::ostringstream s;
    // The cast prints the unit as a number even if its type is a character-sized integer.
    for (const ReadRequest& r : plan)
        s << int(r.unit) << ' ' << tableName(r.table) << ' ' << r.address << '+' << r.count << "; ";
    return s.str();
}

// Names carry unit, table and address, which keeps them unique; the parser refuses duplicates.
std::string rowsOf(int unit, const char* table, int first, int count, const char* type = "int16")
{
    std::string rows;
    for (int i = 0; i < count; ++i) {
        // Only int16 and bool step by one address; other types step by two. 62 int32 rows from 0
        // thus start at 0, 2, ... 122 and fill 0..123.
        const int w = std::string(type) == "int16" || std::string(type) == "bool" ? 1 : 2;
        rows += "t" + std::to_string(unit) + table + std::to_string(first + i * w) + "," + std::to_string(unit) + "," +
                table + "," + std::to_string(first + i * w) + "," + type + ",,\n";
    }
    return rows;
}

struct Case {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string rows;
    std::string plan;
};
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Plan : public ::testing::TestWithParam<Case> {};

TEST_P(Plan, GroupsNeighboursOfOneUnitAndTableUpToTheProtocolsLimit)
{
    EXPECT_EQ(shape(planReads(mapOf(GetParam().rows))), GetParam().plan);
}

// In the pair case 62 int32 values fill 124 registers. A float32 would make 126, over the limit of
// 125, so it moves whole to a second request and the first stays one short. The expected texts
// also fix the order: by unit, then holding, input, coil, discrete.
INSTANTIATE_TEST_SUITE_P(
    Maps, Plan,
    ::testing::Values(
        Case{"NeighboursInAnyFileOrderShareOneRequest",
             "c,1,holding,2,int16,,\na,1,holding,0,int16,,\nb,1,holding,1,int16,,\n", "1 holding 0+3; "},
        Case{"AGapSplits", "a,1,holding,0,int16,,\nb,1,holding,2,int16,,\n", "1 holding 0+1; 1 holding 2+1; "},
        Case{"ThirtyTwoBitValuesCountTwo", "a,1,holding,0,float32,,\nb,1,holding,2,int16,,\nc,1,holding,3,int32,,\n",
             "1 holding 0+5; "},
        Case{"UnitsAndTablesNeverShare",
             "a,1,holding,0,int16,,\nb,2,holding,1,int16,,\nc,1,input,1,int16,,\nd,1,coil,0,bool,,\ne,1,discrete,1,"
             "bool,,\n",
             "1 holding 0+1; 1 input 1+1; 1 coil 0+1; 1 discrete 1+1; 2 holding 1+1; "},
        Case{"At125RegistersANewRequestStarts", rowsOf(1, "holding", 0, 126), "1 holding 0+125; 1 holding 125+1; "},
        Case{"APairIsNeverSplitAtTheLimit", rowsOf(1, "input", 0, 62, "int32") + "x,1,input,124,float32,,\n",
             "1 input 0+124; 1 input 124+2; "},
        Case{"At2000BitsANewRequestStarts", rowsOf(1, "coil", 0, 2001, "bool"), "1 coil 0+2000; 1 coil 2000+1; "}),
    [](const auto& info) { return info.param.name; });

TEST(Plan, TagsMarkedAloneGetARequestEachAndSplitTheirGroup)
{
    const TagMap map =
        mapOf("a,1,holding,0,int16,,\nb,1,holding,1,int16,,\nc,1,holding,2,int16,,\nd,1,holding,3,int16,,\n");
    // The second flag marks b, which cuts the run 0..3 into 0, 1 and 2..3; c and d still share a
    // request.
    EXPECT_EQ(shape(planReads(map, {false, true, false, false})), "1 holding 0+1; 1 holding 1+1; 1 holding 2+2; ");
}

TEST(Plan, TagsLeftUnreadGetNoRequestAndSplitNoGroup)
{
    const TagMap map =
        mapOf("a,1,holding,0,int16,,\nb,1,holding,1,int16,,\nc,1,holding,2,int16,,\nd,2,holding,3,int16,,\n");
    EXPECT_EQ(shape(planReads(map, {}, {false, false, false, true})), "1 holding 0+3; ");
    EXPECT_EQ(shape(planReads(map, {}, {true, false, false, false})), "1 holding 1+2; 2 holding 3+1; ");
}

TEST(Plan, TheStationShownIsReadWithTheNamesOfNoStation)
{
    const std::string wr1 = "Ch1.WR1_T_dravon38<.mWR1";
    const std::string wr10 = "Ch1.WR10_T_dravon38<.mWR10";
    const TagMap map = mapOf(wr1 + "_bobine1_durchmax>,1,holding,0,int16,,\n" +    // WR1's
                             wr10 + "_bobine1_durchmax>,1,holding,1,int16,,\n" +   // WR10's, not WR1's
                             "host.counter,1,holding,2,int16,,\n" +                // no station's
                             "Ch1.WR1_T_dravon38<.mWR2_x>,1,holding,3,int16,,\n" + // no station's either
                             wr1 + "_bobine_wechist>,1,input,0,int16,,\n");
    EXPECT_EQ(otherStations(map, "WR1"), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(otherStations(map, "WR10"), (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(otherStations(map, "WR2"), (std::vector<bool>{true, true, false, false, true}));
    EXPECT_EQ(otherStations(map, ""), std::vector<bool>(5, false)) << "empty: every machine";
}

TEST(Plan, OnePollOfDemoMachineOneNeedsTwoRequestsInsteadOfNine)
{
    const TagMapRead r = loadTagMap(std::string(DRAVON38_DATA_SOURCE) + "/Parameter/Modbus.csv");
    ASSERT_TRUE(r.map);
    EXPECT_EQ(shape(planReads(*r.map, {}, otherStations(*r.map, "WR1"))), "1 holding 0+21; 1 input 0+13; ");
    EXPECT_EQ(shape(planReads(*r.map, {}, otherStations(*r.map, "WR3"))), "3 holding 0+24; 3 input 0+13; 3 coil 0+1; ");
}

TEST(Plan, TheDemoMapNeedsNineRequestsAPollInsteadOf136)
{
    const TagMapRead r = loadTagMap(std::string(DRAVON38_DATA_SOURCE) + "/Parameter/Modbus.csv");
    ASSERT_TRUE(r.map);
    const auto plan = planReads(*r.map);
    // Each machine: its setpoints with the change signal, and its actual values;
    // machine 3 keeps its change signal in a coil.
    EXPECT_EQ(shape(plan), "1 holding 0+21; 1 input 0+13; 2 holding 0+21; 2 input 0+13; 3 holding 0+24; "
                           "3 input 0+13; 3 coil 0+1; 4 holding 0+25; 4 input 0+13; ");
    // The counts above add up to 144, eight more than the 136 variables, because eight values take
    // two registers each.
    EXPECT_EQ(ungroupedRequests(*r.map), 136u);
    std::cout << "demo map: " << plan.size() << " requests per poll grouped, " << ungroupedRequests(*r.map)
              << " with one per variable\n";
}

} // namespace
} // namespace dravon38::modbus
