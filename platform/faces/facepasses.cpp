#include "platform/faces/facepasses.h"

#include "base/rowbands.h"

#include "platform/faces/faceimage.h"
#include "platform/faces/mouthweights.h"
#include "platform/faces/sampleblend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

using Kind = FacePasses::Kind;
using Zone = FaceZoneMask::Zone;

// How a feature's change is treated: kept as made over the whole face (Face),
// by smoothing's texture rule (Smoothing), or held to one part of the face.
struct Member {
    uint32_t SFBConfiguration::*level;
    Kind kind;
    Zone zone; // for Kind::Part
};

// Every feature in the order the engine's steps run: make-up on the face as it
// was analysed, then the eyes' and the skin's changes, enlargement among them,
// blush, and slimming's warp last.
constexpr Member kMembers[] = {
    {&SFBConfiguration::catchlightLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::eyeshadowLevel, Kind::Part, Zone::Eyes},
    {&SFBConfiguration::lipstickLevel, Kind::Part, Zone::Lips},
    {&SFBConfiguration::liplinerLevel, Kind::Part, Zone::Lips},
    {&SFBConfiguration::lipSharpeningLevel, Kind::Part, Zone::Lips},
    {&SFBConfiguration::eyelinerLevel, Kind::Part, Zone::Eyes},
    {&SFBConfiguration::mascaraLevel, Kind::Part, Zone::Eyes},
    {&SFBConfiguration::eyeCirclesLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::eyesEnlargementLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::teethWhiteningLevel, Kind::Part, Zone::Mouth},
    {&SFBConfiguration::deflashLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::eyesEnhancementLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::blemishLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::skinSmoothingLevel, Kind::Smoothing, Zone::Face},
    {&SFBConfiguration::skinToningLevel, Kind::Face, Zone::Face},
    {&SFBConfiguration::blushLevel, Kind::Part, Zone::Cheeks},
    {&SFBConfiguration::faceSlimmingLevel, Kind::Face, Zone::Face},
};

// Only the engine's low byte of a level counts.
bool on(uint32_t level)
{
    return (level & 0xFF) != 0;
}

// The share of smoothing's luma change given back at the top of the slider,
// by the engine's kind of smoothing. Its strongest kind (the slider's Super
// Smooth, type 2) leaves almost no fine detail of its own, where the other two
// leave about half: it gives back more, so that at 100 every kind keeps about
// half the pores' contrast or more and Super Smooth is still the smoothest.
float textureShare(uint32_t type)
{
    return type == 2 ? 0.5f : 0.3f;
}

// Pixels compared at once before a run of them is rewritten.
constexpr int kRun = 64;

// The chroma change summed over the changed blocks of chroma rows [first,
// end): what a shift of the skin's colour is measured from.
struct ShiftSums {
    int64_t shift[2] = {0, 0}, changed = 0;

    void add(const FaceImage &before, const FaceImage &after, size_t cy)
    {
        const uint8_t *b1 = before.plane(1) + cy * size_t(before.stride(1));
        const uint8_t *b2 = before.plane(2) + cy * size_t(before.stride(2));
        const uint8_t *a1 = after.plane(1) + cy * size_t(after.stride(1));
        const uint8_t *a2 = after.plane(2) + cy * size_t(after.stride(2));
        for (int x = 0, cw = (after.width() + 1) / 2; x < cw; ++x)
            if (a1[x] != b1[x] || a2[x] != b2[x]) {
                shift[0] += int(a1[x]) - int(b1[x]);
                shift[1] += int(a2[x]) - int(b2[x]);
                ++changed;
            }
    }
};

// The mean shift of the bands' sums, added in band order.
void meanShift(const std::vector<ShiftSums> &bands, int mean[2])
{
    int64_t shift[2] = {0, 0}, changed = 0;
    for (const ShiftSums &s : bands) {
        shift[0] += s.shift[0];
        shift[1] += s.shift[1];
        changed += s.changed;
    }
    mean[0] = mean[1] = 0;
    if (!changed)
        return;
    mean[0] = int(std::lround(double(shift[0]) / double(changed)));
    mean[1] = int(std::lround(double(shift[1]) / double(changed)));
}

