#pragma once

#include <QRect>

#include <vector>

// Where a finger may land to press a setpoint field, and where the keyboard's
// focus frame goes next. Both work on the fields' drawn rectangles in pixels,
// which stay the layout's.
namespace dravon38::qt {

// The cell of a field: its rectangle grown on each side halfway to the
// nearest neighbour on that side (another field, an actual value, a frame
// piece) whose band it shares; a side without a neighbour does not grow.
// Cells of two neighbouring fields meet and never overlap.
QRect fieldCell(const QRect& field, const std::vector<QRect>& neighbours);

// A field the focus frame may stand on.
struct FocusTarget {
    int index = 0; // the field's index k
    QRect rect;
};

enum class FocusMove { Next, Previous, Left, Right, Up, Down };

// The field the frame moves to from field `from` (0: none has it yet). Next
// and Previous run through the fields row by row, left to right, and wrap
// around; an arrow goes to the nearest field in its direction that shares a
// row (left, right) or a column (up, down) with the current one, and stays
// where there is none. Without a current field every move starts at the first
// field (Previous: the last). 0 when there are no fields.
int nextFocus(const std::vector<FocusTarget>& fields, int from, FocusMove move);

} // namespace dravon38::qt
