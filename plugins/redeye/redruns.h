#ifndef LUMETTA_PLUGINS_REDEYE_REDRUNS_H
#define LUMETTA_PLUGINS_REDEYE_REDRUNS_H

// The runs of a pupil's red the search of a whole photo reads the photo
// as, once, row by row, and the blobs they link into: the runs of the red a
// pupil shows, and those of the red that joins it, a faint pupil's whole
// disc.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/largeblock.h"
#include "base/pixelview.h"
#include "base/rowbands.h"
#include "plugins/redeye/eyepupil.h"

namespace lumetta::redeye::redruns
{

// A pixel of a pupil's red as the search of a whole photo takes it: of a
// pupil's hue, 25 levels and 1.3 times above green and blue (a pink-red
// pupil is that, skin and a brown iris are of another hue), as the search in
// an eye takes it.
constexpr float kLeastLead = 25.0f;
constexpr float kPupilRatio = 1.3f;

inline bool isPupilRed(float r, float g, float b)
{
    return r >= kPupilRatio * std::max(g, b) && pupilHueLead(r, g, b) >= kLeastLead;
}

// A faint pupil's red, 1.3 times its green and blue, falls under that here
// and there where the rounding of its levels or a blend with its catchlight
// or iris dims it: pixels a little less red join a blob that holds that red,
// so the blob is the whole pupil rather than its scattered reddest parts.
constexpr float kJoinRatio = 1.2f;

inline bool joinsPupilRed(float r, float g, float b)
{
    return r >= kJoinRatio * std::max(g, b) && pupilHueLead(r, g, b) >= kLeastLead;
}

// A run of pupil red along row y: columns x0 .. x1 - 1.
struct Run {
    int y, x0, x1;
    bool seed; // holds a pixel of a pupil's red, not only of the red that joins one
};
// A photo's runs and what is kept per run reach megabytes on a warm photo:
// their blocks are huge pages from half a megabyte on, not fresh pages one by one.
using Runs = std::vector<Run, px::LargeBlockAllocator<Run>>;
using PerRun = std::vector<int, px::LargeBlockAllocator<int>>;

inline int rootOf(PerRun &parent, int i)
{
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

// The runs of pupil red along row y, and those of the red that joins it
// (`joined`). Most pixels of a photo have red less than 25 levels above
// green and blue, which the row's own samples tell before anything is
// converted.
template <typename Sample> void rowRuns(const px::PixelView &v, int y, Runs &out, Runs &joined)
{
    const Sample *p = reinterpret_cast<const Sample *>(v.row(y));
    const int ri = v.redIndex(), bi = v.blueIndex(), step = v.channels;
    const unsigned least = sizeof(Sample) == 1 ? 25u : 25u * 257u;
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    int start = -1, joinStart = -1;
    bool seed = false;
    for (int x = 0; x <= v.width; ++x, p += step) {
        bool red = false, joins = false;
        if (x < v.width) {
            const unsigned r = p[ri], most = std::max<unsigned>(p[1], p[bi]);
            if (r >= most + least) {
                const float rf = r / scale, gf = p[1] / scale, bf = p[bi] / scale;
                red = isPupilRed(rf, gf, bf);
                joins = red || joinsPupilRed(rf, gf, bf);
            }
        }
        if (red && start < 0) {
            start = x;
        } else if (!red && start >= 0) {
            out.push_back({y, start, x, true});
            start = -1;
        }
        seed = seed || red;
        if (joins && joinStart < 0) {
            joinStart = x;
        } else if (!joins && joinStart >= 0) {
            joined.push_back({y, joinStart, x, seed});
            joinStart = -1;
        }
        if (!joins)
            seed = false;
    }
}

// Joins the runs of neighbouring rows that overlap into blobs, whose root
// run `parent` leads to. The runs follow one another down the view.
inline void linkRuns(const Runs &runs, int height, PerRun &parent)
{
    // runs[first[y]] is row y's first run.
    std::vector<size_t> first(static_cast<size_t>(height) + 1, runs.size());
    for (size_t i = runs.size(); i-- > 0;)
        first[static_cast<size_t>(runs[i].y)] = i;
    for (size_t y = static_cast<size_t>(height); y-- > 0;)
        first[y] = std::min(first[y], first[y + 1]);
    parent.resize(runs.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    for (size_t y = 1; y < static_cast<size_t>(height); ++y) {
        size_t a = first[y - 1], b = first[y];
        while (a < first[y] && b < first[y + 1]) {
            if (runs[a].x0 < runs[b].x1 && runs[b].x0 < runs[a].x1)
                parent[static_cast<size_t>(rootOf(parent, static_cast<int>(a)))] =
                    rootOf(parent, static_cast<int>(b));
            if (runs[a].x1 < runs[b].x1)
                ++a;
            else
                ++b;
        }
    }
}

// The runs of pupil red of the view and of the red that joins it, row by
// row (the rows split over threads, each band of rows keeping its runs in
// lists of its own), each kind linked into its blobs. Only the runs are
// kept, so a large photo costs no mask or label per pixel.
struct RedRuns {
    Runs runs;
    PerRun parent;
};

inline void pupilRedRuns(const px::PixelView &v, RedRuns &strict, RedRuns &joined)
{
    const int maxBands = px::defaultThreadCount();
    std::vector<std::pair<Runs, Runs>> bands(static_cast<size_t>(maxBands));
    px::runRowBands(v.height, maxBands, 64, [&](int band, int begin, int end) {
        auto &[out, joins] = bands[static_cast<size_t>(band)];
        for (int y = begin; y < end; ++y) {
            if (v.sixteenBit)
                rowRuns<std::uint16_t>(v, y, out, joins);
            else
                rowRuns<std::uint8_t>(v, y, out, joins);
        }
    });
    for (RedRuns *kind : {&strict, &joined}) {
        size_t total = 0;
        for (const auto &band : bands)
            total += (kind == &strict ? band.first : band.second).size();
        kind->runs.reserve(total);
        for (const auto &band : bands) {
            const Runs &r = kind == &strict ? band.first : band.second;
            kind->runs.insert(kind->runs.end(), r.begin(), r.end());
        }
        linkRuns(kind->runs, v.height, kind->parent);
    }
}

// The bounds of a blob's runs and their area.
struct RunBounds {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1, area = 0;
    bool seeded = false;

    void take(const Run &r)
    {
        seeded = seeded || r.seed;
        if (area == 0) {
            x0 = r.x0;
            x1 = r.x1 - 1;
            y0 = y1 = r.y;
        }
        x0 = std::min(x0, r.x0);
        x1 = std::max(x1, r.x1 - 1);
        y0 = std::min(y0, r.y);
        y1 = std::max(y1, r.y);
        area += r.x1 - r.x0;
    }
    // Whether the bounds may hold a round blob of a radius from minRadius to
    // maxRadius: a few pixels at least, its height no more than twice its
    // width, its width no more than three times its height (the lids of a
    // narrowed eye cut a pupil from above and below, never from its sides,
    // leaving a slice as wide as the pupil: `slice`).
    bool mayBeRound(float minRadius, float maxRadius) const
    {
        const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        const float half = 0.5f * static_cast<float>(std::max(bw, bh));
        return seeded &&
               !(area < 5 || bw > 3 * bh || bh > 2 * bw || half > maxRadius || 1.2f * half < minRadius);
    }
    // Whether the bounds are over twice as wide as tall: round only as a
    // pupil's slice between the lids, its iris showing at both its ends.
    bool slice() const { return x1 - x0 + 1 > 2 * (y1 - y0 + 1); }
};

} // namespace lumetta::redeye::redruns

#endif
