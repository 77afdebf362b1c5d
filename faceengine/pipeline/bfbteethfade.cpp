#include "faceengine/pipeline/bfbteethfade.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbteethedge.h"

// The weights of every pixel under the canvas: whole on the teeth marked,
// fading out past their rim over the photo's own edge width
// (BFB_TeethEdgeWidth), none a width beyond it. The marked cells blurred twice
// over that width, doubled and held at 255, give the fade, so a soft mouth's
// whitened teeth pass into its lips as its teeth do in the photo and a sharp
// one keeps a crisp rim, where the cells' own rim laid a block with a hard
// edge over a soft mouth. Every marked tooth is whole, however small or
// narrow: a mark softened over a share of the mouth's size left a small tooth
// apart from the row, or the narrow end of it, at two thirds of the lift. With
// lightest over dark and a `follow` over 0 (in 256ths), that share of each
// weight is scaled by the share by which the pixel's luma stands above its
// column's dark of its column's light above that dark: the lightest marked
// pixel within the edge width across, and the tenth darkest of the marked
// pixels and their rim there (never above dark), so a side tooth in shade is
// measured against itself and the lips round it, not against the lit front
// teeth and the mouth's dark, which left it a fraction of their lift; a
// column whose light stands above that dark by under half the mark's
// contrast (lightest less dark) has its dark taken back toward dark, wholly
// at a quarter, so a dim corner's few levels are no span of teeth. Past
// the rim a pixel about as light as the teeth of its column (from three
// quarters of their light above dark up), joined to a marked pixel as light
// through such pixels and fallen from its light by under an eighth of the
// mark's contrast, takes the mark faded over three edge widths instead, in
// those shares: where the mark stops on a flat stretch of the photo (a lit
// lower lip, or the teeth past the inner lip the landmarks laid across
// them), no edge of the photo hides the lift's fall, and over the one edge
// width it read as a light patch with a hard rim; the edge width, read at
// the half-steepness points of the teeth's sharper edges, is about a third
// of the span over which their light rises. A cell the teeth are carried on
// into (kTeethCarried) takes its canvas weight, fading with the ridge it
// follows, and it and the fade round it are spared the `follow` share. Every
// weight is then scaled by `strength` (in 256ths).
// The curves are put in through those weights.
namespace
{

// Each fine column's dark: the tenth darkest of the marked pixels and their
// rim (carried cells left out) within `across` columns of it, never above the
// mark's own `dark`. (dx, dy) is the fine grid's corner from the canvas's.
std::vector<int32_t> columnDarks(const SFBImage &held, const std::vector<uint8_t> &luma, int32_t dx,
                                 int32_t dy, int32_t fw, int32_t fh, int32_t b, int32_t across, int32_t dark)
{
    const int32_t cw = held.width, ch = held.height;
    // Each column's count of such pixels per luma, summed over a window that
    // slides across the columns.
    std::vector<std::array<int32_t, 256>> counts(static_cast<size_t>(fw));
    for (auto &c : counts)
        c.fill(0);
    for (int32_t j = 0; j < fh; ++j) {
        const int32_t y = dy + j;
        if (y < 0 || y >= ch * b)
            continue;
        const uint8_t *h = held.planes[0].data + int64_t(y / b) * cw;
        for (int32_t i = 0; i < fw; ++i) {
            const int32_t x = dx + i;
            if (x >= 0 && x < cw * b && (h[x / b] & ~kTeethCarried))
                ++counts[size_t(i)][luma[size_t(j) * size_t(fw) + size_t(i)]];
        }
    }
    std::vector<int32_t> out(size_t(fw), dark);
    std::array<int32_t, 256> window{};
    int32_t total = 0;
    auto add = [&](int32_t k, int32_t sign) {
        for (size_t v = 0; v < 256; ++v) {
            window[v] += sign * counts[size_t(k)][v];
            total += sign * counts[size_t(k)][v];
        }
    };
    for (int32_t k = 0; k < std::min(fw, across); ++k)
        add(k, 1);
    for (int32_t i = 0; i < fw; ++i) {
        if (i + across < fw)
            add(i + across, 1);
        if (i - across - 1 >= 0)
            add(i - across - 1, -1);
        if (total == 0)
            continue;
        int32_t seen = 0, v = 0;
        while (v < 255 && (seen += window[size_t(v)]) <= total / 10)
            ++v;
        out[size_t(i)] = std::min(dark, v);
    }
    return out;
}

} // namespace

