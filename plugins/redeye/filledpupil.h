#ifndef LUMETTA_PLUGINS_REDEYE_FILLEDPUPIL_H
#define LUMETTA_PLUGINS_REDEYE_FILLEDPUPIL_H

// The pupil a grown mask covers, each row filled across from its first set
// cell to its last, so that a catchlight's hole counts as pupil.

#include <algorithm>
#include <cmath>

namespace lumetta::redeye
{

struct FilledPupil {
    double area = 0;
    float centreX = 0, centreY = 0;
    float radius = 0; // of a disc of that area, or half the longer side of its bounds
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The rows y0..y1 of the box x0..x1, isSet(x, y) telling the mask's cells.
template <typename IsSet> FilledPupil fillRows(int x0, int y0, int x1, int y1, IsSet &&isSet)
{
    FilledPupil p;
    double sx = 0, sy = 0;
    p.x0 = x1;
    p.x1 = x0;
    p.y0 = y1;
    p.y1 = y0;
    for (int y = y0; y <= y1; ++y) {
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (isSet(x, y)) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
            continue;
        const double n = last - first + 1;
        p.area += n;
        sx += n * 0.5 * (first + last);
        sy += n * y;
        p.x0 = std::min(p.x0, first);
        p.x1 = std::max(p.x1, last);
        p.y0 = std::min(p.y0, y);
        p.y1 = std::max(p.y1, y);
    }
    if (p.area <= 0)
        return p;
    p.centreX = static_cast<float>(sx / p.area);
    p.centreY = static_cast<float>(sy / p.area);
    p.radius = std::max(static_cast<float>(std::sqrt(p.area / 3.14159265)),
                        0.5f * static_cast<float>(std::max(p.x1 - p.x0 + 1, p.y1 - p.y0 + 1)));
    return p;
}

} // namespace lumetta::redeye

#endif
