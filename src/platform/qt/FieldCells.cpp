/*
 * Works out touch cells and focus moves purely from field rectangles, keeping nothing between
 * calls. fieldCell measures the free gap to the nearest neighbour on each side and grows the field
 * by half of it. nextFocus sorts a copy of the fields into reading order, then steps through that
 * order for Next and Previous or compares distances for the arrows. Both rely on the same two
 * overlap tests.
 */
#include "platform/qt/FieldCells.h"

#include <algorithm>
#include <climits>

namespace dravon38::qt {

namespace {

bool rowsOverlap(const QRect& a, const QRect& b)
{
    // QRect edges are inclusive (bottom is top + height - 1), so one shared pixel row already
    // counts as overlap.
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

bool columnsOverlap(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

// Reading order: top to bottom, then left to right.
bool readsBefore(const FocusTarget& a, const FocusTarget& b)
{
    // Tops must match exactly to count as one row; a field one pixel higher comes first, however
    // far right it stands.
    if (a.rect.top() != b.rect.top())
        return a.rect.top() < b.rect.top();
    return a.rect.left() < b.rect.left();
}

} // namespace

QRect fieldCell(const QRect& field, const std::vector<QRect>& neighbours)
{
    // The free pixels between the field and its nearest neighbour on each side.
    int left = -1, right = -1, up = -1, down = -1;
    const auto nearer = [](int& gap, int candidate) {
        // -1 means no neighbour seen yet. 0 is a real gap, that of touching rectangles, and
        // replaces any larger one.
        if (candidate >= 0 && (gap < 0 || candidate < gap))
            gap = candidate;
    };
    for (const QRect& n : neighbours) {
        if (n.isEmpty() || n == field)
            continue;
        if (rowsOverlap(n, field)) {
            // With field.left() 100 and n.right() 89 the gap is 10, the pixels 90 to 99. A
            // neighbour that overlaps the field itself matches neither branch and sets no limit.
            if (n.right() < field.left())
                nearer(left, field.left() - n.right() - 1);
            else if (n.left() > field.right())
                nearer(right, n.left() - field.right() - 1);
        }
        if (columnsOverlap(n, field)) {
            if (n.bottom() < field.top())
                nearer(up, field.top() - n.bottom() - 1);
            else if (n.top() > field.bottom())
                nearer(down, n.top() - field.bottom() - 1);
        }
    }
    // Halfway, rounded down, so that two cells never share a pixel.
    const auto half = [](int gap) { return gap > 0 ? gap / 2 : 0; };
    // Between two fields that are each other's nearest, a gap of 4 lets the cells meet, while a
    // gap of 5 adds 2 to each and leaves one pixel to neither.
    return field.adjusted(-half(left), -half(up), half(right), half(down));
}

int nextFocus(const std::vector<FocusTarget>& fields, int from, FocusMove move)
{
    if (fields.empty())
        return 0;
    std::vector<FocusTarget> order = fields;
    std::sort(order.begin(), order.end(), readsBefore);
    const auto current =
        std::find_if(order.begin(), order.end(), [from](const FocusTarget& t) { return t.index == from; });
    // Must come before the switch, which dereferences current.
    if (current == order.end())
        return move == FocusMove::Previous ? order.back().index : order.front().index;

    switch (move) {
    case FocusMove::Next:
        return std::next(current) == order.end() ? order.front().index : std::next(current)->index;
    case FocusMove::Previous:
        return current == order.begin() ? order.back().index : std::prev(current)->index;
    default:
        break;
    }
    const QRect& at = current->rect;
    // Starting from the current field is what makes an arrow without a candidate stay put.
    int best = from;
    int bestDistance = INT_MAX;
    for (const FocusTarget& t : order) {
        if (t.index == from)
            continue;
        // Stays -1 for a field that lies in another direction or shares no band, which rules it
        // out below.
        int distance = -1;
        switch (move) {
        case FocusMove::Left:
            if (rowsOverlap(t.rect, at) && t.rect.right() < at.left())
                distance = at.left() - t.rect.right();
            break;
        case FocusMove::Right:
            if (rowsOverlap(t.rect, at) && t.rect.left() > at.right())
                distance = t.rect.left() - at.right();
            break;
        case FocusMove::Up:
            if (columnsOverlap(t.rect, at) && t.rect.bottom() < at.top())
                distance = at.top() - t.rect.bottom();
            break;
        case FocusMove::Down:
            if (columnsOverlap(t.rect, at) && t.rect.top() > at.bottom())
                distance = t.rect.top() - at.bottom();
            break;
        default:
            break;
        }
        // The strict comparison lets the earlier field in reading order win when two are equally
        // near.
        if (distance >= 0 && distance < bestDistance) {
            bestDistance = distance;
            best = t.index;
        }
    }
    return best;
}

} // namespace dravon38::qt
