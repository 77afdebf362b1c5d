#include "plugins/facekit/landmarkslots.h"

namespace facekit
{

SlotPoints slotsFromModel(const std::array<FKPoint, 68> &model)
{
    SlotPoints out{};
    for (size_t slot = 0; slot < out.size(); ++slot)
        out[slot] = model[kSlotSource[slot]];
    return out;
}

namespace
{

// Along a chain that must rise strictly in x, a point on its predecessor's
// column moves one pixel on.
void separateColumns(SlotPoints &p, std::initializer_list<int> chain)
{
    const int *prev = nullptr;
    for (const int &i : chain) {
        if (prev && p[i].x == p[*prev].x)
            p[i].x += 1;
        prev = &i;
    }
}

// An upper-lid point on the row of a lower-lid point moves one pixel up.
void separateRows(SlotPoints &p, std::initializer_list<int> upper, std::initializer_list<int> lower)
{
    for (int u : upper)
        for (int l : lower)
            if (p[u].y == p[l].y)
                p[u].y -= 1;
}

} // namespace

void nudgeTies(SlotPoints &p)
{
    // Image-left eye: outer corner 15, upper lid 16, 17, inner corner 12; lower lid 14, 13.
    separateColumns(p, {15, 16, 17, 12});
    separateColumns(p, {15, 14, 13, 12});
    separateRows(p, {16, 17}, {14, 13});
    // Image-right eye: inner corner 18, upper lid 19, 20, outer corner 21; lower lid 23, 22.
    separateColumns(p, {18, 19, 20, 21});
    separateColumns(p, {18, 23, 22, 21});
    separateRows(p, {19, 20}, {23, 22});
}

} // namespace facekit
