/*
 * Measures small RGB samples and turns the result into tone maps, stretch tables and colour gain
 * curves. BFB_ImagePlanes counts the whole and face samples and produces two brightening maps with
 * their end levels, in the form BFB_ChannelTables takes to build a 256-entry lookup.
 * BFB_ChannelCurves works separately: it fits gains to near-neutral pixels, corrects the sample
 * with them and fits again. Gains and ratios are fixed point with 1024 as one, and scratch memory
 * is released before returning.
 */
#include "faceengine/analysis/bfbpassmeasure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/util/bfbpasstables.h"

namespace
{

void *allocate(SFBAllocator *a, uint32_t size)
{
    return a->ops->allocate(a, size);
}

void release(SFBAllocator *a, void *block)
{
    a->ops->free(a, block);
}

// The three levels of a 256-bin count of n bytes.
void levelsOf(const uint32_t bins[256], uint64_t n, uint8_t *low, uint8_t *high, uint8_t *mid)
{
    // Bytes below level i, times 102400, against the share of n.
    int lo = 50;
    // The low level is the first with about 0.2 percent of the bytes below it: for n = 102400, at
    // least 205 bytes. It stops at 50 when the image has too few dark bytes.
    uint64_t below = 0;
    for (int i = 0; i <= 50; ++i) {
        if (below * 102400 >= 205 * n) {
            lo = i;
            break;
        }
        below += bins[i];
    }
    int hi = 255;
    // The mirror case at the bright end: for n = 102400, the first level with fewer than 205 bytes
    // above it, then raised to at least 230.
    uint64_t atOrBelow = 0;
    for (int k = 0; k < 256; ++k) {
        atOrBelow += bins[k];
        if (atOrBelow * 102400 > 102195 * n) {
            hi = k;
            break;
        }
    }
    hi = std::max(hi, 230);
    int md = 256; // no level has half the bytes below it: above every level
    below = 0;
    for (int i = 0; i < 256; ++i) {
        if (below * 102400 >= 51200 * n) {
            md = i;
            break;
        }
        below += bins[i];
    }
    // Since low is at most 50 and high at least 230, the limits are in order. The clamp also
    // brings 256 back into byte range.
    md = std::clamp(md, lo, hi);
    *low = uint8_t(lo);
    *high = uint8_t(hi);
    *mid = uint8_t(md);
}

bool validSample(const SFBImage *s)
{
    return s && s->format == SFB_FORMAT_RGB24 && s->width > 0 && s->height > 0 && s->planes[0].data &&
           s->planes[0].stride >= 3 * s->width;
}

// Pools the three channels into one count, so the matching n is three times the pixel count.
void countSample(const SFBImage &s, uint32_t bins[256])
{
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t *row = s.planes[0].data + int64_t(y) * s.planes[0].stride;
        for (int32_t i = 0; i < 3 * s.width; ++i)
            ++bins[row[i]];
    }
}

// ---- The colour fit ------------------------------------------------------------------------

constexpr int kBands = 6;
constexpr int kNeutralSpread = 189; // |R - v| + |G - v| + |B - v| of a near-neutral pixel
constexpr int kRatioStep = 154;     // largest ratio change between neighbouring bands
constexpr int32_t kGainMin = 512, kGainMax = 2048;

// Gives the highest band whose lower limit does not exceed v; the last band takes everything above
// its limit.
int bandOf(int v)
{
    int b = 0;
    while (b + 1 < kBands && v >= BFB_PassBandLimits[b + 1])
        ++b;
    return b;
}

struct Band {
    int64_t sum[4]; // R, G, B, v
    int64_t count;
};

