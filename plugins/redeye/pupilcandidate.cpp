#include "plugins/redeye/pupilcandidate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/redeye/arcdisc.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/filledpupil.h"
#include "plugins/redeye/pixelrgb.h"

namespace lumetta::redeye::finder
{

using namespace redruns;

namespace
{

// A pupil's red stands this far above that of the iris ringing it, and is lit.
constexpr float kAboveRing = 20.0f;
constexpr float kLitRed = 70.0f;

bool pupilRedAt(const px::PixelView &v, int x, int y)
{
    float r, g, b;
    readRgb(v, x, y, r, g, b);
    return isPupilRed(r, g, b);
}

// Judges the blob made of `members` (runs) as a pupil: round, lit, of a
// radius from minRadius to maxRadius, and ringed by what is not pupil red and far less red (an
// iris; a red that fades into more red is a petal, a lip or skin).
bool asCandidate(const px::PixelView &v, const Runs &runs, const std::vector<int> &members, float minRadius,
                 float maxRadius, Candidate &c)
{
    RunBounds bounds;
    for (int i : members)
        bounds.take(runs[static_cast<size_t>(i)]);
    if (!bounds.mayBeRound(minRadius, maxRadius))
        return false;
    const int x0 = bounds.x0, x1 = bounds.x1, y0 = bounds.y0, y1 = bounds.y1, area = bounds.area;
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    // Each row filled from its first red to its last.
    std::vector<std::pair<int, int>> span(static_cast<size_t>(bh), {x1 + 1, x0 - 1});
    for (int i : members) {
        const Run &r = runs[static_cast<size_t>(i)];
        auto &s = span[static_cast<size_t>(r.y - y0)];
        s = {std::min(s.first, r.x0), std::max(s.second, r.x1 - 1)};
    }
    const FilledPupil disc = fillRows(x0, y0, x1, y1, [&](int x, int y) {
        const auto &s = span[static_cast<size_t>(y - y0)];
        return x >= s.first && x <= s.second;
    });
    // A blob filling under half its bounds may be the crescent of a pupil
    // under the lid (arcdisc.h): its middle and size are then those of
    // the disc its rim implies.
    ArcDisc arc;
    bool crescent = false;
    if (disc.area < 0.5 * bw * bh) {
        std::vector<std::uint8_t> member(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
        for (int i : members) {
            const Run &r = runs[static_cast<size_t>(i)];
            for (int x = r.x0; x < r.x1; ++x)
                member[static_cast<size_t>(r.y - y0) * static_cast<size_t>(bw) +
                       static_cast<size_t>(x - x0)] = 1;
        }
        crescent = discOfArc(
            x0, y0, x1, y1,
            [&](int x, int y) {
                return member[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) +
                              static_cast<size_t>(x - x0)] != 0;
            },
            [&](int x, int y) {
                if (x < 0 || y < 0 || x >= v.width || y >= v.height)
                    return 255.0f;
                float r, g, b;
                readRgb(v, x, y, r, g, b);
                return lumaOf(r, g, b);
            },
            arc);
    }
    if ((!crescent && disc.area < 0.5 * bw * bh) || area < 0.5 * disc.area ||
        (crescent ? arc.radius : disc.radius) > maxRadius)
        return false;
    double lead = 0, ratio = 0, red = 0, luma = 0;
    for (int i : members) {
        const Run &run = runs[static_cast<size_t>(i)];
        for (int x = run.x0; x < run.x1; ++x) {
            float r, g, b;
            readRgb(v, x, run.y, r, g, b);
            lead += pupilHueLead(r, g, b);
            ratio += r / std::max({g, b, 1.0f});
            red += r;
            luma += lumaOf(r, g, b);
        }
    }
    c.cx = crescent ? arc.centreX : disc.centreX;
    c.cy = crescent ? arc.centreY : disc.centreY;
    c.radius = crescent ? arc.radius : disc.radius;
    c.width = bw;
    c.height = bh;
    c.lead = static_cast<float>(lead / area);
    c.ratio = static_cast<float>(ratio / area);
    c.luma = static_cast<float>(luma / area);
    if (red / area < kLitRed)
        return false;
    // The ring from half a pixel past its rim to a third of its radius
    // further: the iris, even where it is narrow, and at most a little of
    // the white beyond.
    const float inner = c.radius + 0.5f, outer = 1.35f * c.radius + 1.5f;
    int ring = 0, inside = 0, ringRed = 0;
    double ringLead = 0;
    std::vector<float> lumas;
    for (int y = static_cast<int>(std::floor(c.cy - outer)); y <= static_cast<int>(std::ceil(c.cy + outer));
         ++y)
        for (int x = static_cast<int>(std::floor(c.cx - outer));
             x <= static_cast<int>(std::ceil(c.cx + outer)); ++x) {
            const float d = std::hypot(static_cast<float>(x) - c.cx, static_cast<float>(y) - c.cy);
            if (d < inner || d > outer)
                continue;
            ++ring;
            if (x < 0 || y < 0 || x >= v.width || y >= v.height)
                continue;
            ++inside;
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            ringRed += pupilRedAt(v, x, y);
            ringLead += pupilHueLead(r, g, b);
            lumas.push_back(lumaOf(r, g, b));
        }
    // A blob cut by the photo's edge shows too little of its ring to tell.
    if (inside < 8 || inside * 10 < ring * 9 || ringRed * 4 > inside ||
        ringLead / inside > c.lead - kAboveRing)
        return false;
    // The iris's lightness: its darker half, where the white may show.
    const auto quarter = lumas.begin() + static_cast<std::ptrdiff_t>(lumas.size() / 4);
    std::nth_element(lumas.begin(), quarter, lumas.end());
    c.ringLuma = *quarter;
    c.bounded = ringRed == 0 && std::abs(bw - bh) <= 1;
    return true;
}

} // namespace

Candidate withinPupil(const px::PixelView &v, const Candidate &c, const Pupil &p)
{
    Candidate n = c;
    n.cx = p.centreX;
    n.cy = p.centreY;
    n.radius = p.radius;
    double lead = 0, ratio = 0;
    int area = 0;
    for (int y = static_cast<int>(std::floor(p.centreY - p.radius));
         y <= static_cast<int>(std::ceil(p.centreY + p.radius)); ++y)
        for (int x = static_cast<int>(std::floor(p.centreX - p.radius));
             x <= static_cast<int>(std::ceil(p.centreX + p.radius)); ++x) {
            if (x < 0 || y < 0 || x >= v.width || y >= v.height ||
                std::hypot(static_cast<float>(x) - p.centreX, static_cast<float>(y) - p.centreY) > p.radius)
                continue;
            float r, g, b;
            readRgb(v, x, y, r, g, b);
            if (!isPupilRed(r, g, b))
                continue;
            lead += pupilHueLead(r, g, b);
            ratio += r / std::max({g, b, 1.0f});
            ++area;
        }
    if (area > 0) {
        n.lead = static_cast<float>(lead / area);
        n.ratio = static_cast<float>(ratio / area);
    }
    return n;
}

void setDisc(Pupil &p, float cx, float cy, float radius)
{
    p.centreX = cx;
    p.centreY = cy;
    p.radius = radius;
    p.x0 = static_cast<int>(std::floor(cx - radius));
    p.y0 = static_cast<int>(std::floor(cy - radius));
    p.x1 = static_cast<int>(std::ceil(cx + radius));
    p.y1 = static_cast<int>(std::ceil(cy + radius));
    p.score = 90;
}

void addCandidates(const px::PixelView &v, RedRuns &red, float minRadius, float maxRadius,
                   const FinderOptions &o, std::vector<Candidate> &found)
{
    const Runs &runs = red.runs;
    PerRun &parent = red.parent;
    // The blobs, numbered in the order of their first runs; only those whose
    // bounds may hold a pupil get their runs listed (a warm photo has tens of
    // thousands of specks).
    PerRun blobOf(runs.size(), -1), runBlob(runs.size());
    std::vector<RunBounds> bounds;
    for (size_t i = 0; i < runs.size(); ++i) {
        int &blob = blobOf[static_cast<size_t>(rootOf(parent, static_cast<int>(i)))];
        if (blob < 0) {
            blob = static_cast<int>(bounds.size());
            bounds.emplace_back();
        }
        runBlob[i] = blob;
        bounds[static_cast<size_t>(blob)].take(runs[i]);
    }
    std::vector<int> listed(bounds.size(), -1);
    std::vector<std::vector<int>> blobs;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int blob = runBlob[i];
        if (!bounds[static_cast<size_t>(blob)].mayBeRound(minRadius, maxRadius))
            continue;
        int &at = listed[static_cast<size_t>(blob)];
        if (at < 0) {
            at = static_cast<int>(blobs.size());
            blobs.emplace_back();
        }
        blobs[static_cast<size_t>(at)].push_back(static_cast<int>(i));
    }
    for (const std::vector<int> &members : blobs) {
        Candidate c;
        if (!asCandidate(v, runs, members, minRadius, maxRadius, c) ||
            std::any_of(found.begin(), found.end(), [&](const Candidate &f) {
                return std::fabs(f.cx - c.cx) < 0.5f && std::fabs(f.cy - c.cy) < 0.5f &&
                       std::fabs(f.radius - c.radius) < 0.5f;
            }))
            continue;
        // A pink pupil, a weaker flash's, has red under 1.8 times its green and blue.
        if (c.ratio < 1.8f ? o.pink : o.red)
            found.push_back(c);
    }
}

} // namespace lumetta::redeye::finder
