#include "plugins/engine/photostats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rowbands.h"
#include "plugins/engine/castestimate.h"
#include "plugins/engine/castvote.h"
#include "plugins/engine/colourmath.h"
#include "plugins/engine/greypixels.h"
#include "plugins/engine/specularlight.h"

namespace lumetta::engine
{

float histogramPercentile(const std::uint32_t (&histogram)[256], float q)
{
    double total = 0;
    for (std::uint32_t c : histogram)
        total += c;
    if (total <= 0)
        return 0.0f;
    const double target = std::clamp(q, 0.0f, 1.0f) * total;
    double acc = 0;
    for (int i = 0; i < 256; ++i) {
        const double next = acc + histogram[i];
        if (next >= target && histogram[i] > 0) {
            const double f = (target - acc) / histogram[i];
            return static_cast<float>((i + f) / 256.0);
        }
        acc = next;
    }
    return 1.0f;
}

namespace
{

// Saturation below which mid tones count as grey: nothing to compare the
// shadows' colour with.
constexpr double kNoColour = 0.05;

// Luma levels (of 256) per row of the table of smallest channels by luma.
constexpr int kLumaStep = 4;
constexpr int kLumaRows = 256 / kLumaStep;

// Sums over a band of rows; bands are fixed by the row count alone, and
// combined in order, so the result never depends on the thread count.
struct Partial {
    std::uint32_t histogram[256] = {};
    std::uint32_t channelHistogram[3][256] = {};
    std::uint32_t lowestHistogram[256] = {};
    std::uint32_t highestHistogram[256] = {};
    std::uint32_t lowestByLuma[kLumaRows][256] = {}; // smallest channel's level, per luma row
    double saturation[256] = {};
    double value[256] = {}; // sum of the largest encoded channel, per luma level
    double sumLog = 0, sumE = 0, sumE2 = 0, gr = 0, gg = 0, gb = 0, detail = 0;
    long long detailCount = 0;
};

void measureRows(const LinearImage &image, int yBegin, int yEnd, Partial &p)
{
    const size_t w = static_cast<size_t>(image.width);
    for (int y = yBegin; y < yEnd; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const size_t i = image.index(static_cast<int>(x), y);
            const float r = image.r[i], g = image.g[i], b = image.b[i];
            const float lum = luminance(r, g, b);
            const float e = encodeFast(lum);
            const int level = std::min(255, static_cast<int>(e * 256.0f));
            p.histogram[level]++;
            const float top = std::max(r, std::max(g, b)), bottom = std::min(r, std::min(g, b));
            p.saturation[level] += top > 1e-4f ? (top - bottom) / top : 0.0f;
            const float ly = fastLog2(std::max(lum, 1.0f / 4096.0f));
            p.sumLog += ly;
            p.sumE += e;
            p.sumE2 += static_cast<double>(e) * e;
            p.gr += r;
            p.gg += g;
            p.gb += b;
            const float er = encodeFast(r), eg = encodeFast(g), eb = encodeFast(b);
            p.channelHistogram[0][std::min(255, static_cast<int>(er * 256.0f))]++;
            p.channelHistogram[1][std::min(255, static_cast<int>(eg * 256.0f))]++;
            p.channelHistogram[2][std::min(255, static_cast<int>(eb * 256.0f))]++;
            const float high = std::max(er, std::max(eg, eb)), low = std::min(er, std::min(eg, eb));
            p.lowestHistogram[std::min(255, static_cast<int>(low * 256.0f))]++;
            p.lowestByLuma[level / kLumaStep][std::min(255, static_cast<int>(low * 256.0f))]++;
            p.highestHistogram[std::min(255, static_cast<int>(high * 256.0f))]++;
            p.value[level] += high;
        }
    }
    // Fine detail: mean absolute difference from the 4-neighbour mean, with
    // the smallest differences (noise) left out by a coring threshold.
    auto encoded = [&](size_t x, int y) {
        const size_t i = image.index(static_cast<int>(x), y);
        return encodeFast(luminance(image.r[i], image.g[i], image.b[i]));
    };
    for (int y = std::max(1, yBegin); y < std::min(image.height - 1, yEnd); ++y) {
        for (size_t x = 1; x + 1 < w; ++x) {
            const float m =
                0.25f * (encoded(x - 1, y) + encoded(x + 1, y) + encoded(x, y - 1) + encoded(x, y + 1));
            p.detail += std::max(0.0f, std::fabs(encoded(x, y) - m) - 0.004f);
            ++p.detailCount;
        }
    }
}

// Mean of a per-level sum (of saturation, of the largest channel) over the
// levels holding the share [from, to) of the pixels, the levels at either end
// counted by the part of them inside.
double meanPerLevel(const std::uint32_t (&histogram)[256], const double (&sums)[256], double total,
                    double from, double to)
{
    double below = 0, sum = 0, count = 0;
    for (int i = 0; i < 256 && below < to * total; ++i) {
        const double n = histogram[i], lo = std::max(below, from * total),
                     hi = std::min(below + n, to * total);
        if (n > 0 && hi > lo) {
            sum += sums[i] * (hi - lo) / n;
            count += hi - lo;
        }
        below += n;
    }
    return count > 0 ? sum / count : 0.0;
}

double pixelCount(const std::uint32_t (&histogram)[256])
{
    double total = 0;
    for (std::uint32_t c : histogram)
        total += c;
    return total;
}

// Saturation of the darkest tenth over that of the middle fifth (1 where
// the mid tones hold no colour to compare with).
float saturationRatio(const std::uint32_t (&histogram)[256], const double (&saturation)[256])
{
    const double total = pixelCount(histogram);
    if (total <= 0)
        return 1.0f;
    const double dark = meanPerLevel(histogram, saturation, total, 0.0, 0.1),
                 mid = meanPerLevel(histogram, saturation, total, 0.4, 0.6);
    return mid > kNoColour ? static_cast<float>(dark / mid) : 1.0f;
}

// The 0.5 % level of the smallest channel as a stretch of luma about the
// mean sees it, each pixel's chroma kept: a pixel of luma y whose smallest
// channel lies at c reaches black at the stretch a grey at m c / (m - y + c)
// does. A grey is its own level; a strong colour darker than the mean
// reaches black nearly as soon as its smallest channel says; one brighter
// than the mean is lifted by the stretch and never reaches black.
float stretchedChannelLow(const std::vector<std::uint32_t> &lowestByLuma, float mean)
{
    std::uint32_t reach[256] = {};
    for (int row = 0; row < kLumaRows; ++row) {
        const float y = (static_cast<float>(row * kLumaStep) + 0.5f * kLumaStep) / 256.0f;
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t n = lowestByLuma[static_cast<size_t>(row * 256 + i)];
            if (n == 0)
                continue;
            const float c = std::min(y, (static_cast<float>(i) + 0.5f) / 256.0f);
            const float level = y >= mean ? 1.0f : mean * c / std::max(1e-4f, mean - y + c);
            reach[std::min(255, static_cast<int>(level * 256.0f))] += n;
        }
    }
    return histogramPercentile(reach, 0.005f);
}