// Fits one set of curves to the sample; false when no pixel is near neutral.
bool fitCurves(const SFBImage &s, int32_t curves[3][256])
{
    Band bands[kBands] = {};
    int bandAt[256];
    for (int v = 0; v < 256; ++v)
        bandAt[v] = bandOf(v);
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t *p = s.planes[0].data + int64_t(y) * s.planes[0].stride;
        for (int32_t x = 0; x < s.width; ++x, p += 3) {
            const int r = p[0], g = p[1], b = p[2];
            const int v = (r + g + b) / 3;
            // Strong colours say little about a cast: (200, 150, 100) has a spread of 100 and
            // counts, while (255, 0, 0) reaches 340 and is skipped.
            if (std::abs(r - v) + std::abs(g - v) + std::abs(b - v) > kNeutralSpread)
                continue;
            Band &band = bands[bandAt[v]];
            band.sum[0] += r;
            band.sum[1] += g;
            band.sum[2] += b;
            band.sum[3] += v;
            ++band.count;
        }
    }
    int64_t total = 0;
    int densest = 0;
    for (int b = 0; b < kBands; ++b) {
        total += bands[b].count;
        if (bands[b].count > bands[densest].count)
            densest = b;
    }
    // Filled before the early return, so a failed fit still leaves neutral curves; the second fit
    // in BFB_ChannelCurves relies on this.
    for (int c = 0; c < 3; ++c)
        std::fill(curves[c], curves[c] + 256, 1024);
    if (total == 0)
        return false;

    int32_t ratio[kBands][3];
    for (int b = 0; b < kBands; ++b)
        for (int c = 0; c < 3; ++c) {
            // A band needs more than 1/128 of the counted pixels. Its ratio is the channel's
            // average against the mean level: 110 against 100 gives 1126.
            const Band &band = bands[b];
            // A band of black pixels tells nothing about a cast either.
            if (band.count * 128 > total && band.sum[3] > 0)
                ratio[b][c] = int32_t(band.sum[c] * 1024 / band.sum[3]);
            else
                ratio[b][c] = BFB_PassSparseRatio;
        }
    // The best-filled band is trusted most: its neighbours may differ from it by
    // at most the step, theirs from them, outward.
    for (int c = 0; c < 3; ++c) {
        // Works outward, because each band is held to its neighbour's already limited ratio. From
        // 1024 in the densest band, a neighbour at 1300 drops to 1178, and the next may reach
        // 1332.
        for (int b = densest + 1; b < kBands; ++b)
            ratio[b][c] = std::clamp(ratio[b][c], ratio[b - 1][c] - kRatioStep, ratio[b - 1][c] + kRatioStep);
        for (int b = densest - 1; b >= 0; --b)
            ratio[b][c] = std::clamp(ratio[b][c], ratio[b + 1][c] - kRatioStep, ratio[b + 1][c] + kRatioStep);
    }
    int32_t gain[kBands][3];
    int centre[kBands];
    // The gain takes the measured ratio to the band's target: a ratio of 1126 with a target of
    // 1024 gives 931. The result stays between half and double, and a ratio of zero or less is
    // never divided by.
    for (int b = 0; b < kBands; ++b) {
        centre[b] = (BFB_PassBandLimits[b] + BFB_PassBandLimits[b + 1] - 1) / 2;
        for (int c = 0; c < 3; ++c)
            gain[b][c] =
                ratio[b][c] <= 0
                    ? 1024
                    : std::clamp(int32_t(int64_t(BFB_PassBandTargets[3 * b + c]) * 1024 / ratio[b][c]),
                                 kGainMin, kGainMax);
    }
    // Linear between the bands' centres, flat beyond the outer ones.
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 256; ++l) {
            if (l <= centre[0]) {
                curves[c][l] = gain[0][c];
                continue;
            }
            if (l >= centre[kBands - 1]) {
                curves[c][l] = gain[kBands - 1][c];
                continue;
            }
            // The test against the last centre above guarantees that this search stops before the
            // end of the array.
            int b = 0;
            while (l > centre[b + 1])
                ++b;
            const int span = centre[b + 1] - centre[b], at = l - centre[b];
            // Doubling both terms adds half a span for rounding: from 1000 to 1100 over a span of
            // 40, position 10 gives 1000 + 2040 / 80 = 1025.
            curves[c][l] = gain[b][c] + ((gain[b + 1][c] - gain[b][c]) * at * 2 + span) / (2 * span);
        }
    return true;
}

int lumaOf(int r, int g, int b)
{
    return (((19654 * r + 38470 * g + 7471 * b) >> 15) + 1) >> 1;
}

