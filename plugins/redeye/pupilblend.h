#ifndef LUMETTA_PLUGINS_REDEYE_PUPILBLEND_H
#define LUMETTA_PLUGINS_REDEYE_PUPILBLEND_H

// How a corrected pupil's pixels turn dark, and how much of the pupil's
// colour a pixel of its soft rim holds as a blend with what surrounds it
// (the iris, the white, a lid). Inline: the correction asks it of every
// pixel round a pupil.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumetta::redeye
{

// A pupil is dark and without colour: every channel moves by w toward one
// grey, never red toward the other two (which turns a pupil with any yellow in
// it olive). The grey is the pixel's darker other channel, darker still for a
// light pink pupil.
template <typename Sample> void towardGrey(Sample *p, int ri, int bi, float scale, float w)
{
    const float r = p[ri] / scale, g = p[1] / scale, b = p[bi] / scale;
    const float target = std::min(0.8f * std::min(g, b), 0.35f * r);
    const float top = sizeof(Sample) == 1 ? 255.0f : 65535.0f;
    auto toward = [&](float c) {
        return static_cast<Sample>(std::clamp((c + w * (target - c)) * scale + 0.5f, 0.0f, top));
    };
    p[ri] = toward(r);
    p[1] = toward(g);
    p[bi] = toward(b);
}

// What lies around a pupil, as two colours: the median of the darkest
// quarter of the pixels around it (its iris, the lashes: a blend with the
// pupil's red is lighter than the iris itself) and of the lighter half (the
// white, a lid). Each pixel is red, green and blue. False when the ring
// holds too few pixels to tell.
inline bool surroundColours(std::vector<std::array<float, 3>> &ring, float (&dark)[3], float (&light)[3])
{
    if (ring.size() < 4)
        return false;
    auto luma = [](const std::array<float, 3> &c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; };
    std::sort(ring.begin(), ring.end(), [&](const auto &a, const auto &b) { return luma(a) < luma(b); });
    const size_t quarter = std::max<size_t>(1, ring.size() / 4), half = ring.size() / 2;
    std::vector<float> lower, upper;
    for (size_t k = 0; k < 3; ++k) {
        lower.clear();
        upper.clear();
        for (size_t i = 0; i < ring.size(); ++i) {
            if (i < quarter)
                lower.push_back(ring[i][k]);
            if (i >= half)
                upper.push_back(ring[i][k]);
        }
        std::nth_element(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(lower.size() / 2),
                         lower.end());
        std::nth_element(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(upper.size() / 2),
                         upper.end());
        dark[k] = lower[lower.size() / 2];
        light[k] = upper[upper.size() / 2];
    }
    return true;
}

// How much of `pupil`'s colour a pixel c holds as a blend of it and
// `surround` (0 to 1), or a negative number when c is no such blend: skin, a
// lid or a brown iris beside the pupil stray far from the line between the
// two (their green stands above their blue), a soft rim does not. `most` caps
// how far it may stray: a reddish lid lies near enough the long line from a
// red pupil to the white for a tenth of its length.
inline float pupilShare(const float (&c)[3], const float (&pupil)[3], const float (&surround)[3], float most)
{
    float span = 0, share = 0;
    for (int k = 0; k < 3; ++k) {
        span += (pupil[k] - surround[k]) * (pupil[k] - surround[k]);
        share += (c[k] - surround[k]) * (pupil[k] - surround[k]);
    }
    if (span < 400.0f)
        return -1.0f;
    share /= span;
    float stray = 0;
    for (int k = 0; k < 3; ++k) {
        const float off = c[k] - surround[k] - share * (pupil[k] - surround[k]);
        stray += off * off;
    }
    if (share <= 0.1f || share > 1.1f || std::sqrt(stray) > std::min(0.1f * std::sqrt(span) + 4.0f, most))
        return -1.0f;
    return std::min(share, 1.0f);
}

// The least-squares weights of `pupil` (a) and `first` (b) in c, as a blend
// of them with `second` (which holds the rest), and how far c strays from
// that blend. False when the three colours are too alike to part.
inline bool blendWeights(const float (&c)[3], const float (&pupil)[3], const float (&first)[3],
                         const float (&second)[3], float &a, float &b, float &stray)
{
    float u[3], v[3], t[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = pupil[k] - second[k];
        v[k] = first[k] - second[k];
        t[k] = c[k] - second[k];
    }
    auto dot = [](const float(&p)[3], const float(&q)[3]) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const float uu = dot(u, u), vv = dot(v, v), uv = dot(u, v), det = uu * vv - uv * uv;
    if (vv < 100.0f || det <= 1e-3f * uu * vv)
        return false;
    a = (dot(u, t) * vv - dot(v, t) * uv) / det;
    b = (dot(v, t) * uu - dot(u, t) * uv) / det;
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        const float off = t[k] - a * u[k] - b * v[k];
        sum += off * off;
    }
    stray = std::sqrt(sum);
    return true;
}

