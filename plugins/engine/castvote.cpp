#include "plugins/engine/castvote.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/samplelevels.h"

namespace lumetta::engine
{

namespace
{
// Samples of the photo the ends are read from.
constexpr size_t kEndSamples = 20000;
// The share of the pixels at either end: one in this many.
constexpr size_t kEndShare = 20;
// A channel level from which a pixel may be clipped (its colour lost).
constexpr float kClipped = 0.97f;
// Chroma (a*b*) above which a reading is a scene's colour more than any
// light's.
constexpr float kVoteMost = 18.0f;
// How many times that chroma the whites show from which a cast along them
// with no witness starts to read as the scene's colour, and fully: sunlit
// petals, a lit yellow band, sunlit leaves.
constexpr float kSceneWhitesFrom = 1.5f;
constexpr float kSceneWhitesFull = 2.0f;
// Cosine between the whites and the cast from which they point its way,
// and fully.
constexpr float kAlongFrom = 0.8f;
constexpr float kAlongFull = 0.95f;
// How much more than the votes' median shows along it a cast may keep: the
// readings scatter about the light's cast, and most under-read it.
constexpr float kVoteSlack = 1.25f;
// Gain share of a cast below which it acts mostly as a shift of every tone,
// which the blacks show at full size; a gain of the light barely moves them,
// so of a cast acting mostly as a gain they are no witness.
constexpr float kBlacksSeeAShift = 0.5f;
// How far the trusted blacks point against a cast (minus the cosine between
// them) from which they start to deny it, and at which they deny all of it:
// blacks across the cast say nothing of it.
constexpr float kAgainstFrom = 0.0f;
constexpr float kAgainstFull = 0.5f;
// How much of a cast, along it, the trusted blacks show from which it starts
// to act as a shift of every tone: a gain of the light moves the blacks a
// little its way, a shift by all of it.
constexpr float kBlacksShowAShift = 0.25f;
// A channel this low (linear) is at the floor: only code 0 encodes it.
constexpr float kFloor = 1e-5f;
// A channel this high (linear, about code 10) is still lit.
constexpr float kLit = 0.003f;
// Share of the blacks at the floor in the channel a cast pulls down from
// which it starts to act as a shift of every tone, and fully: a dark scene
// of saturated colour floors some of its blacks on its own.
constexpr float kFlooredFrom = 0.6f;
constexpr float kFlooredFull = 0.9f;

CastEstimate fromLab(double a, double b, float support)
{
    CastEstimate e;
    e.a = static_cast<float>(a);
    e.b = static_cast<float>(b);
    e.support = support;
    castToLogChroma(e.a, e.b, e.u, e.v);
    return e;
}

// A cast no other reading witnesses, where the photo's whites carry its
// colour far beyond any light's: the bright end is a coloured thing of the
// scene, and so is the colour the pale surfaces read along it. Whatever the
// light, a scene that warm (or that green) shows it alike, so the cast is
// left to the scene. A light's cast, even a strong one, tints the whites
// only about as far as the other readings see it.
CastEstimate leaveToBrightScene(const CastEstimate &cast, const CastEstimate &whites)
{
    const float mc = std::hypot(cast.a, cast.b), mw = std::hypot(whites.a, whites.b);
    if (whites.support <= 0.0f || mw <= 0.0f)
        return cast;
    const float along = (whites.a * cast.a + whites.b * cast.b) / (mc * mw);
    const float scene = ramp(mw, kSceneWhitesFrom * kVoteMost, kSceneWhitesFull * kVoteMost) *
                        ramp(along, kAlongFrom, kAlongFull);
    return fromLab(cast.a * (1.0f - scene), cast.b * (1.0f - scene), cast.support);
}

// A cast of the light, whether a gain or a shift of every tone, moves the
// blacks its way (a shift at full size, a gain a little), never against it.
// Blacks the shadows' reading trusts as a shift that point against the cast
// show that the cast is the scene's own colour read by the pale surfaces (a
// stormy blue sea under a yellow shift still reads blue there, and its
// removal would add to the shift): as far as they point against it, it goes.
CastEstimate deniedByBlacks(const CastEstimate &cast, const ShadowShift &shadows)
{
    if (shadows.trust <= 0.0f)
        return cast;
    CastEstimate blacks;
    blacks.a = shadows.a;
    blacks.b = shadows.b;
    const float k = 1.0f - ramp(-cosine(cast, blacks), kAgainstFrom, kAgainstFull);
    return k >= 1.0f ? cast : fromLab(cast.a * k, cast.b * k, cast.support);
}

float median(std::vector<float> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return 0.5f * (v[(n - 1) / 2] + v[n / 2]);
}
} // namespace

ToneEnds estimateToneEnds(const LinearImage &image)
{
    ToneEnds out;
    const size_t n = image.r.size();
    const SampleLevels levels(image, kEndSamples);
    if (levels.count() < 64)
        return out;
    const int low = levels.darkest(kEndShare), high = levels.brightest(kEndShare);
    double ba = 0, bb = 0, wa = 0, wb = 0;
    size_t blacks = 0, whites = 0, floored[3] = {0, 0, 0};
    for (size_t i = 0; i < n; i += levels.step()) {
        const float r = image.r[i], g = image.g[i], b = image.b[i];
        const int k = SampleLevels::bin(luminance(r, g, b));
        if (k <= low) {
            const Lab lab = linearRgbToLab(r, g, b);
            ba += lab.a;
            bb += lab.b;
            ++blacks;
            floored[0] += r <= kFloor && std::max(g, b) > kLit;
            floored[1] += g <= kFloor && std::max(r, b) > kLit;
            floored[2] += b <= kFloor && std::max(r, g) > kLit;
        } else if (k >= high && std::max(r, std::max(g, b)) <= kClipped) {
            const Lab lab = linearRgbToLab(r, g, b);
            wa += lab.a;
            wb += lab.b;
            ++whites;
        }
    }
    const float share = 1.0f / kEndShare;
    if (blacks > 0) {
        out.blacks = fromLab(ba / static_cast<double>(blacks), bb / static_cast<double>(blacks), share);
        for (int c = 0; c < 3; ++c)
            out.floored[c] = static_cast<float>(floored[c]) / static_cast<float>(blacks);
    }
    if (whites > 0)
        out.whites = fromLab(wa / static_cast<double>(whites), wb / static_cast<double>(whites), share);
    return out;
}

CastEstimate confirmByVote(const CastEstimate &read, float gainShare, const CastEstimate &greyPixels,
                           const ShadowShift &shadows, const ToneEnds &ends)
{
    const CastEstimate cast = deniedByBlacks(read, shadows);
    const float mc = std::hypot(cast.a, cast.b);
    if (mc <= 0.0f)
        return cast;
    std::vector<float> as{cast.a}, bs{cast.b};
    // A reading near grey votes for no cast; one missing has no vote.
    auto vote = [&](bool taken, float a, float b) {
        if (taken && std::hypot(a, b) <= kVoteMost) {
            as.push_back(a);
            bs.push_back(b);
        }
    };
    vote(greyPixels.support > 0.0f, greyPixels.a, greyPixels.b);
    vote(ends.whites.support > 0.0f, ends.whites.a, ends.whites.b);
    if (gainShare < kBlacksSeeAShift) {
        vote(shadows.a != 0.0f || shadows.b != 0.0f, shadows.a, shadows.b);
        vote(ends.blacks.support > 0.0f, ends.blacks.a, ends.blacks.b);
    }
    if (as.size() == 1)
        return leaveToBrightScene(cast, ends.whites); // no witness at all
    if (as.size() < 3)
        return cast; // too few witnesses to overrule it
    const float shown = kVoteSlack * (median(as) * cast.a + median(bs) * cast.b) / mc;
    const float k = std::clamp(shown / mc, 0.0f, 1.0f);
    return fromLab(cast.a * k, cast.b * k, cast.support);
}

float gainShareShownByBlacks(const CastEstimate &cast, float gainShare, const CastEstimate &blacks,
                             const ShadowShift &shadows)
{
    const float mc = std::hypot(cast.a, cast.b), mb = std::hypot(blacks.a, blacks.b);
    // Missing blacks, or blacks more coloured than a light makes them (deep
    // water, a dark dress), say nothing of how the cast acts.
    if (mc <= 0.0f || blacks.support <= 0.0f || mb > kVoteMost)
        return gainShare;
    // Blacks of a colour of their own may take some of a shift back, but
    // blacks nearer grey than a shift would leave them deny that much of it.
    const float shown = kVoteSlack * mb;
    const float shift = (1.0f - std::clamp(gainShare, 0.0f, 1.0f)) * mc;
    if (shift > shown)
        return 1.0f - shown / mc;
    // Blacks the shadows' reading trusts as a shift that show the cast along
    // it at its full size show a shift of every tone, whatever the fit of
    // the lighter tones made of it: removed as a gain, it would leave the
    // shadows coloured.
    const float along = (shadows.a * cast.a + shadows.b * cast.b) / (mc * mc);
    return std::min(gainShare, 1.0f - shadows.trust * ramp(along, kBlacksShowAShift, 1.0f));
}

float gainShareShownByFloor(const CastEstimate &cast, float gainShare, const ToneEnds &ends)
{
    if (std::hypot(cast.a, cast.b) <= 0.0f)
        return gainShare;
    // The channel the cast pulls down most: the lowest of ln(R/G), 0 and
    // ln(B/G) on a mid grey showing it.
    const int lowest = cast.u < std::min(0.0f, cast.v) ? 0 : (cast.v < 0.0f ? 2 : 1);
    const float shift = ramp(ends.floored[lowest], kFlooredFrom, kFlooredFull);
    return std::min(gainShare, 1.0f - shift);
}

} // namespace lumetta::engine
