#ifndef LUMETTA_PLUGINS_REDEYE_EYESEARCH_H
#define LUMETTA_PLUGINS_REDEYE_EYESEARCH_H

// The search findPupilInEye runs in one eye's opening, shared by the files
// that read the opening (eyesearch.cpp) and judge its candidates
// (pupiljudge.cpp): the opening's cells, the blobs of pupil red in them and
// the candidate judged the pupil so far.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/pixelview.h"
#include "plugins/redeye/eyepupil.h"

namespace lumetta::redeye::ineye
{

// A pupil stands this many levels redder than the eye's typical pixel, and
// never less than the floor below; its soft edge counts from half as far.
constexpr float kAboveEye = 20.0f;
constexpr float kLeastLead = 25.0f;
// Red this many times green and blue: a pink pupil at 1.3 times is a pupil.
constexpr float kPupilRatio = 1.3f;
constexpr float kEdgeRatio = 1.15f;
// The least red level, of 255, a pupil the flash lit shows on average.
constexpr float kLitRed = 70.0f;
// A pupil under this radius, in pixels, is more than half soft rim (a pixel
// and a half wide) and catchlight.
constexpr float kSmallPupil = 5.0f;
// Lid skin an outline takes in is about as red in plain red as the skin
// around the eye: never this many times as red.
constexpr float kLidRaw = 1.33f;

struct Cell {
    // lead: red over green and blue in a pupil's hue (0 in others); raw: the
    // same whatever the hue, as ruddy skin and lids have it.
    float lead = 0, raw = 0, ratio = 0, luma = 0, red = 0;
    // The highest ratio of red to green and blue the pixel's levels allow,
    // each rounded by up to half a level: a pupil of just 1.3 times shows
    // it in every pixel, not in those its rounding happened to favour.
    float heldRatio = 0;
    // sat: how far the pixel's colour is from a grey, as a share of its
    // brightest channel; grey: little enough colour for the eye's white.
    float sat = 0;
    // inside: within the searched ellipse (the opening and its slack);
    // opening: within the opening itself.
    bool inside = false, grey = false, opening = false;
};

struct Blob {
    int area = 0;
    double sx = 0, sy = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // Counts the cell (x, y) in: its area, its middle, its bounds.
    void take(int x, int y)
    {
        if (area == 0) {
            x0 = x1 = x;
            y0 = y1 = y;
        }
        ++area;
        sx += x;
        sy += y;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// The mean of the reddest half of `leads` (not empty; reordered).
double reddestHalfMean(std::vector<float> &leads);

// The search in one eye's opening: its cells, the blobs of pupil red in them
// and the candidate judged the pupil so far. The blobs are parted where a
// pupil may have joined a lid's line, its own soft rim or a lower lid, and
// each part is judged as a candidate of its own.
struct EyeSearch {
    const EyeOpening &eye;
    // Half the searched ellipse's width and height: the opening and its slack.
    float a = 0, b = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, bw = 0, bh = 0;
    std::vector<Cell> cells;
    // The skin around the opening: its lightness, its red in a pupil's hue,
    // its plain red and how coloured it is (sat, as a cell's).
    float skinLuma = 0, skinLead = 0, skinRaw = 0, skinSat = 0;
    // The least lead of a pupil's cell, and the eye's own red below which
    // the correction changes nothing.
    float pupilLead = 0, eyeFloor = 0;
    // An iris's radius by the opening alone, and with the landmarks' error.
    float irisOwn = 0, irisRadius = 0;
    std::vector<int> label, stack;
    std::vector<Blob> blobs;
    // Per blob: refused for no iris beside it, as larger than an iris or
    // running on past one, or as too little above the eye's red while it
    // reaches past the opening below (each is judged again by its parts).
    enum Refusal : std::uint8_t { kNotParted, kNoIrisBeside, kRunsOn, kDullOnLid };
    std::vector<std::uint8_t> refused;
    // Per blob: the disc of the blob and its catchlight's glow together,
    // when only that disc found an iris around it (radius 0 otherwise).
    struct GlowDisc {
        float x = 0, y = 0, radius = 0;
    };
    std::vector<GlowDisc> glowDisc;
    // The opening's leads in order, as they are and as the eye's own
    // (eyeOwnLead), for floorAround.
    std::vector<float> openingLeads, eyeLeads, discLeads, blobLeads, own;
    bool ordered = false;
    float aroundHigh = 0;
    // The pupil so far: its blob, middle, radius, correction floor and red
    // (as its cells within the opening show it),
    // and whether its disc is the one its rim's arc implies.
    int best = -1;
    float bestX = 0, bestY = 0, bestRadius = 0, bestFloor = 0, bestLead = 0;
    bool bestArc = false;
    // A pupil filling its iris has the white and lids beside it, no iris:
    // it passes by its red stopping at its edge when that red is over
    // twice the skin's plain red. In a ruddy face, or under warm light, a
    // flash's red can stand under that and still well above any lid skin
    // (kLidRaw times the skin's plain red): such a candidate marks
    // fillsAboveLids, and where no candidate passed the eye is searched
    // again with lidBound set, that red enough.
    bool lidBound = false, fillsAboveLids = false;

    explicit EyeSearch(const EyeOpening &e) : eye(e) {}

    size_t at(int x, int y) const { return static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + (x - x0); }

    bool isPupil(const Cell &c) const
    {
        return c.inside && c.lead >= pupilLead && c.heldRatio >= kPupilRatio;
    }

    // Blobs of pupil red (4-neighbourhood): each cell reached from `seed`
    // through cells that canJoin(index) admits gets the label id.
    template <typename CanJoin> Blob flood(size_t seed, int id, const CanJoin &canJoin)
    {
        Blob blob;
        label[seed] = id;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int cx = x0 + i % bw, cy = y0 + i / bw;
            blob.take(cx, cy);
            const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
            for (const auto &n : next) {
                if (n[0] < x0 || n[1] < y0 || n[0] > x1 || n[1] > y1)
                    continue;
                const size_t j = at(n[0], n[1]);
                if (label[j] != id && canJoin(j)) {
                    label[j] = id;
                    stack.push_back(static_cast<int>(j));
                }
            }
        }
        return blob;
    }

    // Reads the opening and the skin around it into cells; false when too
    // little of either shows.
    bool read(const px::PixelView &v);
    // Labels the blobs of pupil red, each a candidate.
    void labelBlobs();
    void partThinBlobs();
    void partBy(const Blob &bl, int id, float least);
    // As partBy, the parts of the cells `keeps` admits.
    template <typename Keeps> void partWhere(const Blob &bl, int id, const Keeps &keeps)
    {
        for (int y = bl.y0; y <= bl.y1; ++y)
            for (int x = bl.x0; x <= bl.x1; ++x)
                if (label[at(x, y)] == id)
                    label[at(x, y)] = -id;
        for (int y = bl.y0; y <= bl.y1; ++y)
            for (int x = bl.x0; x <= bl.x1; ++x) {
                const size_t i = at(x, y);
                if (label[i] == -id && keeps(i))
                    blobs.push_back(flood(i, static_cast<int>(blobs.size()) + 1,
                                          [&](size_t j) { return label[j] == -id && keeps(j); }));
            }
    }
    void splitSoftRims(size_t unsplit);
    float floorAround(float cx, float cy, float radius, bool eyeOnly);
    // A cell's lead as the eye's own red: none for lid skin an outline drawn
    // wider than the eye took in, whose blue at or above its green (a mauve
    // lower lid, a dark purple outer corner) puts its red in a pupil's hue.
    // Such skin is coloured, no white, and about as red in plain red as the
    // skin around the eye; a pupil's red stands well above that.
    float eyeOwnLead(const Cell &c) const
    {
        const bool lidSkin =
            c.lead > 0.0f && !c.grey && c.raw >= 0.75f * skinRaw && c.raw <= kLidRaw * skinRaw;
        return lidSkin ? 0.0f : c.lead;
    }
    float lidLeadNear(size_t k, float cx, float cy, float from, float reach) const;
    bool withGlow(size_t k, float cx, float cy, float radius, float blobLuma, float blobRed, float &gx,
                  float &gy, float &gr) const;
    float leadInOpening(size_t k, float radius, double blobLead) const;
    bool reachesBelowOpening(const Blob &bl, int id) const;
    bool judge(size_t k, float &radius, double &blobLead, float &blobFloor, float &cx, float &cy, bool &arc);
    // The radius blob k's reddest core and that core's soft edge reach.
    float withSoftEdge(size_t k);
    // A pixel's lightness, as light as white off the searched box.
    float lumaAt(int x, int y) const
    {
        return x < x0 || y < y0 || x > x1 || y > y1 ? 255.0f : cells[at(x, y)].luma;
    }
    void pick(size_t first);
    bool partFromLid(int joined);
    bool partByLight(int joined, const Blob &whole, float top);
    bool reddestUnlit(const Blob &whole, int id, float top) const;
    Blob reddestOf(const Blob &whole, int id, float top, float &light) const;
    // The value of `field` that `num` of each `den` of blob `id`'s cells
    // within `whole` fall under (a share of its cells, e.g. its lighter quarter);
    // 0 when no cell is labelled `id` (all handed to its parts).
    float shareOf(const Blob &whole, int id, float Cell::*field, size_t num, size_t den);
    // Blob `id`'s (within `whole`) lighter quarter's light, and the light
    // halfway from the skin's around the eye to it: a part lit above that
    // is lit by the flash, not as the skin is. Each caller asks on its own
    // how far the quarter must stand above the skin.
    struct LitReading {
        float lighter, halfway;
    };
    LitReading readLit(const Blob &whole, int id);
    // Whether blob `id` (within `whole`, its light read as `lit`) is a pale
    // pupil joined to a redder lower lid: the blob's lighter quarter stands
    // well above the skin around the eye (lit by the flash), while its
    // reddest tenth lies below its middle, by over a fifth of its radius,
    // and is lit under halfway from the skin's light to that quarter's.
    bool paleAboveRedderLid(const Blob &whole, int id, const LitReading &lit);
    bool partByHills(int joined, const Blob &whole, float top);
    bool pickPart(int joined, size_t unsplit);
};

} // namespace lumetta::redeye::ineye

#endif