// Each pixel's channels take their curve's gain at the pixel's mean level, then
// are scaled back to the pixel's former luma.
void correctSample(SFBImage &s, const int32_t curves[3][256])
{
    for (int32_t y = 0; y < s.height; ++y) {
        uint8_t *p = s.planes[0].data + int64_t(y) * s.planes[0].stride;
        for (int32_t x = 0; x < s.width; ++x, p += 3) {
            const int level = (p[0] + p[1] + p[2]) / 3;
            const int before = lumaOf(p[0], p[1], p[2]);
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::min(255, (p[c] * curves[c][level] + 512) >> 10);
            // Scaling by the old luma over the new keeps brightness while the hue moves: with 120
            // before and 126 after, a channel at 210 returns to 200. A black result is left
            // unscaled, which avoids dividing by zero.
            const int after = lumaOf(v[0], v[1], v[2]);
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(after != 0 ? std::min(255, v[c] * before / after) : v[c]);
        }
    }
}

} // namespace

SFBResult BFB_Histogram(SFBAllocator *allocator, const uint8_t *bytes, uint32_t n, uint8_t *low,
                        uint8_t *high, uint8_t *mid)
{
    if (!allocator || !bytes || n == 0 || !low || !high || !mid)
        return SFB_INVALID_ARGUMENT;
    auto *bins = static_cast<uint32_t *>(allocate(allocator, 256 * sizeof(uint32_t)));
    if (!bins)
        return SFB_OUT_OF_MEMORY;
    std::memset(bins, 0, 256 * sizeof(uint32_t));
    for (uint32_t i = 0; i < n; ++i)
        ++bins[bytes[i]];
    levelsOf(bins, n, low, high, mid);
    release(allocator, bins);
    return SFB_OK;
}

SFBResult BFB_ImagePlanes(SFBAllocator *allocator, const SFBImage *wholeSample, const SFBImage *faceSample,
                          BFBPassLevels *out)
{
    if (!allocator || !out || !validSample(wholeSample) || !validSample(faceSample))
        return SFB_INVALID_ARGUMENT;
    auto *bins = static_cast<uint32_t *>(allocate(allocator, 256 * sizeof(uint32_t)));
    if (!bins)
        return SFB_OUT_OF_MEMORY;
    uint8_t wLow, wHigh, wMid, fLow, fHigh, fMid;
    std::memset(bins, 0, 256 * sizeof(uint32_t));
    countSample(*wholeSample, bins);
    levelsOf(bins, uint64_t(wholeSample->width) * wholeSample->height * 3, &wLow, &wHigh, &wMid);
    // The same bins serve both samples, so they must be cleared in between.
    std::memset(bins, 0, 256 * sizeof(uint32_t));
    countSample(*faceSample, bins);
    levelsOf(bins, uint64_t(faceSample->width) * faceSample->height * 3, &fLow, &fHigh, &fMid);
    release(allocator, bins);

    // The lift g (of 4096) grows as the face's median falls below 149; the whole
    // photo takes two thirds of it.
    const int32_t g = ((1024 - BFB_PassMedianWeight[fMid]) * 4096) / 410;
    // A median weight of 819 gives g = 2048 and h = 1365. A level of 100 whose brightened value is
    // 140 then becomes 120 in the face map and 113 in the whole map.
    const int32_t h = (g * 4096) / 6144;
    for (int k = 0; k < 256; ++k) {
        const int32_t base = BFB_PassBrightening[k];
        out->wholeMap[k] = uint8_t((h * base + (4096 - h) * k) / 4096);
        out->faceMap[k] = uint8_t((g * base + (4096 - g) * k) / 4096);
    }
    const int lowW = out->wholeMap[wLow];
    const int faceHigh = out->faceMap[fHigh];
    const int highM = std::max<int>(out->wholeMap[wHigh], faceHigh);
    // Set when the face's top level lies more than 25 below the common one. With 200 against 240
    // the flag is 1 and the stored face level is lifted to 215; with 220 it stays as measured.
    const bool gamma = faceHigh + 25 < highM;
    out->low = uint8_t(lowW);
    out->high = uint8_t(highM);
    // Holds the face's dark end within 15 levels of the whole image's, so the two stretches start
    // close together.
    out->faceLow = uint8_t(std::clamp<int>(out->faceMap[fLow], lowW - 15, lowW + 15));
    out->faceHigh = uint8_t(gamma ? highM - 25 : faceHigh);
    out->gamma = gamma ? 1 : 0;
    out->extra = 0;
    return SFB_OK;
}