// Smoothing at its strongest still leaves part of the skin's fine texture, and
// moves no skin's hue: the luma change is scaled down with the level, and the
// mean chroma change over the changed blocks (a shift of the skin's colour) is
// taken out.
void keepTextureAndHue(const SFBConfiguration &config, const FaceImage &before, FaceImage &after)
{
    FacePasses::TextureRule rule;
    rule.keep = FacePasses::textureKeep(config);
    const int w = after.width(), h = after.height();
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Each band scales its luma and sums the chroma change of its chroma rows.
    std::vector<ShiftSums> bands(static_cast<size_t>(ch));
    lumetta::px::forEachRowBand(size_t(ch), [&](size_t first, size_t end) {
        for (size_t cy = first; cy < end; ++cy) {
            for (size_t y = 2 * cy; y < std::min(2 * cy + 2, size_t(h)); ++y) {
                const uint8_t *b = before.plane(0) + y * size_t(before.stride(0));
                uint8_t *a = after.plane(0) + y * size_t(after.stride(0));
                // Runs the pass left as they were are not written, so their
                // memory is not written back either.
                for (int x = 0; x < w; x += kRun) {
                    const int end = std::min(w, x + kRun);
                    if (std::memcmp(a + x, b + x, size_t(end - x)) != 0)
                        SampleBlend::scaledRow(a + x, b + x, rule.keep, end - x);
                }
            }
            bands[cy].add(before, after, cy);
        }
    });
    meanShift(bands, rule.shift);
    if (!rule.shift[0] && !rule.shift[1])
        return;
    lumetta::px::forEachRowBand(size_t(ch), [&](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) {
            const uint8_t *b1 = before.plane(1) + y * size_t(before.stride(1));
            const uint8_t *b2 = before.plane(2) + y * size_t(before.stride(2));
            uint8_t *a1 = after.plane(1) + y * size_t(after.stride(1));
            uint8_t *a2 = after.plane(2) + y * size_t(after.stride(2));
            for (int x = 0; x < cw; ++x)
                rule.chroma(b1[x], b2[x], a1[x], a2[x]);
        }
    });
}

} // namespace

int FacePasses::textureKeep(const SFBConfiguration &config)
{
    const float l = float(config.skinSmoothingLevel & 0xFF) / 255.0f;
    return int(std::lround(256.0f * (1.0f - textureShare(config.skinSmoothingType) * l * l)));
}

FacePasses::TextureRule FacePasses::textureRule(const SFBConfiguration &config, const FaceImage &before,
                                                const FaceImage &after)
{
    TextureRule rule;
    rule.keep = textureKeep(config);
    const size_t ch = size_t(after.height() + 1) / 2;
    std::vector<ShiftSums> bands(ch);
    lumetta::px::forEachRowBand(ch, [&](size_t first, size_t end) {
        for (size_t cy = first; cy < end; ++cy)
            bands[cy].add(before, after, cy);
    });
    meanShift(bands, rule.shift);
    return rule;
}

std::vector<FacePasses::Pass> FacePasses::split(const SFBConfiguration &config)
{
    // A configuration with every level off: each pass starts from it and
    // takes its own features' levels.
    SFBConfiguration none = config;
    for (const Member &m : kMembers)
        none.*m.level = 0;
    std::vector<Pass> passes;
    for (const Member &m : kMembers) {
        if (!on(config.*m.level))
            continue;
        // Features next to each other in the engine's order and treated alike
        // share one call; any other starts a pass of its own, so that the
        // steps still run in the engine's order.
        if (passes.empty() || passes.back().kind != m.kind || passes.back().zone != m.zone ||
            m.kind == Kind::Smoothing)
            passes.push_back({m.kind, none, m.zone});
        passes.back().config.*m.level = config.*m.level;
    }
    // Levels that all round to nothing still reach the engine once, as they are:
    // it answers for itself what it makes of them.
    if (passes.empty())
        passes.push_back({Kind::Face, config, Zone::Face});
    return passes;
}