SFBResult BFB_ApplyTeethAlongEdges(BFBCore *core, const BFBTeethCanvas &marked, const SFBImage &held,
                                   int32_t mostWidth, const BFBTeethTables &t, int32_t dark, int32_t lightest,
                                   int32_t follow, int32_t strength)
{
    SFBImage *image = &core->image;
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t b = marked.b, x0 = marked.ox * b, y0 = marked.oy * b;
    const int32_t cw = marked.image.width, ch = marked.image.height;
    BFBTeethCanvas fine{};
    fine.b = 1;
    // The kernels address chroma pairs from an even corner.
    fine.ox = x0 & ~1;
    fine.oy = y0 & ~1;
    const int32_t fw = std::min(image->width - fine.ox, cw * b + (x0 - fine.ox));
    const int32_t fh = std::min(image->height - fine.oy, ch * b + (y0 - fine.oy));
    if (fw < 3 || fh < 3)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *al = core->allocator;
    SFBImage fade{}, wide{}, carry{};
    // flatFrom: for a marked pixel as light as the teeth its luma, for a
    // pixel past the mark on a flat stretch joined to it the luma of the
    // marked pixel it was reached from; 0 elsewhere.
    std::vector<uint8_t> luma, flatFrom;
    std::vector<int32_t> columnLight, columnDark;
    // How far pixel (i, j) stands above dark in 256ths of its column's light
    // above dark, from three quarters of it up (as light as the teeth).
    auto flatShare = [&](int32_t i, int32_t j) {
        const int32_t span = std::max(dark + 1, columnLight[size_t(i)]) - dark;
        const int32_t below = span - std::clamp(luma[size_t(j) * size_t(fw) + size_t(i)] - dark, 0, span);
        return std::clamp(256 * (span - 4 * below) / span, 0, 256);
    };
    // In 256ths, how little pixel n (j * fw + i) has fallen from the luma
    // `from`: whole at it or above, none an eighth of the mark's contrast under it.
    auto fallFrom = [&](int32_t from, int32_t n) {
        const int32_t contrast = std::max(1, lightest - dark);
        return std::clamp(256 * (contrast - 8 * (from - luma[size_t(n)])) / contrast, 0, 256);
    };
    SFBResult r = BFB_AllocGrayImage(al, &fine.image, fw, fh);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &fade, fw, fh);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &wide, fw, fh);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &carry, fw, fh);
    if (r == SFB_OK) {
        // The marked cells at full size, and the photo's luma under them.
        luma.assign(size_t(fw) * size_t(fh), 0);
        for (int32_t j = 0; j < fh; ++j) {
            uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            const uint8_t *row = yuv.lumaRow(fine.oy + j);
            const int32_t dy = fine.oy + j - y0;
            for (int32_t i = 0; i < fw; ++i) {
                const int32_t dx = fine.ox + i - x0;
                luma[size_t(j) * size_t(fw) + size_t(i)] = row[yuv.lumaByte(fine.ox + i)];
                const bool in = dx >= 0 && dy >= 0 && dx < cw * b && dy < ch * b;
                f[i] = in && held.planes[0].data[int64_t(dy / b) * cw + dx / b] == 2 ? 255 : 0;
            }
        }
        const int32_t width = BFB_TeethEdgeWidth(luma.data(), fade.planes[0].data, fw, fh, b, mostWidth);
        // The cells the teeth are carried on into at their own weights, read
        // after the mark's edge width: they fade with the ridge of light they
        // follow and are no edge of the teeth.
        for (int32_t j = 0; j < fh; ++j) {
            uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            uint8_t *c = carry.planes[0].data + int64_t(j) * carry.planes[0].stride;
            const int32_t dy = fine.oy + j - y0;
            for (int32_t i = 0; i < fw; ++i) {
                const int32_t dx = fine.ox + i - x0;
                c[i] = 0;
                if (dx >= 0 && dy >= 0 && dx < cw * b && dy < ch * b &&
                    (held.planes[0].data[int64_t(dy / b) * cw + dx / b] & kTeethCarried))
                    c[i] = 255, f[i] = marked.image.planes[0].data[int64_t(dy / b) * cw + dx / b];
            }
        }
        // Each column's light: the lightest marked pixel within the edge width
        // of it across (the mark's light where none lies so near).
        std::vector<int32_t> own(size_t(fw), -1);
        for (int32_t j = 0; j < fh; ++j) {
            const uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            for (int32_t i = 0; i < fw; ++i)
                if (f[i])
                    own[size_t(i)] =
                        std::max<int32_t>(own[size_t(i)], luma[size_t(j) * size_t(fw) + size_t(i)]);
        }
        const int32_t across = std::max(width, 2 * b);
        columnLight.assign(size_t(fw), lightest);
        for (int32_t i = 0; i < fw; ++i) {
            int32_t most = -1;
            for (int32_t k = std::max(0, i - across); k <= std::min(fw - 1, i + across); ++k)
                most = std::max(most, own[size_t(k)]);
            if (most >= 0)
                columnLight[size_t(i)] = most;
        }
        // Each column's dark read round it, as its light is: the row's end
        // in the shade of a mouth's corner darkens with the lips round it
        // and lay below the dark read over the whole mark, so the side teeth
        // there, well above their own lips, took none of the lift.
        columnDark = columnDarks(held, luma, fine.ox - x0, fine.oy - y0, fw, fh, b, across, dark);
        // A column whose light stands out of its own dark by under half the
        // mark's contrast holds no row of teeth to measure against itself:
        // the few levels by which a dim corner's cells vary, taken as its
        // whole span, laid a white dab in the shade there. Its dark moves
        // back to the mark's, wholly at a quarter of that contrast or less.
        for (int32_t i = 0; i < fw && lightest > dark; ++i) {
            const int32_t own = columnDark[size_t(i)], contrast = lightest - dark;
            const int32_t stands = std::clamp(4 * (columnLight[size_t(i)] - own) - contrast, 0, contrast);
            columnDark[size_t(i)] = dark - (dark - own) * stands / contrast;
        }
        // Two box means of the width's side fade a step over about the width
        // (a tent twice as wide, steepest in its middle); the cells' own
        // steps are smoothed at least.
        const int32_t smaller = std::min(fw, fh), most = smaller - 1 + (smaller & 1);
        const uint32_t side = uint32_t(std::min(std::max(b + 1, width) | 1, most));
        const uint32_t wideSide = uint32_t(std::min((3 * std::max(b + 1, width)) | 1, most));
        for (int32_t j = 0; j < fh; ++j)
            std::memcpy(wide.planes[0].data + int64_t(j) * wide.planes[0].stride,
                        fade.planes[0].data + int64_t(j) * fade.planes[0].stride, size_t(fw));
        // The pixels as light as the teeth joined to the mark through such
        // pixels within the wide fade's reach, none darker than the marked
        // pixel as light as the teeth it was reached from by an eighth of the
        // mark's contrast: a light patch of skin or lip past a darker stretch
        // lies behind a photo's edge, not on a flat, and so does a pixel past
        // the rim of a sharp tooth.
        flatFrom.assign(size_t(fw) * size_t(fh), 0);
        std::vector<int32_t> front, next;
        for (int32_t j = 0; j < fh; ++j)
            for (int32_t i = 0; i < fw; ++i)
                if (fade.planes[0].data[int64_t(j) * fade.planes[0].stride + i] == 255 &&
                    flatShare(i, j) > 0) {
                    front.push_back(j * fw + i);
                    flatFrom[size_t(j) * size_t(fw) + size_t(i)] = luma[size_t(j) * size_t(fw) + size_t(i)];
                }
        for (uint32_t step = 0; step < wideSide && !front.empty() && lightest > dark; ++step) {
            next.clear();
            for (int32_t k : front)
                for (const int32_t d : {-1, 1, -fw, fw}) {
                    const int32_t n = k + d, i = n % fw, j = n / fw;
                    if (n < 0 || n >= fw * fh || (d == -1 && i == fw - 1) || (d == 1 && i == 0) ||
                        flatFrom[size_t(n)] || fade.planes[0].data[int64_t(j) * fade.planes[0].stride + i] ||
                        flatShare(i, j) == 0 || fallFrom(flatFrom[size_t(k)], n) == 0)
                        continue;
                    flatFrom[size_t(n)] = flatFrom[size_t(k)];
                    next.push_back(n);
                }
            front.swap(next);
        }
        for (int pass = 0; pass < 2 && r == SFB_OK && side >= 3; ++pass)
            r = BFB_BoxBlur(core, &fade, nullptr, side);
        for (int pass = 0; pass < 2 && r == SFB_OK && wideSide >= 3; ++pass)
            r = BFB_BoxBlur(core, &wide, nullptr, wideSide);
        for (int pass = 0; pass < 2 && r == SFB_OK && side >= 3; ++pass)
            r = BFB_BoxBlur(core, &carry, nullptr, side);
    }
    if (r == SFB_OK) {
        for (int32_t j = 0; j < fh; ++j) {
            uint8_t *m = fine.image.planes[0].data + int64_t(j) * fine.image.planes[0].stride;
            const uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            const uint8_t *g = wide.planes[0].data + int64_t(j) * wide.planes[0].stride;
            const uint8_t *c = carry.planes[0].data + int64_t(j) * carry.planes[0].stride;
            const int32_t dy = fine.oy + j - y0;
            for (int32_t i = 0; i < fw; ++i) {
                const int32_t dx = fine.ox + i - x0;
                const bool in = dx >= 0 && dy >= 0 && dx < cw * b && dy < ch * b;
                int32_t v = in ? std::min(2 * f[i], 255) : 0;
                if (const uint8_t from = in ? flatFrom[size_t(j) * size_t(fw) + size_t(i)] : 0)
                    v = std::max(v, std::min(2 * g[i], 255) *
                                        std::min(flatShare(i, j), fallFrom(from, j * fw + i)) / 256);
                if (lightest > dark && follow > 0) {
                    const int32_t low = columnDark[size_t(i)];
                    const int32_t span = std::max(low + 1, columnLight[size_t(i)]) - low,
                                  below = span -
                                          std::clamp(luma[size_t(j) * size_t(fw) + size_t(i)] - low, 0, span);
                    // The cells the teeth are carried on into already fade
                    // with their ridge, which may lie below the mark's dark:
                    // they and the fade round them are spared the share.
                    const int32_t spared = std::min(255, 2 * int32_t(c[i]));
                    v = int32_t(int64_t(v) * (256 * 255 * span - follow * (255 - spared) * below) /
                                (256 * 255 * span));
                }
                v = v * strength / 256;
                m[i] = uint8_t(v);
            }
        }
        r = BFB_ApplyTeethCanvas(image, fine, t);
    }
    BFB_FreeImage(al, &fine.image);
    BFB_FreeImage(al, &fade);
    BFB_FreeImage(al, &wide);
    BFB_FreeImage(al, &carry);
    return r;
}