// The pupil's share of a pixel c that may blend it with two surrounds at
// once (the iris and a lid or the white, as the darker and lighter halves of
// the ring around it give them), by least squares: a lid's brown, which a
// blend of a pink pupil with the dark iris alone would explain, is mostly
// lid. Falls back to the one surround the blend leaves when the other's
// share comes out negative; a negative number when c is no such blend.
inline float pupilShareAmong(const float (&c)[3], const float (&pupil)[3], const float (&first)[3],
                             const float (&second)[3], float most)
{
    float a = 0, b = 0, stray = 0;
    if (!blendWeights(c, pupil, first, second, a, b, stray))
        return std::max(pupilShare(c, pupil, first, most), pupilShare(c, pupil, second, most));
    if (b < 0.0f)
        return pupilShare(c, pupil, second, most);
    if (a + b > 1.0f)
        return pupilShare(c, pupil, first, most);
    if (a <= 0.1f || stray > most)
        return -1.0f;
    return std::min(a, 1.0f);
}

constexpr float kWhite[3] = {255.0f, 255.0f, 255.0f};

// How far, in levels, a blend of two colours may stray past either in a
// channel: a compressed photo's noise.
constexpr float kBlendSlack = 12.0f;

// Whether c, as a blend of the pupil's colour, the iris and a lighter
// surround (least squares, as above), holds more of that surround than of
// the pupil: a reddish lid's margin inside a disc, as red as the pupil's mean
// but lighter and duller, is mostly lid, while a pupil's rim fading into its
// iris holds next to none of the lid. False when c is no such blend (a
// channel past all three: the glow round a catchlight, a paler pupil red).
// `margin` is how much more of the surround than of the pupil it must hold.
inline bool mostlySurround(const float (&c)[3], const float (&pupil)[3], const float (&iris)[3],
                           const float (&surround)[3], float margin = 0.0f)
{
    float a = 0, b = 0, stray = 0, span = 0;
    for (int k = 0; k < 3; ++k)
        span += (pupil[k] - surround[k]) * (pupil[k] - surround[k]);
    return span >= 100.0f && blendWeights(c, pupil, iris, surround, a, b, stray) && a >= -0.1f &&
           b >= -0.1f && a + b <= 1.1f && stray <= kBlendSlack && 1.0f - a - b > a + margin;
}

// How far, in luma levels, a catchlight's brightest pixel stands above what
// borders it at least: well above a compressed photo's noise.
constexpr float kGlintStep = 12.0f;

inline float lumaOf(const std::array<float, 3> &c)
{
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

// How far apart two colours lie, in levels (the straight line through the
// three channels): a blend nearer one of its parts holds more of it.
inline float colourDistance(const float *a, const float *b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether c, taken for a blend holding `share` of the pupil's colour, is as
// much redder than the surrounds as that share of the pupil's red would make
// it: the blend's least squares also answer for lightness, and a lid's brown
// beside a pale pink pupil fits them without being any redder than the lid.
inline bool redderThanSurround(const float (&c)[3], const float (&pupil)[3], const float (&first)[3],
                               const float (&second)[3], float share, bool thanBoth = false)
{
    auto lead = [](const float(&q)[3]) { return q[0] - std::max(q[1], q[2]); };
    const float least = thanBoth ? std::max(lead(first), lead(second)) : std::min(lead(first), lead(second));
    return lead(pupil) - std::max(lead(first), lead(second)) >= 10.0f &&
           lead(c) - least >= 0.5f * share * (lead(pupil) - least);
}

} // namespace lumetta::redeye

#endif
