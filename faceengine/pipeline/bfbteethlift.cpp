#include "faceengine/pipeline/bfbteethlift.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbteethfade.h"

namespace
{

// Even lifts: whole from this share of the teeth's typical luma, none under this one.
constexpr double kWholeLift = 0.55, kDarkestLifted = 0.3;
// The levels over which a lift held past the curve's peak eases into white.
constexpr double kEase = 24;
// The most of a tooth's colour the light's white keeps.
constexpr double kMostKept = 0.5;

// Unmarks every speck of the marked cells (8-connected) smaller than a tooth
// can be: a sixteenth of the marked row's width across, squared. A light
// speck on the lips or at a mouth's corner passes the tooth test; whole as a
// tooth is, it would show as a white fleck.
void dropSpecks(SFBImage &held)
{
    const int32_t cw = held.width, ch = held.height;
    uint8_t *h = held.planes[0].data;
    int32_t left = cw, right = -1;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            if (h[int64_t(j) * cw + i] == 2)
                left = std::min(left, i), right = std::max(right, i);
    const int64_t across = (right - left + 1) / 16, least = across * across;
    if (least < 2)
        return;
    // Each component is found with its cells set to 3, then unmarked (0) or
    // kept (2).
    std::vector<int64_t> cells;
    for (int64_t start = 0; start < int64_t(cw) * ch; ++start) {
        if (h[start] != 2)
            continue;
        cells.assign(1, start);
        h[start] = 3;
        for (size_t k = 0; k < cells.size(); ++k) {
            const int32_t i0 = int32_t(cells[k] % cw), j0 = int32_t(cells[k] / cw);
            for (int32_t j = std::max(0, j0 - 1); j <= std::min(ch - 1, j0 + 1); ++j)
                for (int32_t i = std::max(0, i0 - 1); i <= std::min(cw - 1, i0 + 1); ++i)
                    if (h[int64_t(j) * cw + i] == 2) {
                        h[int64_t(j) * cw + i] = 3;
                        cells.push_back(int64_t(j) * cw + i);
                    }
        }
        const uint8_t keep = int64_t(cells.size()) >= least ? 2 : 0;
        for (int64_t c : cells)
            h[c] = keep;
    }
}

// The teeth's typical Y, Cb and Cr: each the median over the marked cells'
// middles in the image; luma -1 without a marked cell.
struct TypicalTooth {
    int32_t luma = -1, blue = 128, red = 128;
};
TypicalTooth typicalTooth(const SFBImage *image, const BFBTeethCanvas &canvas, const SFBImage &held)
{
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return {};
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    std::vector<uint8_t> lumas, blues, reds;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            if (held.planes[0].data[int64_t(j) * cw + i] == 2) {
                int Y = 0, cb = 0, cr = 0;
                yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                         std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
                lumas.push_back(uint8_t(Y));
                blues.push_back(uint8_t(cb));
                reds.push_back(uint8_t(cr));
            }
    if (lumas.empty())
        return {};
    auto median = [](std::vector<uint8_t> &v) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
        return int32_t(v[v.size() / 2]);
    };
    return {median(lumas), median(blues), median(reds)};
}

// Keeps, in each canvas column, only the marked cells of the light run round
// the column's lightest: those at least three quarters of the way from the
// mouth's dark to that lightest, next to it or to each other. Only on faint
// teeth in a mark mostly dimmer than they are: the mark's light (its
// twentieth lightest cell) under four fifths of the face's and its typical
// cell under that three quarters level (the dark is the tenth darkest of
// the mark and its rim). On a blurry mouth barely open the opening traced
// and the cells grown round it hold far more than the thin, faint strip of
// teeth: the typical tooth read there was the gap's and lips' dim light, so
// the whole mark took the whole lift and a bright block lay over the gap
// and the lips. A clear mouth mostly teeth keeps its mark, a second row of
// teeth past a dark gap and its dim side teeth too.
void trimToTeeth(const SFBImage *image, const BFBTeethCanvas &canvas, SFBImage &held, int32_t faceLight)
{
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return;
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    uint8_t *h = held.planes[0].data;
    std::vector<uint8_t> cells(size_t(cw) * size_t(ch)), marked, around;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            if ((h[int64_t(j) * cw + i] & ~kTeethCarried) == 0)
                continue;
            int Y = 0, cb = 0, cr = 0;
            yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                     std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
            cells[size_t(j) * size_t(cw) + size_t(i)] = uint8_t(Y);
            around.push_back(uint8_t(Y));
            if (h[int64_t(j) * cw + i] == 2)
                marked.push_back(uint8_t(Y));
        }
    if (marked.size() < 8)
        return;
    auto nth = [](std::vector<uint8_t> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
        return int32_t(v[k]);
    };
    const int32_t dark = nth(around, around.size() / 10);
    const int32_t light = nth(marked, marked.size() - 1 - marked.size() / 20);
    const int32_t typical = nth(marked, marked.size() / 2);
    if (10 * light >= 8 * faceLight || 4 * (typical - dark) >= 3 * (light - dark))
        return;
    auto at = [&](int32_t i, int32_t j) { return int32_t(cells[size_t(j) * size_t(cw) + size_t(i)]); };
    auto isMarked = [&](int32_t i, int32_t j) { return h[int64_t(j) * cw + i] == 2; };
    for (int32_t i = 0; i < cw; ++i) {
        int32_t lightest = -1;
        for (int32_t j = 0; j < ch; ++j)
            if (isMarked(i, j) && (lightest < 0 || at(i, j) > at(i, lightest)))
                lightest = j;
        if (lightest < 0)
            continue;
        const int32_t least = dark + 3 * (at(i, lightest) - dark) / 4;
        int32_t j0 = lightest, j1 = lightest;
        while (j0 > 0 && isMarked(i, j0 - 1) && at(i, j0 - 1) >= least)
            --j0;
        while (j1 + 1 < ch && isMarked(i, j1 + 1) && at(i, j1 + 1) >= least)
            ++j1;
        for (int32_t j = 0; j < ch; ++j)
            if ((j < j0 || j > j1) && isMarked(i, j))
                h[int64_t(j) * cw + i] = 1;
    }
}

