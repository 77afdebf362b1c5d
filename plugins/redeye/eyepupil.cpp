#include "plugins/redeye/eyepupil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/eyesearch.h"
#include "plugins/redeye/filledpupil.h"

namespace lumetta::redeye
{

using ineye::Cell;
using ineye::EyeSearch;
using ineye::kEdgeRatio;

float quantileWithout(const std::vector<float> &all, const std::vector<float> &taken, size_t num, size_t den)
{
    const size_t left = all.size() - taken.size();
    if (left == 0)
        return 0.0f;
    const size_t wanted = num * left / den;
    // How many of what is left are at or below `value`.
    auto atOrBelow = [&](float value) {
        return static_cast<size_t>(std::upper_bound(all.begin(), all.end(), value) - all.begin()) -
               static_cast<size_t>(std::upper_bound(taken.begin(), taken.end(), value) - taken.begin());
    };
    // The first of `all` with more than `wanted` of what is left at or below it.
    size_t low = 0, high = all.size() - 1;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (atOrBelow(all[middle]) > wanted)
            high = middle;
        else
            low = middle + 1;
    }
    return all[low];
}

namespace
{

// The search's steps once the opening is read: the blobs labelled, parted
// and judged, a pupil parted from a lower lid or its soft rim. softRim: the
// pupil keeps its own size; offLid: and its own middle.
void searchSteps(EyeSearch &s, bool &softRim, bool &offLid)
{
    s.labelBlobs();
    s.partThinBlobs();
    softRim = offLid = false;
    s.pick(0);
    // A pupil resting on a lower lid as red as the skin around the eye (a
    // ruddy face, a photo's wide blur) joins it in one blob, round and ringed
    // well enough to pass, and the pupil grown from it takes the lid in.
    // A pupil's own soft rim rings its redder part evenly, while such a lid
    // lies on one side: where the blob's part standing well above the skin's
    // plain red, and half as red as its reddest cells (a lid in warm shadow
    // stands above the skin too), lies off the blob's middle by over a fifth
    // of its radius, that part is the pupil and keeps its own size, as a
    // pupil parted from its soft rim does. A lid in the face's shadow, as
    // red in a pupil's hue as the pupil's rim, is parted from it by the
    // pupil's light instead, which the flash lifts well above the skin's.
    // When no such part passes on its own the blob stays.
    if (s.best >= 0)
        softRim = offLid = s.partFromLid(s.best);
    if (s.best < 0) {
        const size_t unsplit = s.blobs.size();
        s.splitSoftRims(unsplit);
        s.pick(unsplit);
        softRim = s.best >= 0;
    }
}

} // namespace

