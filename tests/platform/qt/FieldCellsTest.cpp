/*
 * Checks how fields on a screen share the free space around them and how a key moves the frame
 * from one field to another. Both functions under test work on plain rectangles and numbers, so no
 * widget is built. The cell tests work in inclusive pixel edges; the focus cases all run over the
 * one constant grid below.
 */
#include "platform/qt/FieldCells.h"

#include <gtest/gtest.h>

namespace dravon38::qt {
namespace {

TEST(FieldCell, GrowsHalfwayToTheNearestNeighbourOnEachSideThatShareItsBand)
{
    // The field covers x 20 to 39 and y 20 to 29. Growing 5 left, 3 right and 2 up moves its
    // corner to 15, 18 and makes it 5+20+3 = 28 wide and 2+10 = 12 high.
    const QRect field(20, 20, 20, 10);
    const std::vector<QRect> around = {
        QRect(0, 20, 10, 10),   // left, 10 free pixels: grows 5
        QRect(47, 25, 10, 10),  // right, 7 free pixels: grows 3
        QRect(100, 20, 10, 10), // farther right: the nearer one counts
        QRect(20, 5, 20, 10),   // above, 5 free pixels: grows 2
        QRect(80, 40, 10, 10),  // below but in another column: does not count
    };
    EXPECT_EQ(fieldCell(field, around), QRect(15, 18, 28, 12)) << "no neighbour below: that side stays";
    EXPECT_EQ(fieldCell(field, {}), field);
}

TEST(FieldCell, TwoNeighbouringCellsMeetWithoutOverlapping)
{
    // The gap is x 10 to 16, 7 pixels, and each side takes 3. So ca ends at 12 and cb starts at
    // 14, which leaves the odd pixel 13 free and makes the difference 2.
    const QRect a(0, 0, 10, 10), b(17, 0, 10, 10);
    const QRect ca = fieldCell(a, {b}), cb = fieldCell(b, {a});
    EXPECT_FALSE(ca.intersects(cb));
    EXPECT_LE(cb.left() - ca.right(), 2);
}

// Fields 1 2 in the first row, 3 below 1 and 4 below 2, 5 alone to the right of 4.
const std::vector<FocusTarget> Grid = {{4, QRect(40, 40, 20, 10)},
                                       {1, QRect(10, 10, 20, 10)},
                                       {2, QRect(40, 10, 20, 10)},
                                       {3, QRect(10, 40, 20, 10)},
                                       {5, QRect(80, 42, 20, 10)}};

struct FocusCase {
    const char* name;
    int from;
    FocusMove move;
    int to;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusMoves : public ::testing::TestWithParam<FocusCase> {};

TEST_P(FocusMoves, GoWhereTheKeyPoints)
{
    const FocusCase& c = GetParam();
    // A from of 0 means no field has the frame yet; an unknown number such as 9 is treated the
    // same way.
    EXPECT_EQ(nextFocus(Grid, c.from, c.move), c.to);
}

// The grid lists field 4 first, so the expected order 1, 2, 3, 4, 5 can only come from the
// positions. Field 5 starts 2 pixels lower than 4 but overlaps its height, so it counts as the
// same row.
INSTANTIATE_TEST_SUITE_P(Keys, FocusMoves,
                         ::testing::Values(FocusCase{"FirstMoveStartsAtTheFirstField", 0, FocusMove::Down, 1},
                                           FocusCase{"FirstBacktabStartsAtTheLast", 0, FocusMove::Previous, 5},
                                           FocusCase{"TabReadsRowByRow", 2, FocusMove::Next, 3},
                                           FocusCase{"TabWrapsAround", 5, FocusMove::Next, 1},
                                           FocusCase{"BacktabWrapsAround", 1, FocusMove::Previous, 5},
                                           FocusCase{"RightInTheRow", 3, FocusMove::Right, 4},
                                           FocusCase{"RightToAFieldOfTheSameBand", 4, FocusMove::Right, 5},
                                           FocusCase{"DownInTheColumn", 2, FocusMove::Down, 4},
                                           FocusCase{"UpInTheColumn", 3, FocusMove::Up, 1},
                                           FocusCase{"NothingAboveStays", 2, FocusMove::Up, 2},
                                           FocusCase{"NothingBelowInItsColumnStays", 5, FocusMove::Down, 5},
                                           FocusCase{"AFieldGoneStartsAgain", 9, FocusMove::Next, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FocusMoves, NoFieldsNoFrame)
{
    EXPECT_EQ(nextFocus({}, 3, FocusMove::Next), 0);
}

} // namespace
} // namespace dravon38::qt