// The white a typical tooth (Y, Cb, Cr) is taken toward in a light of colour
// `light` once lifted to `lifted`: the light's colour at that luma, the part
// of it along the tooth's own colour, no more than half the tooth's colour.
// A tooth taken to grey in a warm light read blue-white beside the warm lips
// and skin round it, a patch pasted on; taken toward the light's own white it
// passes as a white tooth in that light. Only the tooth's own hue is kept, so
// no read of the light adds a colour the tooth lacks, and at least half its
// colour goes whatever the read.
void whiteInLight(BFBTeethTables &t, const TypicalTooth &tooth, const BFBLightColour &light, int32_t lifted)
{
    const double tu = tooth.blue - 128, tv = tooth.red - 128, norm = std::hypot(tu, tv);
    if (tooth.luma < 0 || norm < 1)
        return;
    const double along = (light.blue * tu + light.red * tv) * lifted / norm;
    const double kept = std::clamp(along, 0.0, kMostKept * norm) / norm;
    t.whiteBlue = tu * kept;
    t.whiteRed = tv * kept;
}

// CIE L* of a grey of luma v (sRGB levels).
double greyLightness(double v)
{
    const double c = std::clamp(v, 0.0, 255.0) / 255;
    const double linear = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    return linear > 216.0 / 24389 ? 116 * std::cbrt(linear) - 16 : linear * 24389.0 / 27;
}

// The L* a grey of luma v gains per luma level.
double lightnessPerLevel(int32_t v)
{
    return (greyLightness(v + 1) - greyLightness(v - 1)) / 2;
}

} // namespace

void BFB_EvenTeethLift(uint8_t lut[256], int32_t typical, int32_t faceLight)
{
    if (typical <= 0 || typical > 255)
        return;
    // The mouth's light against its face's: under 1 in shade.
    const double light = faceLight > typical ? double(typical) / faceLight : 1.0;
    // The curve lifts mid-tones most: a typical tooth darker than that peak
    // would hand its smaller lift to the dim side teeth while the bright
    // front ones took the peak's, so everything under the peak takes it.
    int32_t top = typical;
    for (int32_t v = typical; v < 256; ++v)
        if (lut[v] - v > lut[top] - top)
            top = v;
    const double lift = (lut[top] - top) * light;
    // Each level takes the luma lift that gains as much L* as the typical
    // tooth's does: one lift in luma gave the darker side teeth visibly more
    // L* than the lighter front ones, as L* moves more per level in the dark.
    auto evenLift = [&](int32_t v) { return lift * lightnessPerLevel(typical) / lightnessPerLevel(v); };
    for (int32_t v = 0; v < top; ++v) {
        const double t =
            std::clamp((v - kDarkestLifted * typical) / ((kWholeLift - kDarkestLifted) * typical), 0.0, 1.0);
        lut[v] =
            uint8_t(std::clamp<int32_t>(v + int32_t(std::lround(evenLift(v) * t * t * (3 - 2 * t))), 0, 255));
    }
    // The levels from the peak up keep the peak's lift too, eased into white
    // over the last kEase levels, or their own lift in the same shade where
    // that is more: the curve's own lift falls past its peak, and the
    // brighter front teeth took visibly less than the side teeth round them.
    for (int32_t v = top; v < 256; ++v) {
        const double own = v + (lut[v] - v) * light, held = v + evenLift(v);
        const double eased =
            held <= 255 - kEase ? held : 255 - kEase * std::exp((255 - kEase - held) / kEase);
        lut[v] = uint8_t(std::clamp<long>(std::lround(std::max(own, eased)), 0, 255));
    }
}