// Distance in log chroma (ln R/G, ln B/G) within which a pixel's colour
// counts as that of grey or of the mean colour: a few a*b* units, about what
// a grey surface varies by in a photo.
constexpr float kNearColour = 0.04f;
// Linear luminance below which a pixel's colour is too noisy to tell, and
// channel level from which it may be clipped.
constexpr float kColourDark = 0.02f;
constexpr float kColourClipped = 0.98f;
// Every second row and column: the shares are as steady from a quarter of
// the reduced copy's pixels.
constexpr int kNearColourStep = 2;

// The shares of the pixels near grey and near the mean colour (meanU, meanV):
// see ProfileStats::nearGreyShare.
void measureNearColours(const LinearImage &image, float meanU, float meanV, float &nearGrey, float &nearMean)
{
    constexpr int kBands = 8;
    struct Counts {
        long long counted = 0, grey = 0, mean = 0;
    };
    std::vector<Counts> parts(kBands);
    // Squared distances in log2 units, as fastLog2 gives them.
    constexpr float kLn2 = 0.69314718f;
    const float near2 = (kNearColour / kLn2) * (kNearColour / kLn2);
    const float mu = meanU / kLn2, mv = meanV / kLn2;
    px::runRowBands(image.height, kBands, 16, [&](int band, int begin, int end) {
        Counts &c = parts[static_cast<size_t>(band)];
        for (int y = begin + (begin & 1); y < end; y += kNearColourStep) {
            const size_t row = image.index(0, y);
            for (size_t i = row; i < row + static_cast<size_t>(image.width); i += kNearColourStep) {
                const float r = image.r[i], g = image.g[i], b = image.b[i];
                if (luminance(r, g, b) < kColourDark || std::max(r, std::max(g, b)) > kColourClipped ||
                    std::min(r, std::min(g, b)) <= 0.0f)
                    continue;
                const float lg = fastLog2(g), u = fastLog2(r) - lg, v = fastLog2(b) - lg;
                ++c.counted;
                c.grey += u * u + v * v < near2 ? 1 : 0;
                c.mean += (u - mu) * (u - mu) + (v - mv) * (v - mv) < near2 ? 1 : 0;
            }
        }
    });
    Counts t;
    for (const Counts &c : parts) {
        t.counted += c.counted;
        t.grey += c.grey;
        t.mean += c.mean;
    }
    const double n = static_cast<double>(std::max(1LL, t.counted));
    nearGrey = static_cast<float>(static_cast<double>(t.grey) / n);
    nearMean = static_cast<float>(static_cast<double>(t.mean) / n);
}

} // namespace