// Builds a lookup that sends a level through the map, optionally the gamma table, and then a
// linear stretch from low to high. The caller owns the returned 256 bytes; the output pointer is
// set on success alone.
SFBResult BFB_ChannelTables(SFBAllocator *allocator, const uint8_t *map, uint8_t low, uint8_t high,
                            int32_t gamma, uint8_t **out)
{
    if (!allocator || !map || !out)
        return SFB_INVALID_ARGUMENT;
    auto *table = static_cast<uint8_t *>(allocate(allocator, 256));
    if (!table)
        return SFB_OUT_OF_MEMORY;
    auto *stretch = static_cast<uint8_t *>(allocate(allocator, 256));
    if (!stretch) {
        release(allocator, table);
        return SFB_OUT_OF_MEMORY;
    }
    int lo = low, hi = high;
    // The end levels pass through gamma too, because the stretch is indexed by levels that already
    // have.
    if (gamma) {
        lo = BFB_PassGamma[lo];
        hi = BFB_PassGamma[hi];
    }
    std::memset(stretch, 0, 256);
    // The ramp is 255 * 1024 scaled by the position, then rounded: with ends 20 and 220, level 119
    // gives 128. If high is not above low the loop never divides, and the table jumps from 0 to
    // 255 at high.
    for (int k = 0; lo + k < hi; ++k) {
        const int64_t e = int64_t(k + 1) * 261120 / (hi - lo);
        stretch[lo + k] = uint8_t(std::min<int64_t>(255, ((e >> 9) + 1) >> 1));
    }
    for (int k = hi; k < 256; ++k)
        stretch[k] = 255;
    for (int i = 0; i < 256; ++i)
        table[i] = stretch[gamma ? BFB_PassGamma[map[i]] : map[i]];
    release(allocator, stretch);
    *out = table;
    return SFB_OK;
}

// Overwrites the sample with its corrected pixels, so a caller needing the original must keep a
// copy. When no pixel is near neutral, the curves stay at 1024 and the sample is unchanged.
SFBResult BFB_ChannelCurves(BFBCore *core, SFBImage *sample, int32_t curves[3][256], int32_t *factor)
{
    if (!core || !sample || !curves || !factor)
        return SFB_INVALID_ARGUMENT;
    if (sample->format != SFB_FORMAT_RGB24)
        return SFB_UNSUPPORTED_FORMAT;
    if (!validSample(sample))
        return SFB_INVALID_ARGUMENT;
    *factor = 1024;
    int32_t second[3][256];
    if (!fitCurves(*sample, curves))
        return SFB_NOTHING_TO_DO;
    correctSample(*sample, curves);
    fitCurves(*sample, second);
    // The two fits multiply into one curve: gains of 1100 and 1000 give 1074. If the second fit
    // finds nothing, its 1024 leaves the first unchanged.
    for (int c = 0; c < 3; ++c) {
        int32_t *k = curves[c];
        for (int l = 0; l < 256; ++l)
            k[l] = (k[l] * second[c][l]) >> 10;
        // Eased in from 1024 below level 70, back to 1024 from 191, 1024 from 230.
        const int32_t w = k[70];
        // The quadratic start meets the curve at level 70: with w = 1164, level 35 gets 1024 + 35
        // = 1059.
        for (int a = 0; a < 70; ++a)
            k[a] = 1024 + a * a * (w - 1024) / 4900;
        // Covers levels 191 to 229 in fortieths of the way back: from v = 1104, level 210 is
        // halfway, at 1064.
        const int32_t v = k[190];
        for (int j = 0; j < 13; ++j)
            for (int i = 0; i < 3; ++i)
                k[191 + 3 * j + i] = v + (1024 - v) * (3 * j + i + 1) / 40;
        for (int l = 230; l < 256; ++l)
            k[l] = 1024;
    }
    return SFB_OK;
}
