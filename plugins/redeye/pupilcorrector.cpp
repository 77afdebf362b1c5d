#include "plugins/redeye/pupilcorrector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/exportguard.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/joinedrim.h"
#include "plugins/redeye/pupilblend.h"
#include "plugins/redeye/pupilfinder.h"
#include "plugins/redeye/pupilmask.h"
#include "plugins/redeye/redreach.h"

namespace lumetta::redeye
{

namespace
{

template <typename Sample>
void correctT(const px::PixelView &v, float cx, float cy, float radius, const EyeOpening *opening)
{
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const float outer = 1.5f * radius + 1.0f;
    int x0, y0, x1, y1;
    if (!discBox(v, cx, cy, outer, x0, y0, x1, y1))
        return;
    const KeptBeyondOpening<Sample> beyondOpening(v, opening, x0, y0, x1, y1);
    const int ri = v.redIndex(), bi = v.blueIndex();
    auto at = [&](int x, int y) {
        return reinterpret_cast<Sample *>(v.row(y)) +
               static_cast<size_t>(x) * static_cast<size_t>(v.channels);
    };
    // Where the disc holds the pupil's own red. Its soft edge, blended with
    // the iris, is a duller or more orange red that also counts, but only
    // within a few pixels of that red: an iris of a warm brown elsewhere in
    // the disc, or in a disc with no pupil red at all, keeps its colour.
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    auto cell = [&](int x, int y) {
        return static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
    };
    std::vector<std::uint8_t> red(static_cast<size_t>(bw) * static_cast<size_t>(bh));
    bool anyRed = false;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Sample *p = at(x, y);
            red[cell(x, y)] = pupilRedness(p[ri] / scale, p[1] / scale, p[bi] / scale) >= 0.5f;
            anyRed = anyRed || red[cell(x, y)];
        }
    // The soft edge reaches further on a larger pupil (a full-size photo's).
    const float reach = std::min(std::max(0.3f * radius, 2.0f), static_cast<float>(std::max(bw, bh)));
    if (anyRed) {
        dilate(red, bw, bh, static_cast<int>(std::lround(reach)));
        spreadThroughRim(red, bw, bh, [&](int x, int y) {
            const Sample *p = at(x0 + x, y0 + y);
            return pupilEdgeRedness(p[ri] / scale, p[1] / scale, p[bi] / scale) > 0.25f;
        });
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d >= outer)
                continue;
            const float edge = d <= radius + 0.5f ? 1.0f : (outer - d) / (outer - radius - 0.5f);
            Sample *p = at(x, y);
            const float r = p[ri] / scale, g = p[1] / scale, b = p[bi] / scale;
            // Only what is pupil red changes: the skin, the whites and an iris
            // of any other colour inside the disc keep theirs.
            const float w =
                edge * std::max(pupilRedness(r, g, b), red[cell(x, y)] ? pupilEdgeRedness(r, g, b) : 0.0f);
            if (w <= 0.0f)
                continue;
            towardGrey(p, ri, bi, scale, w);
        }
    }
    beyondOpening.restore();
}

// The mean of the reddest half (by hue lead) of `reds`: a pupil's own red,
// without the duller red of an iris or lid its disc takes in too.
std::array<float, 3> reddestHalf(std::vector<std::array<float, 3>> &reds, float litOrange)
{
    std::array<float, 3> mean = {0.0f, 0.0f, 0.0f};
    if (reds.empty())
        return mean;
    const auto lead = [&](const std::array<float, 3> &c) {
        return pupilHueLead(c[0], c[1], c[2], litOrange);
    };
    const auto half = reds.begin() + static_cast<std::ptrdiff_t>((reds.size() - 1) / 2);
    std::nth_element(reds.begin(), half, reds.end(),
                     [&](const auto &a, const auto &b) { return lead(a) > lead(b); });
    const size_t n = static_cast<size_t>(half - reds.begin()) + 1;
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            mean[static_cast<size_t>(k)] += reds[i][static_cast<size_t>(k)] / static_cast<float>(n);
    return mean;
}

// Walks each 4-connected patch of the pixels `mask` sets in a box bw wide
// and bh high: `inPatch(i)` for each of its pixels, `pastPatch(j)` for each
// step from one to a pixel the mask leaves out (-1 past the box's edge),
// then `done(patch)` with the patch's pixels.
template <typename InPatch, typename PastPatch, typename Done>
void walkPatches(const std::vector<std::uint8_t> &mask, int bw, int bh, InPatch inPatch, PastPatch pastPatch,
                 Done done)
{
    std::vector<std::uint8_t> seen(mask.size(), 0);
    std::vector<int> patch, stack;
    for (size_t s = 0; s < mask.size(); ++s) {
        if (!mask[s] || seen[s])
            continue;
        patch.clear();
        stack.assign(1, static_cast<int>(s));
        seen[s] = 1;
        while (!stack.empty()) {
            const int i = stack.back(), x = i % bw, y = i / bw;
            stack.pop_back();
            patch.push_back(i);
            inPatch(i);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= bw || n[1] >= bh) {
                    pastPatch(-1);
                    continue;
                }
                const size_t j = static_cast<size_t>(n[1]) * static_cast<size_t>(bw) + n[0];
                if (!mask[j]) {
                    pastPatch(static_cast<int>(j));
                } else if (!seen[j]) {
                    seen[j] = 1;
                    stack.push_back(static_cast<int>(j));
                }
            }
        }
        done(patch);
    }
}

// The pixels a catchlight covers at least within a small pupil's disc: a
// 2 x 2 block.
constexpr float kLeastGlintBlob = 4.0f;