void measurePhoto(const LinearImage &image, ProfileStats &s)
{
    std::memset(&s, 0, sizeof s);
    const size_t n = image.r.size();
    if (n == 0)
        return;
    constexpr int kBands = 8;
    std::vector<Partial> parts(kBands);
    int bandCount = 0;
    px::runRowBands(image.height, kBands, 16, [&](int band, int begin, int end) {
        measureRows(image, begin, end, parts[static_cast<size_t>(band)]);
    });
    bandCount = std::max(1, std::min(kBands, image.height / 16));
    Partial t;
    std::uint32_t channelHistogram[3][256] = {};
    std::uint32_t lowestHistogram[256] = {};
    std::uint32_t highestHistogram[256] = {};
    std::vector<std::uint32_t> lowestByLuma(kLumaRows * 256, 0u);
    double saturation[256] = {};
    double value[256] = {};
    for (int b = 0; b < bandCount; ++b) {
        const Partial &p = parts[static_cast<size_t>(b)];
        for (int i = 0; i < 256; ++i) {
            s.histogram[i] += p.histogram[i];
            saturation[i] += p.saturation[i];
            value[i] += p.value[i];
            for (int c = 0; c < 3; ++c)
                channelHistogram[c][i] += p.channelHistogram[c][i];
            lowestHistogram[i] += p.lowestHistogram[i];
            highestHistogram[i] += p.highestHistogram[i];
        }
        for (int row = 0; row < kLumaRows; ++row)
            for (int i = 0; i < 256; ++i)
                lowestByLuma[static_cast<size_t>(row * 256 + i)] += p.lowestByLuma[row][i];
        t.sumLog += p.sumLog;
        t.sumE += p.sumE;
        t.sumE2 += p.sumE2;
        t.gr += p.gr;
        t.gg += p.gg;
        t.gb += p.gb;
        t.detail += p.detail;
        t.detailCount += p.detailCount;
    }
    const double dn = static_cast<double>(n);
    s.logAverage = static_cast<float>(t.sumLog / dn);
    s.meanEncoded = static_cast<float>(t.sumE / dn);
    s.stdEncoded = static_cast<float>(std::sqrt(std::max(0.0, t.sumE2 / dn - (t.sumE / dn) * (t.sumE / dn))));
    s.greyWorld[0] = static_cast<float>(t.gr / dn);
    s.greyWorld[1] = static_cast<float>(t.gg / dn);
    s.greyWorld[2] = static_cast<float>(t.gb / dn);
    for (int c = 0; c < 3; ++c)
        s.whitePatch[c] = srgbToLinear(histogramPercentile(channelHistogram[c], 0.99f));
    s.pLow = histogramPercentile(s.histogram, 0.005f);
    s.p01 = histogramPercentile(s.histogram, 0.01f);
    s.p05 = histogramPercentile(s.histogram, 0.05f);
    s.p50 = histogramPercentile(s.histogram, 0.50f);
    s.p95 = histogramPercentile(s.histogram, 0.95f);
    s.p99 = histogramPercentile(s.histogram, 0.99f);
    s.pHigh = histogramPercentile(s.histogram, 0.995f);
    s.channelLow = histogramPercentile(lowestHistogram, 0.005f);
    s.channelHigh = histogramPercentile(highestHistogram, 0.995f);
    s.stretchedChannelLow = stretchedChannelLow(lowestByLuma, s.meanEncoded);
    s.shadowSaturation = saturationRatio(s.histogram, saturation);
    s.channelPeak = histogramPercentile(highestHistogram, 0.999f);
    s.lumaPeak = histogramPercentile(s.histogram, 0.999f);
    const double total = pixelCount(s.histogram);
    s.valueAtLow = static_cast<float>(meanPerLevel(s.histogram, value, total, 0.0, 0.005));
    s.valueAtHigh = static_cast<float>(meanPerLevel(s.histogram, value, total, 0.995, 1.0));
    s.lowSaturation = static_cast<float>(meanPerLevel(s.histogram, saturation, total, 0.0, 0.005));
    s.highlightSaturation = static_cast<float>(meanPerLevel(s.histogram, saturation, total, 0.99, 1.0));
    s.localContrast =
        t.detailCount > 0 ? static_cast<float>(t.detail / static_cast<double>(t.detailCount)) : 0.0f;
    if (s.greyWorld[0] > 0.0f && s.greyWorld[1] > 0.0f && s.greyWorld[2] > 0.0f)
        measureNearColours(image, std::log(s.greyWorld[0] / s.greyWorld[1]),
                           std::log(s.greyWorld[2] / s.greyWorld[1]), s.nearGreyShare, s.nearMeanShare);

    const CastEstimate cluster = estimateCast(image);
    const ShadowShift shadows = estimateShadowShift(image);
    const CastEstimate agreed = judgeCast(cluster, estimateEdgeCast(image), shadows);
    float gainShare = castGainShare(image, cluster, agreed);
    const CastEstimate limited = limitByBrightCast(agreed, estimateBrightCast(image, cluster), gainShare);
    const CastEstimate voted = voteWithShadows(limited, shadows, gainShare);
    const CastEstimate greyEdge = estimateGreyEdge(image), whitePatch = estimateWhitePatch(s.whitePatch);
    const CastEstimate vetoed = vetoByReadings(voted, greyEdge, whitePatch, cluster);
    const CastEstimate together = agreeWithReadings(vetoed, greyEdge, shadows);
    bool filled = false;
    const CastEstimate greyPixels = estimateGreyPixels(image);
    const CastEstimate confirmed = confirmByGreyPixels(together, greyPixels, greyEdge, whitePatch, filled);
    bool filledSpecular = false;
    const CastEstimate rested =
        restOnNeutralSurfaces(fillBySpecularLight(confirmed, estimateSpecularLight(image), greyEdge,
                                                  whitePatch, greyPixels, filledSpecular),
                              cluster);
    // A cast that only the later readings found has no gain share yet (with
    // no cast judged or voted, the fit had no direction): it is fitted along
    // the cast found.
    const bool foundLater = std::hypot(voted.a, voted.b) <= 0.0f && std::hypot(rested.a, rested.b) > 0.0f;
    if (filled || filledSpecular || foundLater)
        gainShare = castGainShare(image, cluster, rested);
    const ToneEnds ends = estimateToneEnds(image);
    const CastEstimate cast = confirmByVote(rested, gainShare, greyPixels, shadows, ends);
    gainShare = gainShareShownByBlacks(cast, gainShare, ends.blacks, shadows);
    gainShare = gainShareShownByFloor(cast, gainShare, ends);
    s.castU = cast.u;
    s.castV = cast.v;
    s.castA = cast.a;
    s.castB = cast.b;
    s.castSupport = cast.support;
    s.castGainShare = gainShare;
    const Lab lab{50.0f, cast.a, cast.b};
    s.castChroma = std::hypot(lab.a, lab.b);
}

} // namespace lumetta::engine