bool findPupilInEye(const px::PixelView &v, const EyeOpening &eye, Pupil &pupil, float &floorLead)
{
    px::kernelFaultPoint();
    // An eye less than eight pixels wide shows no pupil worth correcting.
    if (!(eye.halfWidth >= 4.0f) || !(eye.halfHeight >= 0.5f) || !std::isfinite(eye.centreX) ||
        !std::isfinite(eye.centreY) || !(eye.slack >= 0.0f))
        return false;
    EyeSearch first(eye);
    if (!first.read(v))
        return false;
    bool softRim = false, offLid = false;
    searchSteps(first, softRim, offLid);
    // No pupil passed, but one filling its iris would have, its red well
    // above the lids' though under twice the skin's: the eye again, with
    // that red enough. Only then, so that a pupil found as before keeps
    // the disc it was found with.
    EyeSearch again(eye);
    if (first.best < 0 && first.fillsAboveLids) {
        again.lidBound = true;
        again.read(v);
        searchSteps(again, softRim, offLid);
    }
    EyeSearch &s = again.best >= 0 ? again : first;
    floorLead = s.eyeFloor;
    if (s.best < 0)
        return false;
    floorLead = s.bestFloor;

    const std::vector<Cell> &cells = s.cells;
    const std::vector<int> &label = s.label;
    const int best = s.best, x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1, bw = s.bw;
    const float bestRadius = s.bestRadius, irisRadius = s.irisRadius;
    auto at = [&](int x, int y) { return s.at(x, y); };
    std::vector<int> &stack = s.stack;
    // The whole pupil: the blob grown through its duller soft edge and the
    // darker red beside a catchlight, as far as a soft edge reaches (a
    // reddish lash line beside a raised pupil is as red as that edge).
    const float bx = s.bestX, by = s.bestY;
    const float edgeReach = std::min(irisRadius, bestRadius + std::max(2.0f, 0.4f * bestRadius));
    std::vector<std::uint8_t> grown(cells.size(), 0);
    stack.clear();
    for (size_t i = 0; i < cells.size(); ++i)
        if (label[i] == best + 1) {
            grown[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int cx = x0 + i % bw, cy = y0 + i / bw;
        const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto &n : next) {
            if (n[0] < x0 || n[1] < y0 || n[0] > x1 || n[1] > y1)
                continue;
            const size_t j = at(n[0], n[1]);
            const Cell &c = cells[j];
            if (grown[j] || !c.inside || c.lead < floorLead || c.ratio < kEdgeRatio ||
                std::hypot(static_cast<float>(n[0]) - bx, static_cast<float>(n[1]) - by) > edgeReach)
                continue;
            grown[j] = 1;
            stack.push_back(static_cast<int>(j));
        }
    }
    const FilledPupil whole = fillRows(x0, y0, x1, y1, [&](int x, int y) { return grown[at(x, y)] != 0; });
    // A pupil parted from a lid keeps its own middle too: grown, it takes
    // in the lid's cells near it, on one side.
    pupil.centreX = offLid ? bx : whole.centreX;
    pupil.centreY = offLid ? by : whole.centreY;
    // Its size by its area: a thin run of lid red taken in at its rim would
    // stretch its bounds, not its area. A pupil parted from its wide soft
    // rim keeps its own size: the correction's soft edge takes that rim in,
    // and a disc grown to the rim's end would reach the lids with its own.
    pupil.radius =
        softRim ? bestRadius
                : std::min(edgeReach,
                           std::max(bestRadius, static_cast<float>(std::sqrt(whole.area / 3.14159265))));
    pupil.x0 = whole.x0;
    pupil.y0 = whole.y0;
    pupil.x1 = whole.x1;
    pupil.y1 = whole.y1;
    // A pupil raised under the upper lid shows only its lower part: its red
    // blob is a quarter or more shorter than wide, cut flat and wide at
    // its top where it rounds below, and grown, it takes in the lower lid
    // the flash lit under it. Its disc ends where its red ends below, its
    // middle a radius above that row: set by the blob's middle or the grown
    // patch's, it would reach past the iris onto the lower lid.
    float raised = 0;
    {
        const ineye::Blob &own = s.blobs[static_cast<size_t>(best)];
        auto rowWidth = [&](int y) {
            int n = 0;
            for (int x = own.x0; x <= own.x1; ++x)
                n += label[at(x, y)] == best + 1;
            return n;
        };
        int widest = 0;
        for (int y = own.y0; y <= own.y1; ++y)
            widest = std::max(widest, rowWidth(y));
        // Its flat top is its blob's first row, but for red shown between
        // the lashes of the lid over it: a run under a third as wide as
        // the blob's widest row for three rows or more, above a row three
        // quarters as wide as that at least. A round top is past a third of
        // its width by its third row (unless some ninety cells across) and
        // widens row by row: such a run is none of the pupil's round, and
        // the pupil's rows, their height and top, begin below it.
        int top = own.y0;
        while (top < own.y1 && 3 * rowWidth(top) < widest)
            ++top;
        if (top - own.y0 < 3 || 4 * rowWidth(top) < 3 * widest)
            top = own.y0;
        // Nor does it reach past the opening's upper edge: the lid the
        // pupil lies under begins there, and its red margin is no pupil's.
        // A smaller pupil's few rows tell no flat top from a round one.
        auto lowestFor = [&](float radius) {
            return std::max(static_cast<float>(own.y1) + 0.5f - radius,
                            eye.centreY - eye.halfHeight + radius);
        };
        if (!offLid && pupil.radius >= 5.0f && 4 * (own.y1 - top + 1) <= 3 * (own.x1 - own.x0 + 1) &&
            rowWidth(top) > rowWidth(own.y1) && lowestFor(pupil.radius) < pupil.centreY) {
            // Its radius is that of the circle through its flat top's ends
            // and its lowest red, where that top is three quarters as wide
            // as its widest row at least (a narrower one follows a lid
            // curved over it, no chord of the pupil's), and no wider than
            // its blob gave. A row below the top wider than that circle
            // holds the pupil's soft rim or red of the lashes beside it:
            // a disc that wide, its middle raised by it less, reaches
            // past the iris onto the lower lid.
            const float half = 0.5f * static_cast<float>(rowWidth(top));
            const float height = static_cast<float>(own.y1 - top);
            const float fitted = (half * half + height * height) / (2.0f * height);
            if (4 * rowWidth(top) >= 3 * widest)
                pupil.radius = std::min(pupil.radius, fitted);
            const float lowest = std::min(pupil.centreY, lowestFor(pupil.radius));
            raised = pupil.centreY - lowest;
            pupil.centreY = lowest;
        }
    }
    // A crescent's pupil is the disc its rim implies: the blob grown and
    // filled across would set its middle low, among the red of its lower
    // rim, and leave out the glow under the lid.
    if (s.bestArc) {
        pupil.centreX = bx;
        pupil.centreY = by;
        pupil.radius = bestRadius;
        pupil.x0 = std::min(whole.x0, static_cast<int>(std::floor(bx - bestRadius)));
        pupil.y0 = std::min(whole.y0, static_cast<int>(std::floor(by - bestRadius)));
        pupil.x1 = std::max(whole.x1, static_cast<int>(std::ceil(bx + bestRadius)));
        pupil.y1 = std::max(whole.y1, static_cast<int>(std::ceil(by + bestRadius)));
    }
    // A small pupil found only with its catchlight's glow beside it: the
    // glow, too pale and orange for a pupil's red, lies over part of the
    // pupil, and what grew from the red is its other part. Where the glow
    // lies to one side, off the red's middle by over a third of their
    // disc's radius, the pupil is the disc of the two, and its glow is
    // pupil wherever it touches the red, so that the correction reaches the
    // red on the glow's side too. A glow all round the red (a catchlight's
    // halo about a red middle) leaves the pupil as the red gave it: a disc
    // grown to the halo's rim would reach a lid beside it.
    const size_t found = static_cast<size_t>(best);
    bool throughGlow = false;
    if (!s.bestArc && found < s.glowDisc.size() && s.glowDisc[found].radius > 0.0f) {
        const EyeSearch::GlowDisc &g = s.glowDisc[found];
        throughGlow = 3.0f * std::hypot(g.x - bx, g.y - by) > g.radius;
        if (throughGlow) {
            pupil.centreX = g.x;
            pupil.centreY = g.y;
            pupil.radius = g.radius;
            pupil.x0 = std::min(whole.x0, static_cast<int>(std::floor(g.x - g.radius)));
            pupil.y0 = std::min(whole.y0, static_cast<int>(std::floor(g.y - g.radius)));
            pupil.x1 = std::max(whole.x1, static_cast<int>(std::ceil(g.x + g.radius)));
            pupil.y1 = std::max(whole.y1, static_cast<int>(std::ceil(g.y + g.radius)));
        }
    }
    pupil.arc = s.bestArc || throughGlow;
    pupil.raisedBy = pupil.arc ? 0.0f : raised;
    pupil.score = 90;
    return true;
}

} // namespace lumetta::redeye