void FacePasses::keepWhere(const FaceZoneMask &mask, const FaceImage &before, FaceImage &after, bool outside)
{
    const int w = after.width(), h = after.height();
    const QRect b = mask.bounds().intersected(QRect(0, 0, w, h));
    // Outside the mask's rows a pixel only gets `before` back: without `outside`
    // those rows are not touched at all.
    const int firstRow = outside ? 0 : std::max(0, b.top()), lastRow = outside ? h - 1 : b.bottom();
    const int x0 = (b.left() + 1) / 2, x1 = b.right() / 2; // blocks whose top-left pixel is in the mask
    const int cw = (w + 1) / 2;
    lumetta::px::forEachRowBand(size_t(std::max(0, lastRow - firstRow + 1)), [&](size_t first, size_t end) {
        for (int y = firstRow + int(first); y < firstRow + int(end); ++y) {
            const uint8_t *bp = before.plane(0) + size_t(y) * size_t(before.stride(0));
            uint8_t *ap = after.plane(0) + size_t(y) * size_t(after.stride(0));
            if (y < b.top() || y > b.bottom()) {
                std::memcpy(ap, bp, size_t(w));
            } else {
                if (outside) {
                    std::memcpy(ap, bp, size_t(b.left()));
                    std::memcpy(ap + b.right() + 1, bp + b.right() + 1, size_t(w - b.right() - 1));
                }
                const uint8_t *m = mask.row(y) + (b.left() - mask.bounds().left());
                for (int x = b.left(); x <= b.right(); ++x)
                    ap[x] = SampleBlend::toward(bp[x], ap[x], m[x - b.left()]);
            }
            // Chroma by the weight at each block's top-left pixel, on the block's top row.
            if (y & 1)
                continue;
            for (int p = 1; p <= 2; ++p) {
                const uint8_t *cb = before.plane(p) + size_t(y / 2) * size_t(before.stride(p));
                uint8_t *ca = after.plane(p) + size_t(y / 2) * size_t(after.stride(p));
                if (y < b.top() || y > b.bottom() || x0 > x1) {
                    if (outside)
                        std::memcpy(ca, cb, size_t(cw));
                    continue;
                }
                if (outside) {
                    std::memcpy(ca, cb, size_t(x0));
                    std::memcpy(ca + x1 + 1, cb + x1 + 1, size_t(cw - x1 - 1));
                }
                const uint8_t *m = mask.row(y) - mask.bounds().left();
                for (int x = x0; x <= x1; ++x)
                    ca[x] = SampleBlend::toward(cb[x], ca[x], m[2 * x]);
            }
        }
    });
}

bool FacePasses::confines(const Pass &pass, const VEK_POINT *points, uint32_t pointCount)
{
    if (pass.kind == Kind::Smoothing)
        return true;
    return pass.kind == Kind::Part && FaceZoneMask::usable(points, pointCount);
}

void FacePasses::confine(const Pass &pass, const FaceImage &before, FaceImage &after, const VEK_POINT *points,
                         uint32_t pointCount)
{
    if (!confines(pass, points, pointCount))
        return;
    if (pass.kind == Kind::Smoothing) {
        keepTextureAndHue(pass.config, before, after);
        return;
    }
    FaceZoneMask mask = FaceZoneMask::of(pass.zone, points, pointCount, after.width(), after.height());
    if (pass.zone == Zone::Lips && !mask.isNull())
        MouthWeights::lips(mask, before);
    if (pass.zone == Zone::Mouth && !mask.isNull())
        MouthWeights::teethOverUpperLip(mask, before, after, points);
    keepWhere(mask, before, after, true);
}