namespace
{
// The mark's dark (the tenth darkest of its cells and their rim) and light
// (its twentieth lightest marked cell); both 0 without marked cells.
void markContrast(const SFBImage *image, const BFBTeethCanvas &canvas, const SFBImage &held, int32_t &dark,
                  int32_t &lightest)
{
    dark = lightest = 0;
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return;
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    std::vector<uint8_t> around, marked;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            // The cells the teeth are carried on into are left out: the
            // lift's rules are judged from the mark alone.
            const uint8_t h = uint8_t(held.planes[0].data[int64_t(j) * cw + i] & ~kTeethCarried);
            if (h == 0)
                continue;
            int Y = 0, cb = 0, cr = 0;
            yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                     std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
            around.push_back(uint8_t(Y));
            if (h == 2)
                marked.push_back(uint8_t(Y));
        }
    if (marked.empty())
        return;
    auto nth = [](std::vector<uint8_t> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
        return int32_t(v[k]);
    };
    dark = nth(around, around.size() / 10);
    lightest = nth(marked, marked.size() - 1 - marked.size() / 20);
}

} // namespace

// The mark kept to the teeth of a faint, blurry mouth (trimToTeeth), the
// marked cells' specks dropped (dropSpecks) and the curves applied
// through the marked canvas (BFB_ApplyTeethAlongEdges); every
// tooth's luma lifted as the typical tooth's is (BFB_EvenTeethLift). R, the
// canvas's margin, bounds the edge width.
SFBResult BFB_LiftAndApplyTeeth(BFBCore *core, const BFBTeethCanvas &canvas, SFBImage &held, int32_t R,
                                const BFBTeethTables &curves, const BFBTeethFaceLight &light)
{
    trimToTeeth(&core->image, canvas, held, light.luma);
    dropSpecks(held);
    BFBTeethTables t = curves;
    const TypicalTooth tooth = typicalTooth(&core->image, canvas, held);
    BFB_EvenTeethLift(t.y, tooth.luma, light.luma);
    if (tooth.luma >= 0)
        whiteInLight(t, tooth, light.colour, t.y[tooth.luma]);
    // The kernels need a canvas of at least 2 x 2.
    if (canvas.image.width < 2 || canvas.image.height < 2)
        return SFB_NOTHING_TO_DO;
    // Faint teeth (the mark's light under four fifths of the face's) whose
    // light stands above the mouth's dark by less than the lift they take
    // are a blurred mouth: one lift over the whole mark raised its dim rim
    // and the lips' colour caught in it as much as the teeth, and laid a
    // flat light patch over the blur. There each pixel takes the share of
    // the weight by which it stands above that dark (whole from its part of
    // the row's light up), so the lift follows the blur's own falloff. The share grows
    // from none, where the lift is three quarters of that standing, to
    // whole, where it is the standing or more, so the slider moves from one
    // to the other without a step. A mark whose typical tooth stands under
    // an eighth above the dark is such a blurred strip at any light. Teeth
    // as light as the face keep one even lift, their dim side teeth too.
    //
    // On every mouth the typical tooth's lift is at most one and a half times
    // the mark's contrast (its light above its dark): the weights are scaled
    // down by that share. A soft mouth whose teeth stood a few levels above
    // their surround took the whole lift of some sixty levels and read as a
    // bright blob pasted on; a clear mouth's contrast lies far above its lift
    // and it keeps the lift whole.
    int32_t dark = 0, lightest = 0, follow = 0, strength = 256;
    markContrast(&core->image, canvas, held, dark, lightest);
    const bool faint = 10 * lightest < 8 * light.luma || 8 * (tooth.luma - dark) < tooth.luma;
    if (tooth.luma >= 0 && lightest > dark) {
        const int32_t lift = t.y[tooth.luma] - tooth.luma;
        if (faint)
            follow = std::clamp(256 * (4 * lift - 3 * (lightest - dark)) / (lightest - dark), 0, 256);
        if (lift > 0)
            strength = std::clamp(256 * 3 * (lightest - dark) / (2 * lift), 0, 256);
    }
    return BFB_ApplyTeethAlongEdges(core, canvas, held, std::max(1, 2 * R * canvas.b), t, dark, lightest,
                                    follow, strength);
}
