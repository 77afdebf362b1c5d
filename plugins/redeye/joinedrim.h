#ifndef LUMETTA_PLUGINS_REDEYE_JOINEDRIM_H
#define LUMETTA_PLUGINS_REDEYE_JOINEDRIM_H

// The rim of a pupil its corrected disc left out, followed from the pixels
// the correction turned.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetta::redeye
{

// The pupil's rim that the disc left out: a pupil found a little off its
// middle or short of its edge keeps a ring of its red blended with the iris
// beyond the disc, dimmer than any blend rule asks, on one side or all round.
// From the pixels corrected (turned halfway or more, or a red as strong as
// half the pupil's that lost only its share: the pupil's own red at its
// rim, beyond which the rim left out lies), a pixel is taken on
// through each neighbour whose plain red lead over its own green and blue
// stands a tenth of the pupil's above the iris's (the median of the darkest
// quarter round the pupil: its iris and lashes; less is the iris's own
// noise), falls or stays from the pixel it is reached from, has faded
// halfway to the iris's a soft edge's width further out (`beyond`, that
// pixel's colour: a lid or skin goes on as red; red without end a soft
// edge's width past the soft edge's end, as far as a disc found off its
// pupil leaves out), is as light as a blend of the pupil and that iris (or
// the iris it runs into there) holding as much of the pupil's lead, to
// within a compressed photo's noise (a lash is darker; skin, a lid or the
// white with that red lighter), and has a green over blue between theirs (a
// lid's brown has more); it loses that share of the pupil's red.
template <typename Sample, typename At, typename Beyond>
void darkenJoinedRim(std::vector<float> &taken, const std::vector<std::array<float, 3>> &was, int bw, int bh,
                     const float (&pupil)[3], const float (&iris)[3], float grey, const At &at,
                     const Beyond &beyond, int ri, int bi, float scale, float top)
{
    auto lead = [](const float *c) { return c[0] - std::max(c[1], c[2]); };
    auto luma = [](const float *c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; };
    const float irisLead = lead(iris), span = lead(pupil) - irisLead;
    const float irisLuma = luma(iris), lumaSpan = luma(pupil) - irisLuma;
    if (span < 20.0f)
        return;
    // The iris beside a pupil is lit unevenly (lighter under a lower lid the
    // flash lights): a rim there is a blend of the pupil with that lighter
    // iris, the one its ray runs into, as long as that iris leads as far as
    // the darker one (the white or a lash, with less red, are none of it).
    auto blendsWith = [&](const float *c, const float *o) {
        const float part = (lead(c) - lead(o)) / (lead(pupil) - lead(o));
        return lead(o) >= irisLead - 4.0f && lead(o) < lead(c) && part <= 1.0f &&
               std::fabs(luma(c) - luma(o) - part * (luma(pupil) - luma(o))) <= 14.0f;
    };
    std::vector<std::uint8_t> seen(taken.size(), 0);
    std::vector<int> stack;
    for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i] >= 0.5f) {
            seen[i] = 1;
            stack.push_back(static_cast<int>(i));
        }
    while (!stack.empty()) {
        const int i = stack.back(), x = i % bw, y = i / bw;
        stack.pop_back();
        const float from = lead(was[static_cast<size_t>(i)].data());
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= bw || n[1] >= bh)
                continue;
            const size_t j = static_cast<size_t>(n[1]) * static_cast<size_t>(bw) + static_cast<size_t>(n[0]);
            const float *c = was[j].data();
            const float share = (lead(c) - irisLead) / span;
            if (seen[j] || share < 0.1f || lead(c) > from + 2.0f)
                continue;
            const std::array<float, 3> out = beyond(n[0], n[1]);
            if (lead(out.data()) - irisLead > 0.5f * (lead(c) - irisLead) ||
                (std::fabs(luma(c) - irisLuma - share * lumaSpan) > 14.0f && !blendsWith(c, out.data())) ||
                c[1] - c[2] < std::min(iris[1] - iris[2], pupil[1] - pupil[2]) - 3.0f ||
                c[1] - c[2] > std::max(iris[1] - iris[2], pupil[1] - pupil[2]) + 3.0f)
                continue;
            seen[j] = 1;
            stack.push_back(static_cast<int>(j));
            const float w = std::min(1.0f, share);
            if (w <= taken[j])
                continue;
            taken[j] = w;
            Sample *p = at(n[0], n[1]);
            const int index[3] = {ri, 1, bi};
            for (int k = 0; k < 3; ++k)
                p[index[k]] =
                    static_cast<Sample>(std::clamp((c[k] - w * (pupil[k] - grey)) * scale + 0.5f, 0.0f, top));
        }
    }
}

} // namespace lumetta::redeye

#endif