template <typename Sample>
void correctInEyeT(const px::PixelView &v, float cx, float cy, float radius, float floor, bool arcDisc,
                   const EyeOpening *opening)
{
    const float scale = sizeof(Sample) == 1 ? 1.0f : 257.0f;
    const float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
    // The pupil's soft edge, its red blended with the iris, reaches a pixel
    // or two beyond its radius: fully corrected for a pixel, then less.
    const float outer = radius + std::max(2.0f, 0.4f * radius);
    // The soft rim's rules below (the red just inside it, the iris just past
    // it, its fade outward) are read at the found radius, where the search
    // judged the pupil red; what is corrected, and where a catchlight and
    // the glow round it may lie, reaches as far as that red does (corrected
    // fully to a pixel past it, then less).
    const float reach = redReach<Sample>(v, cx, cy, radius);
    const float full = reach + 1.0f, fadeEnd = std::max(outer, full + 1.0f);
    int x0, y0, x1, y1;
    // The rim a disc found off its pupil's middle or short of its edge left
    // out follows the pupil's own red, not the disc: it may run a soft
    // edge's width past the disc's soft edge on the side the disc missed,
    // and whether it fades there is read a soft edge further out still.
    const float joinedEnd = fadeEnd + (outer - radius);
    if (!discBox(v, cx, cy, joinedEnd + (outer - radius) + 1.5f, x0, y0, x1, y1))
        return;
    const KeptBeyondOpening<Sample> beyondOpening(v, opening, x0, y0, x1, y1);
    const int ri = v.redIndex(), bi = v.blueIndex();
    auto at = [&](int x, int y) {
        return reinterpret_cast<Sample *>(v.row(y)) +
               static_cast<size_t>(x) * static_cast<size_t>(v.channels);
    };
    // An orange pupil's red fades toward its rim, blended with the iris,
    // below the least red an orange is judged a pupil's by alone: beside a
    // pupil whose own red is orange, half of that red still is the pupil's.
    float litOrange = kLitOrange;
    {
        float sum[3] = {};
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Sample *p = at(x, y);
                const float c[3] = {p[ri] / scale, p[1] / scale, p[bi] / scale};
                if (std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) > radius ||
                    pupilHueLead(c[0], c[1], c[2]) <= floor)
                    continue;
                for (int k = 0; k < 3; ++k)
                    sum[k] += c[k];
                ++n;
            }
        n = std::max(n, 1);
        // Only an orange pupil: a pure or pink red's rim keeps its hue as
        // it dims, and a brown iris beside it is no blend of it.
        const float r = sum[0] / n, g = sum[1] / n, b = sum[2] / n;
        if (orangeHue(r, g, b) && !(10.0f * (g - b) < r - g))
            litOrange = std::min(kLitOrange, 0.5f * r);
    }
    auto isRed = [&](float r, float g, float b) {
        // A red near black shows no red: a lash's or a lid margin's darkest
        // pixels stay as they are.
        return r >= kLeastShownRed && pupilHueLead(r, g, b, litOrange) > floor && r >= 1.15f * std::max(g, b);
    };
    // The pupil's own red (the mean of its red core) and what surrounds it
    // (the ring just past its soft edge that is not pupil red): a pixel of
    // the soft rim is a blend of the two, whose red a hue test alone misses
    // once the iris's green and blue outweigh it.
    float pupil[3] = {}, dark[3] = {}, light[3] = {};
    int core = 0;
    // The pupil's red just inside its rim: the flash lights a pupil less
    // toward its edge, and the soft rim blends that dimmer red, not the
    // core's, with the iris.
    float rimRed[3] = {};
    int rimCount = 0;
    std::vector<std::array<float, 3>> ring, coreReds;
    // The catchlight: near-white pixels within the disc, and the pixels
    // beside them, where the rim blends with white too.
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<std::uint8_t> nearGlint(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
    // The pupil's red and the pixels next to it: a soft rim lies there,
    // a lid's brown further off only looks like a blend of pupil and iris.
    std::vector<std::uint8_t> nearRed(nearGlint.size(), 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            const Sample *p = at(x, y);
            const float c[3] = {p[ri] / scale, p[1] / scale, p[bi] / scale};
            const bool red = isRed(c[0], c[1], c[2]);
            if (d <= reach && std::min({c[0], c[1], c[2]}) >= 200.0f)
                nearGlint[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) +
                          static_cast<size_t>(x - x0)] = 1;
            if (d < outer && red)
                nearRed[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0)] =
                    1;
            if (d <= radius && red) {
                for (int k = 0; k < 3; ++k)
                    pupil[k] += c[k];
                ++core;
                coreReds.push_back({c[0], c[1], c[2]});
                if (d > radius - 1.5f) {
                    for (int k = 0; k < 3; ++k)
                        rimRed[k] += c[k];
                    ++rimCount;
                }
            } else if (d > outer && d <= outer + 1.5f && !red) {
                ring.push_back({c[0], c[1], c[2]});
            }
        }
    // The white blurs into the pixels touching it, and through those, when
    // they are at least as light, one step further.
    std::vector<std::uint8_t> touchesGlint = nearGlint;
    dilate(touchesGlint, bw, bh, 1);
    dilate(nearGlint, bw, bh, 2);
    // What the soft rim blends the pupil with lies just past it: the pixels
    // up to three steps from its red, or, where a large pupil of an
    // enlarged photo spreads its rim over two fifths of its radius, the
    // three steps at that rim's outer end (nearer in, the rim's own blends
    // would pass for the iris). A dilated pupil leaves only a thin iris, and
    // a ring at a fixed distance would find the white or the lids beyond it
    // instead. The rim's pixels are those within that reach less two steps.
    const std::vector<std::uint8_t> redAt = nearRed;
    const int soft = std::max(3, static_cast<int>(std::lround(0.4f * radius)));
    std::vector<std::uint8_t> band = nearRed, within = nearRed;
    dilate(band, bw, bh, soft);
    if (soft > 3) {
        dilate(within, bw, bh, soft - 3);
        for (size_t i = 0; i < band.size(); ++i)
            band[i] = band[i] && !within[i];
    }
    dilate(nearRed, bw, bh, std::max(1, soft - 2));
    std::vector<std::array<float, 3>> beside;
    std::vector<std::array<float, 3>> was(nearRed.size());
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t i =
                static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
            const Sample *p = at(x, y);
            was[i] = {p[ri] / scale, p[1] / scale, p[bi] / scale};
            if (band[i] && !isRed(was[i][0], was[i][1], was[i][2]))
                beside.push_back(was[i]);
        }
    if (beside.size() >= 4)
        ring.swap(beside);
    // The iris's own red lead over its green and blue at its reddest: the
    // upper quarter of the ring's darker half's (lashes, with less, lie in
    // it too where the iris is thin). The ring's lighter half is the white
    // and the lids: a ruddy lower lid the ring reaches under a small pupil
    // leads well past the iris, and read as the iris it would pass the lid
    // for a rim fading into it, and the pupil's own rim for no more red
    // than the iris holds.
    auto darkHalfLead = [](const std::vector<std::array<float, 3>> &read) {
        std::vector<float> lumas, leads;
        for (const auto &c : read)
            lumas.push_back(lumaOf(c));
        const auto middle = lumas.begin() + static_cast<std::ptrdiff_t>(lumas.size() / 2);
        std::nth_element(lumas.begin(), middle, lumas.end());
        const float darkHalf = *middle;
        for (const auto &c : read)
            if (lumaOf(c) <= darkHalf)
                leads.push_back(c[0] - std::max(c[1], c[2]));
        const size_t at = leads.size() * 3 / 4;
        std::nth_element(leads.begin(), leads.begin() + static_cast<std::ptrdiff_t>(at), leads.end());
        return leads[at];
    };
    float ringLead = 0;
    if (!ring.empty())
        ringLead = darkHalfLead(ring);
    // The iris is far less red than the pupil (the search judged it so). A
    // ring that leads, above the eye's own red, half as far as the pupil's
    // core is mostly the soft rim: over an olive iris the rim's blends take
    // on its green over blue and fail the pupil's hue, so the ring just past
    // that red is the rim itself. Its pixels as light and as red as half
    // the core are that rim; the iris is read from the rest, where they are
    // the ring's greater part (a small disc on a pupil that fills its iris
    // rings red lid skin and pupil alike, which says nothing of the iris).
    // Only the last-resort rule below reads it: the rim's share is its lead
    // above the iris's own.
    float irisOwnLead = ringLead;
    if (core > 0) {
        const float n = static_cast<float>(core);
        const float coreLead = (pupil[0] - std::max(pupil[1], pupil[2])) / n;
        const float coreLuma = lumaOf({pupil[0] / n, pupil[1] / n, pupil[2] / n});
        std::vector<std::array<float, 3>> iris;
        for (const auto &c : ring)
            if (c[0] - std::max(c[1], c[2]) < 0.5f * coreLead || lumaOf(c) < 0.5f * coreLuma)
                iris.push_back(c);
        if (ringLead - floor >= 0.5f * (coreLead - floor) && iris.size() >= 4 &&
            2 * iris.size() >= ring.size())
            irisOwnLead = darkHalfLead(iris);
    }
    const bool blends = core > 0 && surroundColours(ring, dark, light);
    float grey = 0;
    if (core > 0)
        for (float &c : pupil)
            c /= static_cast<float>(core);
    for (int k = 0; k < 3; ++k)
        rimRed[k] = rimCount > 0 ? rimRed[k] / static_cast<float>(rimCount) : pupil[k];
    // A pupil's catchlight, blurred across a pixel or two, may never reach
    // white: it shows as the pupil's red lifted toward white in every
    // channel, too pale for the pupil's hue, and ringed by the pupil's red
    // or, at the pupil's edge, a small blob brighter than all around it.
    // Skin or a lid at a deep red pupil's rim is lighter than the pupil in
    // every channel too, but has the pupil's red on one side only and goes
    // on as light beyond the pupil's disc. Such a
    // pixel is part pupil however red the pupil beyond it, so it need not
    // fade outward. A catchlight near the rim of a disc found a little off
    // its pupil, or blurred wide, spills past the disc: such pixels are
    // looked for a soft edge's width beyond it, so that the glow is seen
    // to end there (skin or a lid goes on as light past that width too).
    // The pupil's own red: the mean of the reddest half of the red in its
    // disc (a disc larger than the pupil holds a reddish iris or lid too).
    const std::array<float, 3> own = reddestHalf(coreReds, litOrange);
    std::vector<std::uint8_t> lifted(nearGlint.size(), 0);
    if (core > 0) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const size_t i =
                    static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
                bool toWhite = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) <=
                               reach + 0.5f + (outer - radius);
                // A crescent's glow meets its red through the orange of
                // their blend, whose red a flash left as bright as the
                // crescent's, not brighter.
                for (int k = 0; k < 3; ++k)
                    toWhite =
                        toWhite && was[i][k] - pupil[k] >=
                                       (arcDisc && k == 0 ? -12.0f : 0.15f * (255.0f - pupil[k]) - 4.0f);
                // That glow is the pupil's red lifted toward white, so it
                // leads no further than the pupil's red: lid skin under a
                // pale pupil, lighter than it in every channel, leads further.
                if (arcDisc)
                    toWhite = toWhite && was[i][0] - std::max(was[i][1], was[i][2]) <=
                                             pupil[0] - std::max(pupil[1], pupil[2]);
                lifted[i] = toWhite;
            }
        // Each patch of such pixels is kept when most of what borders it is
        // the pupil's red,
        std::vector<std::uint8_t> border(lifted.size(), 0);
        int edges = 0, redEdges = 0, within = 0;
        float peak = 0, around = 0;
        size_t peakAt = 0;
        auto inPatch = [&](int i) {
            within += std::hypot(static_cast<float>(x0 + i % bw) - cx,
                                 static_cast<float>(y0 + i / bw) - cy) <= reach + 0.5f;
            if (lumaOf(was[static_cast<size_t>(i)]) > peak) {
                peak = lumaOf(was[static_cast<size_t>(i)]);
                peakAt = static_cast<size_t>(i);
            }
        };
        auto pastPatch = [&](int j) {
            if (j < 0) {
                ++edges;
                return;
            }
            around = std::max(around, lumaOf(was[static_cast<size_t>(j)]));
            if (!border[static_cast<size_t>(j)]) {
                border[static_cast<size_t>(j)] = 1;
                ++edges;
                redEdges += redAt[static_cast<size_t>(j)];
            }
        };
        walkPatches(lifted, bw, bh, inPatch, pastPatch, [&](const std::vector<int> &patch) {
            // or when it is a catchlight at the pupil's edge, bordered by the
            // iris or the lid on one side: a blob no larger than a quarter of
            // the pupil within its disc and no larger past it (the glow a
            // catchlight spills past the rim is small; the lid's skin or the
            // eye's white beside a deep red pupil, lighter than its red in
            // every channel, runs on past the disc), touching its red, whose
            // brightest pixel stands a clear step above all that borders it.
            // On a pupil of a few pixels that quarter is under a 2 x 2 block,
            // which is what a catchlight of a pixel or less spans once the
            // lens has blurred it, wherever it falls on the grid (the
            // flash-lit middle beside it, lifted too, is part of the same
            // blob). A crescent's glow, inside the disc its rim implies, is
            // pupil wherever it touches the red: the lid borders it above.
            // Lying mostly past that disc, it is the white or the skin
            // beside the eye. A catchlight blurred wide on an enlarged photo
            // covers more than a quarter of the pupil and, at its edge, meets
            // the iris on one side; its brightest pixel, the catchlight's
            // middle, is then a plain blend of the pupil's own red and white
            // (too faint to reach white itself), as a lid's skin or the eye's
            // white is not: skin is duller in red than a pupil the flash lit,
            // and lifted off that line. Such a blob is the catchlight's glow
            // however much of the disc it covers.
            const float mostGlint = std::max(kLeastGlintBlob, 0.25f * 3.14159265f * reach * reach);
            const bool wide = static_cast<float>(within) > mostGlint;
            const float ownRed[3] = {own[0], own[1], own[2]};
            const float brightest[3] = {was[peakAt][0], was[peakAt][1], was[peakAt][2]};
            const bool redAndWhite = wide && pupilShare(brightest, ownRed, kWhite, kBlendSlack) > 0.0f;
            const bool kept = 4 * redEdges >= 3 * edges ||
                              (arcDisc && redEdges > 0 && 2 * within >= static_cast<int>(patch.size())) ||
                              (redEdges > 0 && peak >= around + kGlintStep && (!wide || redAndWhite) &&
                               static_cast<float>(patch.size()) - static_cast<float>(within) <= mostGlint);
            for (const int i : patch)
                lifted[static_cast<size_t>(i)] = kept;
            edges = redEdges = within = 0;
            peak = around = 0;
        });
    }
    // A crescent's glow blends with the iris and the lid at its edge too.
    std::vector<std::uint8_t> glowEdge;
    if (arcDisc) {
        glowEdge = lifted;
        dilate(glowEdge, bw, bh, 1);
    }
    // The white of a catchlight kept as pupil blends into the pixels
    // touching it wherever it lies: past a disc found short of its pupil,
    // the rim beside it blends the pupil's red, the iris and that white.
    std::vector<std::uint8_t> besideKeptWhite(lifted.size(), 0);
    for (size_t i = 0; i < lifted.size(); ++i)
        besideKeptWhite[i] = lifted[i] && std::min({was[i][0], was[i][1], was[i][2]}) >= 200.0f;
    dilate(besideKeptWhite, bw, bh, 1);
    // The pupil's red as strong as its core's, or half as strong where the
    // flash lights it less toward its rim.
    // Past a pixel beyond the pupil's reach, measured against the pupil's
    // own red, the reddest half of the red in its disc: a disc larger than
    // the pupil also holds a reddish iris or lid, whose duller red in the
    // mean would let the lid past the iris pass for as strong as the pupil.
    // Nearer in the mean stands: the glow round a catchlight and the dimmer
    // red just inside the rim are as strong as it.
    const float meanLuma = 0.299f * pupil[0] + 0.587f * pupil[1] + 0.114f * pupil[2];
    const float meanLead = pupilHueLead(pupil[0], pupil[1], pupil[2], litOrange);
    const float ownLuma = lumaOf(own);
    const float ownLead = pupilHueLead(own[0], own[1], own[2], litOrange);
    auto asStrong = [&](const float(&c)[3], float d) {
        const bool past = d > full;
        return core > 0 &&
               0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] >= 0.5f * (past ? ownLuma : meanLuma) &&
               pupilHueLead(c[0], c[1], c[2], litOrange) >= 0.5f * (past ? ownLead : meanLead);
    };
    if (blends)
        grey = std::min(0.8f * std::min(pupil[1], pupil[2]), 0.35f * pupil[0]);
    // A red that passes for the pupil's own at its rim may still be a blend
    // of the pupil's red with the iris: how far it lies along the line from
    // the iris to the pupil's red tells how much of that red it holds (a
    // reddish-brown iris leads nearly as far as a dim rim, so its red lead
    // alone cannot). Turned wholly dark, every such blend past halfway would
    // end in a black edge as hard and ragged as the pixels that cross that
    // half; losing only its share, the pupil fades into its iris as the lens
    // drew it. Never less than the share its plain red lead holds between
    // the iris's and the pupil's: what is left keeps no more red than the
    // iris's part of it. The whole red goes for a red leading as far as the
    // pupil's own (its core, lit most by the flash), for one no blend of the
    // two gives (a channel beyond both theirs: the glow round a catchlight,
    // lifted toward white), and where no iris was read.
    auto plainLead = [](const float *q) { return q[0] - std::max(q[1], q[2]); };
    float toPupil[3];
    for (int k = 0; k < 3; ++k)
        toPupil[k] = pupil[k] - dark[k];
    const float toPupilSpan = toPupil[0] * toPupil[0] + toPupil[1] * toPupil[1] + toPupil[2] * toPupil[2];
    const float pupilPlainLead = plainLead(pupil), irisPlainLead = std::max(0.0f, plainLead(dark));
    const bool sharesRim = blends && toPupilSpan >= 400.0f && pupilPlainLead - irisPlainLead >= 20.0f;
    auto strongShare = [&](const float(&c)[3]) {
        if (!sharesRim || plainLead(c) >= pupilPlainLead)
            return 1.0f;
        float along = 0;
        for (int k = 0; k < 3; ++k) {
            if (c[k] < std::min(pupil[k], dark[k]) - kBlendSlack ||
                c[k] > std::max(pupil[k], dark[k]) + kBlendSlack)
                return 1.0f;
            along += (c[k] - dark[k]) * toPupil[k];
        }
        const float leadShare = (plainLead(c) - irisPlainLead) / (pupilPlainLead - irisPlainLead);
        return std::clamp(std::max(along / toPupilSpan, leadShare), 0.0f, 1.0f);
    };
    // The pixel c loses `w` of `red` toward the pupil's dark grey; the rest
    // of it (the iris, the white) stays as it was.
    auto darkenShare = [&](Sample *p, const float(&c)[3], const float *red, float w) {
        const int index[3] = {ri, 1, bi};
        for (int k = 0; k < 3; ++k)
            p[index[k]] =
                static_cast<Sample>(std::clamp((c[k] - w * (red[k] - grey)) * scale + 0.5f, 0.0f, top));
    };
    // How far each pixel was judged the pupil's (0 to 1): a blend by its
    // share, a strong red by its whole weight even where it loses only its
    // share. The rim a disc found off its pupil's middle left out lies beyond
    // the strong reds of that side, however much iris they hold; taken from
    // their share, a rim blended over a reddish iris (whose strong reds hold
    // under half the pupil's) would end at them with its faint red kept.
    std::vector<float> taken(was.size(), 0.0f);
    // The box's pixel t / d of the way from the middle to (x, y) along that
    // ray (d: the pixel's distance from the middle), kept within the box.
    auto onRay = [&](int x, int y, float t, float d) {
        const int ox =
            std::clamp(static_cast<int>(std::lround(cx + (static_cast<float>(x) - cx) * t / d)), x0, x1);
        const int oy =
            std::clamp(static_cast<int>(std::lround(cy + (static_cast<float>(y) - cy) * t / d)), y0, y1);
        return static_cast<size_t>(oy - y0) * static_cast<size_t>(bw) + static_cast<size_t>(ox - x0);
    };
    // The plain red lead a soft edge's width further out along a pixel's
    // ray, or past the pupil's reach for a pixel within it: where a pupil's
    // red has ended and a lid's or skin's goes on.
    auto leadOutward = [&](int x, int y, float d) {
        const float t = (std::max(d, full) + (outer - radius)) / d;
        return plainLead(was[onRay(x, y, t, 1.0f)].data());
    };
    // A strong red past the found disc is the pupil's soft edge only where
    // it fades: a soft edge's width further out along its ray, its plain
    // red lead has fallen halfway to the iris's. Reddish skin or a lid
    // beyond the iris of a pupil that nearly fills it goes on as red.
    // Within the pupil's reach its red goes on by right. In the pixel past
    // it a small pupil's rim may not fade that far so soon, so there a red
    // that falls at the next pixel out fades too (a step along a slanting
    // ray that rounds to the pixel it came from skipped): lid skin just
    // under a small pupil does neither. A red past the reach that leads no
    // further than the ring round the pupil holds none of the pupil's red
    // to fade: the ruddy lid below the iris of a pale pupil, which the ring
    // outleads, would pass for a fade by falling less than the ring.
    auto fadesOutward = [&](int x, int y, float d, const float(&c)[3]) {
        if (!blends || d <= reach)
            return true;
        if (plainLead(c) <= ringLead)
            return false;
        if (leadOutward(x, y, d) - ringLead <= 0.5f * (plainLead(c) - ringLead))
            return true;
        if (d > full)
            return false;
        const size_t here = onRay(x, y, d, d);
        size_t next = here;
        for (float t = d + 1.0f; next == here && t < d + 3.0f; t += 1.0f)
            next = onRay(x, y, t, d);
        return plainLead(was[next].data()) < plainLead(c);
    };
    // A red whose lead, past the pupil's reach, stays over halfway from the
    // dark iris's to its own goes on into a lid or skin.
    auto goesOnAsRed = [&](int x, int y, float d, const float(&c)[3]) {
        return d > 0.5f && leadOutward(x, y, d) - irisPlainLead > 0.5f * (plainLead(c) - irisPlainLead);
    };
    // Where the lighter surround is itself a red above the eye's own (a
    // reddish lid or the skin by the inner corner, not the white), a strong
    // red that blends more of it than of the pupil is that lid's margin
    // inside the disc, not the pupil: it keeps its colour unless a blend
    // rule below finds the pupil's share in it. The glow round a catchlight
    // is pupil wherever it lies. Deeper in the disc than its rim's last
    // pixel, a pupil resting on the lid blends the two about evenly, so
    // there the lid must outweigh the pupil by a tenth. A pale pink pupil
    // resting on a lid redder than itself dulls the disc's mean toward the
    // lid, and the lid's margin then passes for that mean: a red that goes
    // on as red and leads further than the reddest half of the pupil's red
    // that ends at its rim (the lid's margin left out) is the lid, wherever
    // it lies in the disc. A disc too small to read that red from (a few
    // pixels, off its pupil's middle) takes none for the lid: its pupil's
    // own red goes on past it.
    const bool reddishSurround = blends && plainLead(light) > floor;
    float endingLead = std::numeric_limits<float>::infinity();
    if (reddishSurround) {
        std::vector<std::array<float, 3>> ending;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                const auto &w =
                    was[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0)];
                const float c[3] = {w[0], w[1], w[2]};
                if (d > 0.5f && d <= radius && isRed(c[0], c[1], c[2]) && !goesOnAsRed(x, y, d, c))
                    ending.push_back(w);
            }
        if (ending.size() >= 4)
            endingLead = std::min(plainLead(own.data()), plainLead(reddestHalf(ending, litOrange).data()));
    }
    // A lid's margin comes into the disc from the lid past it. The flash
    // lights a pupil most in its middle, which may lead a little further
    // than the red its rim ends with, and a ray from a pixel by the middle
    // may point at the lid: a patch of such reds that keeps deeper in the
    // disc than its rim's last pixel, reaching no lid, is that lit middle.
    std::vector<std::uint8_t> marginRed(was.size(), 0);
    if (std::isfinite(endingLead)) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                const size_t i =
                    static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
                const float c[3] = {was[i][0], was[i][1], was[i][2]};
                marginRed[i] = plainLead(c) > endingLead && goesOnAsRed(x, y, d, c);
            }
        bool atRim = false;
        walkPatches(
            marginRed, bw, bh,
            [&](int i) {
                atRim = atRim || std::hypot(static_cast<float>(x0 + i % bw) - cx,
                                            static_cast<float>(y0 + i / bw) - cy) > radius - 1.0f;
            },
            [](int) {},
            [&](const std::vector<int> &patch) {
                for (const int i : patch)
                    marginRed[static_cast<size_t>(i)] = atRim;
                atRim = false;
            });
    }
    auto lidMargin = [&](int x, int y, float d, const float(&c)[3]) {
        const size_t i = static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
        return reddishSurround && !lifted[i] &&
               (mostlySurround(c, pupil, dark, light, d > radius - 1.0f ? 0.0f : 0.1f) || marginRed[i]);
    };
    // A soft rim's blend fades outward from the pupil's red, so inward along
    // its ray every pixel up to that red (or the catchlight's white) leads at
    // least as far, to within a compressed photo's noise, and one that leads
    // no further holds as much of that red, lying no further from it; the red
    // it reaches leads further than the blend. Skin under a pale lid margin
    // that a small pupil's disc takes in leads further than the margin
    // between it and the pupil, or as far where that margin, beside a deep
    // red pupil, passes for the eye's red: it fades from no red there. A lash
    // past a lid margin darker than itself leads as far as the margin, but
    // the margin lies further from the pupil's red. A brighter red inward,
    // further from the pupil's mean red than the blend, leads further.
    auto redderInward = [&](int x, int y, float d, const float(&c)[3], const float *red) {
        const float lead = plainLead(c), apart = colourDistance(c, red);
        for (float t = d - 1.0f; t > 0.5f; t -= 1.0f) {
            const size_t j = onRay(x, y, t, d);
            const auto &o = was[j];
            if (lifted[j] || std::min({o[0], o[1], o[2]}) >= 200.0f)
                return true;
            if (isRed(o[0], o[1], o[2]))
                return plainLead(o.data()) > lead + 2.0f;
            if (plainLead(o.data()) < lead - 2.0f ||
                (plainLead(o.data()) <= lead + 2.0f && colourDistance(o.data(), red) > apart + kBlendSlack))
                return false;
        }
        return true;
    };
    // Whether the pupil's red ends inward of the pixel along its ray: none of
    // it lies further out, up to the disc's rim.
    auto redEndsInward = [&](int x, int y, float d) {
        if (d <= 0.5f)
            return false;
        for (float t = d + 1.0f; t <= radius; t += 1.0f)
            if (redAt[onRay(x, y, t, d)])
                return false;
        return true;
    };
    // A pixel two steps from the catchlight blends its white only through a
    // pixel touching it that is no darker: lid skin beyond a darker lid
    // margin holds none of it.
    auto glintReaches = [&](int x, int y, size_t i) {
        if (touchesGlint[i])
            return true;
        const float luma = lumaOf(was[i]);
        for (int ny = std::max(y0, y - 1); ny <= std::min(y1, y + 1); ++ny)
            for (int nx = std::max(x0, x - 1); nx <= std::min(x1, x + 1); ++nx) {
                const size_t j =
                    static_cast<size_t>(ny - y0) * static_cast<size_t>(bw) + static_cast<size_t>(nx - x0);
                if (touchesGlint[j] && lumaOf(was[j]) >= luma)
                    return true;
            }
        return false;
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d >= fadeEnd)
                continue;
            const float edge = d <= full ? 1.0f : (fadeEnd - d) / (fadeEnd - full);
            Sample *p = at(x, y);
            const float c[3] = {p[ri] / scale, p[1] / scale, p[bi] / scale};
            // A red at least half the pupil's own in both lightness and lead
            // turns grey by its lead; a weaker red changes only as far as it
            // blends the pupil's colour with the iris's (below). A lid's or a
            // lash's margin touching a pupil raised under the lid is such a
            // weaker red: it stands above the eye's own, but is no blend.
            if (asStrong(c, d) && isRed(c[0], c[1], c[2]) && fadesOutward(x, y, d, c) &&
                !lidMargin(x, y, d, c)) {
                const float w =
                    edge * std::min(1.0f, (pupilHueLead(c[0], c[1], c[2], litOrange) - floor) / 8.0f);
                // The glow round a catchlight is the pupil's red lifted
                // toward white, no blend with the iris.
                const float share = lifted[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) +
                                           static_cast<size_t>(x - x0)]
                                        ? 1.0f
                                        : strongShare(c);
                if (share < 1.0f) {
                    darkenShare(p, c, pupil, w * share);
                } else {
                    towardGrey(p, ri, bi, scale, w);
                }
                taken[static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0)] =
                    w;
                continue;
            }
            // Beside the catchlight, its white blends in too; the catchlight
            // lies in the pupil, so a lid or lash beyond the pupil's disc is
            // no blend with it, unless that white is one kept as pupil.
            const size_t i =
                static_cast<size_t>(y - y0) * static_cast<size_t>(bw) + static_cast<size_t>(x - x0);
            const bool glint = (nearGlint[i] && d <= radius + 0.5f && glintReaches(x, y, i)) || lifted[i] ||
                               besideKeptWhite[i];
            // The share of `red` the pixel holds as a soft rim's blend of it
            // with the surround, 0 when it is no such blend. A catchlight
            // kept as pupil is one wherever it lies: an enlarged photo
            // spreads it wide, its middle pixels away from any of the
            // pupil's red.
            auto rimShare = [&](const float(&red)[3], float most, bool thanBoth) {
                const float share = !blends || !(nearRed[i] || lifted[i]) ? 0.0f
                                    : glint ? pupilShareAmong(c, red, dark, kWhite, 1e9f)
                                            : pupilShareAmong(c, red, dark, light, most);
                if (share <= 0.0f ||
                    !redderThanSurround(c, red, dark, glint ? kWhite : light, share, thanBoth))
                    return 0.0f;
                // A soft rim fades outward: the next pixel away from the pupil
                // holds less of it. A lid or skin beside a pupil raised under the
                // lid may pass for a blend, but the lid beyond it passes for the
                // same one. So too inside a disc found off its pupil, where the
                // pupil's red ends short of the disc's rim: the lid's dark margin
                // below a pupil raised under the upper lid lies within such a
                // disc, past the iris, as dark as a blend of the pupil's red with
                // it, and the lid's skin past it passes for the same blend.
                if ((d > radius - 1.0f || redEndsInward(x, y, d)) && !lifted[i]) {
                    if (!redderInward(x, y, d, c, red))
                        return 0.0f;
                    const int ox = std::clamp(
                        x + static_cast<int>(std::lround((static_cast<float>(x) - cx) / d)), x0, x1);
                    const int oy = std::clamp(
                        y + static_cast<int>(std::lround((static_cast<float>(y) - cy) / d)), y0, y1);
                    const auto &o = was[static_cast<size_t>(oy - y0) * static_cast<size_t>(bw) +
                                        static_cast<size_t>(ox - x0)];
                    const float beyond[3] = {o[0], o[1], o[2]};
                    if (std::max(0.0f, glint
                                           ? pupilShareAmong(beyond, red, dark, kWhite, 1e9f)
                                           : pupilShareAmong(beyond, red, dark, light, most)) > share - 0.15f)
                        return 0.0f;
                }
                // The glow round a catchlight lifts the red the flash lit
                // most, the middle's, brighter than the pupil's mean: as a
                // blend of that mean with the white it holds too small a
                // share, and its red would outlast the correction. It holds
                // at least its red lead's share of the pupil's above the
                // iris's (the white has none).
                const float least = std::max(0.0f, plainLead(dark));
                if (lifted[i] && plainLead(red) > least)
                    return std::max(share, std::min(1.0f, (plainLead(c) - least) / (plainLead(red) - least)));
                return share;
            };
            // The core's red first, else the dimmer red just inside the rim.
            // That red is only the rim's likely one: a pixel counts as its
            // blend when it lies near the line between them and is redder
            // than the iris and the lid or white alike (a dark lash or a
            // brown lid beside the pupil fits a dim red's line loosely).
            // A blend's green over blue lies between its parts': a brown
            // lid's or skin's (green well above blue) is none of a pink or
            // red rim's. Past the found disc, where the lid or the skin
            // beyond the opening may touch a small pupil, this holds for a
            // blend of the core's red too.
            const float *surround = glint ? kWhite : light;
            auto greenOverBlueBetween = [&](const float *of) {
                const float lowest = std::min({of[1] - of[2], dark[1] - dark[2], surround[1] - surround[2]});
                const float highest = std::max({of[1] - of[2], dark[1] - dark[2], surround[1] - surround[2]});
                return c[1] - c[2] >= lowest - 2.0f && c[1] - c[2] <= highest + 2.0f;
            };
            const float *red = pupil;
            float share = d <= radius || greenOverBlueBetween(pupil) ? rimShare(pupil, 14.0f, false) : 0.0f;
            if (share <= 0.0f) {
                red = rimRed;
                share = greenOverBlueBetween(rimRed) ? rimShare(rimRed, 8.0f, true) : 0.0f;
            }
            // A crescent's glow lit redder than the crescent's mean red (the
            // flash lights a pupil most in its middle) lies off the line from
            // that red to white, and its blends with the iris at the disc's
            // edge off the line from that red to the iris: the share of the
            // glow and the pixels touching it is their red lead's part of the
            // pupil's, and the catchlight's white, with no lead, stays.
            if (share <= 0.0f && arcDisc && glowEdge[i] && blends) {
                const float lead = c[0] - std::max(c[1], c[2]),
                            pupilLead = pupil[0] - std::max(pupil[1], pupil[2]);
                if (lead > floor && pupilLead > 0.0f) {
                    red = pupil;
                    share = std::min(1.0f, lead / pupilLead);
                }
            }
            // What is left at the found disc's edge and a pixel past it (a
            // rim blended with an iris of another hue, a glow round the
            // catchlight paler than any blend of the pupil's red with the
            // white): a red lead over the pixel's own green and blue above
            // the iris's is the pupil's share, darkened in proportion.
            if (share <= 0.0f && blends && d <= full && d > 0.5f) {
                const float irisLead = irisOwnLead;
                const float lead = c[0] - std::max(c[1], c[2]),
                            pupilLead = pupil[0] - std::max(pupil[1], pupil[2]);
                // Outward along its ray, at the soft edge's end, the lead is
                // the iris's or under half the pixel's above it (a lid or
                // skin goes on as red); from a pixel on the rim it falls at
                // every step there (an iris as red as the pixel beside it is
                // iris; inside, a glow rises to the red around it).
                auto pixelAt = [&](float t) { return onRay(x, y, t, d); };
                bool fades = plainLead(was[pixelAt(outer)].data()) - irisLead <= 0.5f * (lead - irisLead) &&
                             (d <= radius - 1.0f || redderInward(x, y, d, c, pupil));
                // A step along a slanting ray may round to the pixel it came
                // from: its same lead again is no sign that the red goes on.
                size_t lastAt = i;
                for (float t = d + 1.0f, last = lead; fades && d > radius - 1.0f && t < outer; t += 1.0f) {
                    const size_t step = pixelAt(t);
                    if (step == lastAt)
                        continue;
                    const float next = plainLead(was[step].data());
                    fades = next < last;
                    last = next;
                    lastAt = step;
                }
                // As for a blend, a tenth of the pupil at least: less is the
                // iris's own noise.
                if (lead > floor && pupilLead > irisLead && lead - irisLead > 0.1f * (pupilLead - irisLead) &&
                    fades) {
                    red = pupil;
                    share = std::min(1.0f, (lead - irisLead) / (pupilLead - irisLead));
                }
            }
            if (share <= 0.0f)
                continue;
            // The pupil's share turns from its red to its dark grey; the
            // surround's share stays as it was.
            const float w = edge * share;
            taken[i] = w;
            darkenShare(p, c, red, w);
        }
    if (blends)
        darkenJoinedRim<Sample>(
            taken, was, bw, bh, pupil, dark, grey, [&](int x, int y) { return at(x0 + x, y0 + y); },
            [&](int x, int y) {
                const float dx = static_cast<float>(x0 + x) - cx, dy = static_cast<float>(y0 + y) - cy;
                const float d = std::hypot(dx, dy);
                if (d >= joinedEnd)
                    return std::array<float, 3>{std::numeric_limits<float>::infinity(), 0.0f, 0.0f};
                const float t = d > 0.0f ? (outer - radius) / d : 0.0f;
                const int ox =
                    std::clamp(static_cast<int>(std::lround(static_cast<float>(x) + t * dx)), 0, bw - 1);
                const int oy =
                    std::clamp(static_cast<int>(std::lround(static_cast<float>(y) + t * dy)), 0, bh - 1);
                return was[static_cast<size_t>(oy) * static_cast<size_t>(bw) + static_cast<size_t>(ox)];
            },
            ri, bi, scale, top);
    beyondOpening.restore();
}

} // namespace

void correctPupilInEye(const px::PixelView &view, float centreX, float centreY, float radius, float floorLead,
                       bool arcDisc, const EyeOpening *opening)
{
    px::kernelFaultPoint();
    if (!(radius > 0.0f) || !std::isfinite(centreX) || !std::isfinite(centreY) || !std::isfinite(floorLead))
        return;
    if (view.sixteenBit)
        correctInEyeT<std::uint16_t>(view, centreX, centreY, radius, floorLead, arcDisc, opening);
    else
        correctInEyeT<std::uint8_t>(view, centreX, centreY, radius, floorLead, arcDisc, opening);
}

void correctPupil(const px::PixelView &view, float centreX, float centreY, float radius,
                  const EyeOpening *opening)
{
    px::kernelFaultPoint();
    if (!(radius > 0.0f) || !std::isfinite(centreX) || !std::isfinite(centreY))
        return;
    if (view.sixteenBit)
        correctT<std::uint16_t>(view, centreX, centreY, radius, opening);
    else
        correctT<std::uint8_t>(view, centreX, centreY, radius, opening);
}

} // namespace lumetta::redeye
