/*
 * Lightens the dark skin under each eye by raising luma toward a lifted blur of the same area,
 * weighted by a template. The step loads the template once, then for each eye turns it by the
 * angle of the eye line and builds a solid block turned the same way, which gives the rectangle to
 * treat. Both are cut at the image border before the correction runs. The block only selects the
 * pixels whose mean sets the lift curve, while the template sets the strength at each pixel. The
 * images handed between these stages own their buffers, and the step frees them after each eye.
 */
#include "faceengine/pipeline/bfbeyecircles.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/image/bfbtemplate.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// A buffer of w x h bytes from the rotation, made a grey image of even size
// (the last row or column dropped, rows packed again).
void evenGrey(uint8_t *buffer, int32_t w, int32_t h, SFBImage *out)
{
    // Packing in place works front to back because a row's new start never lies past its old one.
    // An odd height needs no move, since the last row is just not counted.
    const int32_t ew = w & ~1, eh = h & ~1;
    if (ew != w)
        for (int32_t j = 1; j < eh; ++j)
            std::memmove(buffer + size_t(j) * size_t(ew), buffer + size_t(j) * size_t(w), size_t(ew));
    std::memset(out, 0, sizeof *out);
    out->format = SFB_FORMAT_GREY;
    out->width = ew;
    out->height = eh;
    // The buffer is taken over, not copied, so freeing the image frees it.
    out->planes[0] = {ew, buffer};
}

// The lift curve through (0, 0), (g / 2, 3 g / 4), (g, g) and (255, 255).
void liftCurve(int32_t f, uint8_t T[256])
{
    // The factor is about 1.177, so the curve ends slightly above the mean f. For f = 100, g is
    // 117 and the bend lies at 58, which maps to 87, a lift of 29. Lumas from g up map to
    // themselves, and f = 0 leaves the whole table so.
    const int32_t g = std::min(255, (f * 77143) >> 16);
    for (int32_t i = 0; i < 256; ++i)
        T[i] = uint8_t(i);
    if (g <= 1)
        return;
    const int32_t px[4] = {0, g >> 1, g, 255}, py[4] = {0, (3 * g) >> 2, g, 255};
    const int segments = g < 255 ? 3 : 2;
    for (int s = 0; s < segments; ++s) {
        const int32_t x0 = px[s], y0 = py[s], x1 = px[s + 1], y1 = py[s + 1];
        T[x0] = uint8_t(y0);
        for (int32_t x = x0 + 1; x <= x1; ++x)
            T[x] = uint8_t(y0 + (y1 - y0) * (x - x0) / (x1 - x0));
    }
}

} // namespace

// Returns no code: when memory runs out or the turned block is empty, block and rect keep what the
// caller put there, so the caller must zero them first and test the block afterwards.
void BFB_RotatedEyeRegion(SFBAllocator *alloc, const BFBRect *eyeBox, int32_t angle, SFBImage *block,
                          BFBRect *rect)
{
    if (!alloc || !eyeBox || !block || !rect)
        return;
    const int32_t x = eyeBox->x, y = eyeBox->y, w = eyeBox->width, h = eyeBox->height;
    // The block is one and a half eye widths wide and three quarters of the eye height high, both
    // made even: a 40 x 20 eye box gives 60 x 14.
    const int32_t bw = (w + (w >> 1)) & ~1, bh = (h - (h >> 2)) & ~1;
    SFBImage solid{};
    if (BFB_AllocGrayImage(alloc, &solid, bw, bh) != SFB_OK)
        return;
    // Every byte is non-zero, so after turning, non-zero bytes mark the block and the rest can be
    // told apart as corners.
    std::memset(solid.planes[0].data, 255, size_t(bw) * size_t(bh));
    uint8_t *turned = nullptr;
    int32_t tw = 0, th = 0;
    const SFBResult r = BFB_RotateGray(alloc, solid.planes[0].data, bw, bh, -angle, &turned, &tw, &th);
    BFB_FreeImage(alloc, &solid);
    if (r != SFB_OK || (tw & ~1) == 0 || (th & ~1) == 0) {
        alloc->ops->free(alloc, turned);
        return;
    }
    evenGrey(turned, tw, th, block);
    const int32_t cx = x + (w >> 1), cy = y + (h >> 1);
    // lx and ly run from the eye's centre to the block's centre before turning. For the 40 x 20
    // box they are 0 and 15 + 7 - 10 = 12, which puts the block's top about three quarters down
    // the eye box.
    const int32_t lx = x - (w >> 2) + ((w + (w >> 1)) >> 1) - cx;
    const int32_t c = h - (h >> 2);
    const int32_t ly = c + y + (c >> 1) - cy;
    // Picks the nearest 5 degree entry: 3 gives 365 % 360 / 5 = 1, and -3 gives 359 / 5 = 71,
    // which is 355 degrees. Adding 360 again keeps the index from going negative for large
    // negative angles.
    const int32_t k = ((angle + 362) % 360 + 360) % 360 / 5;
    const int64_t cs = BFB_CosTable5[k], sn = BFB_SinTable5[k];
    const int32_t ox = int32_t(BFB_RoundShift64(cs * lx - sn * ly, 16));
    const int32_t oy = int32_t(BFB_RoundShift64(sn * lx + cs * ly, 16));
    *rect = {(cx + ox - (block->width >> 1)) & ~1, (cy + oy - (block->height >> 1)) & ~1, block->width,
             block->height};
}

// A rect inside the image leaves everything as it is. Otherwise block and templ are replaced by
// their cut parts, or freed when the result is not SFB_OK, so the caller must not read them then.
SFBResult BFB_ClipEyePatch(BFBCore *core, BFBRect *rect, SFBImage *block, SFBImage *templ)
{
    const int32_t Ws = core->width, Hs = core->height;
    const int32_t x = rect->x, y = rect->y, w = rect->width, h = rect->height;
    if (x >= 0 && y >= 0 && w > 0 && h > 0 && int64_t(x) + w <= Ws && int64_t(y) + h <= Hs)
        return SFB_OK;
    SFBAllocator *alloc = core->allocator;
    const int32_t MW = block->width, MH = block->height, TW = templ->width, TH = templ->height;
    const int32_t x1 = std::clamp(x, 0, Ws - 1), y1 = std::clamp(y, 0, Hs - 1);
    const int32_t aw = std::min(Ws - x1, std::max(w, 0)), ah = std::min(Hs - y1, std::max(h, 0));
    const int32_t u = std::clamp(x1 - x, 0, MW - 1), t = std::clamp(y1 - y, 0, MH - 1);
    const int32_t cw = std::min(MW - u, std::max(aw, 0)), ch = std::min(MH - t, std::max(ah, 0));
    // The template has its own size, so the cut is carried over by a ratio with 10 fractional
    // bits. A block 60 wide at x = -10 loses 10 columns and keeps 50; with a template 120 wide the
    // ratio is 2048, so the template is cut from column 20, 100 wide.
    const int64_t fx = int64_t(uint32_t(TW) * 1024u / uint32_t(std::max(MW, 1)));
    const int64_t fy = int64_t(uint32_t(TH) * 1024u / uint32_t(std::max(MH, 1)));
    auto scaled = [](int64_t v, int64_t f) {
        return int32_t(std::max<int64_t>(0, BFB_RoundShift64(v * f, 10)));
    };
    const int32_t tx = std::min(TW - 1, scaled(u, fx)), ty = std::min(TH - 1, scaled(t, fy));
    const int32_t tw = std::min(TW - tx, scaled(cw, fx)), th = std::min(TH - ty, scaled(ch, fy));
    if (cw <= 0 || ch <= 0 || tw <= 0 || th <= 0) {
        // Nothing of the patch lies inside the image.
        BFB_FreeImage(alloc, block);
        BFB_FreeImage(alloc, templ);
        *rect = {x1, y1, 0, 0};
        return SFB_NOTHING_TO_DO;
    }
    SFBImage cutBlock{}, cutTempl{};
    const BFBRect blockPart{u, t, cw, ch}, templPart{tx, ty, tw, th};
    SFBResult r = BFB_CropImage(alloc, &blockPart, block, &cutBlock);
    if (r == SFB_OK)
        r = BFB_CropImage(alloc, &templPart, templ, &cutTempl);
    if (r != SFB_OK) {
        BFB_FreeImage(alloc, &cutBlock);
        BFB_FreeImage(alloc, &cutTempl);
        BFB_FreeImage(alloc, block);
        BFB_FreeImage(alloc, templ);
        return r;
    }
    BFB_FreeImage(alloc, block);
    BFB_FreeImage(alloc, templ);
    *block = cutBlock;
    *templ = cutTempl;
    *rect = {x + u, y + t, cw, ch};
    return SFB_OK;
}

SFBResult BFB_EyeCirclesApply(BFBCore *core, const BFBRect *rect, const SFBImage *block,
                              const SFBImage *templ)
{
    SFBImage &img = core->image;
    int32_t step = 1, offset = 0;
    if (!BFB_LumaLayout(img.format, &step, &offset) || img.format == SFB_FORMAT_GREY)
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t w = rect->width, h = rect->height;
    // The loops below write through raw pointers, so the rect must lie wholly inside the image.
    // The sums are 64 bit so that a large position cannot wrap past the test.
    if (w <= 0 || h <= 0 || rect->x < 0 || rect->y < 0 || int64_t(rect->x) + w > img.width ||
        int64_t(rect->y) + h > img.height || !BFB_ImageIsValid(block) || !BFB_ImageIsValid(templ))
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *alloc = core->allocator;
    SFBImage G1{}, G2{};
    // The two blurs differ only in size, which follows the rect's width: 90 pixels give 10 and 3.
    SFBResult r = BFB_RegionBlurDiffAlloc(core, rect, uint32_t(std::max(3, w / 9)), &G1);
    if (r == SFB_OK)
        r = BFB_RegionBlurDiffAlloc(core, rect, uint32_t(std::max(3, w / 80)), &G2);
    if (r != SFB_OK) {
        BFB_FreeImage(alloc, &G1);
        BFB_FreeImage(alloc, &G2);
        return r;
    }
    // The mean of the coarse blur under the block, every second row and column.
    int64_t sum = 0, n = 0;
    const int32_t bh = std::min(block->height, h), bw = std::min(block->width, w);
    for (int32_t j = 0; j < bh; j += 2) {
        const uint8_t *b = block->planes[0].data + size_t(j) * size_t(block->planes[0].stride);
        const uint8_t *g = G1.planes[0].data + size_t(j) * size_t(G1.planes[0].stride);
        for (int32_t i = 0; i < bw; i += 2)
            if (b[i]) {
                sum += g[i];
                ++n;
            }
    }
    uint8_t T[256];
    // With no pixel under the block the mean counts as 0 and the curve changes nothing.
    liftCurve(n ? int32_t(sum / n) : 0, T);
    // The level as a 16-bit fraction: 255 gives 65536, which passes the template value through
    // whole, and 0 gives no correction.
    const int64_t K = int64_t(core->eyeCirclesLevel) * 65536 / 255;
    const int32_t TW = templ->width, TH = templ->height;
    const uint32_t stepX = uint32_t((uint64_t(TW) << 16) / uint32_t(w));
    const uint32_t stepY = uint32_t((uint64_t(TH) << 16) / uint32_t(h));
    uint32_t accY = 0;
    for (int32_t j = 0; j < h; ++j, accY += stepY) {
        uint8_t *p = img.planes[0].data + size_t(rect->y + j) * size_t(img.planes[0].stride) +
                     size_t(rect->x) * size_t(step) + size_t(offset);
        const uint8_t *g1 = G1.planes[0].data + size_t(j) * size_t(G1.planes[0].stride);
        const uint8_t *g2 = G2.planes[0].data + size_t(j) * size_t(G2.planes[0].stride);
        const uint8_t *t = templ->planes[0].data + size_t(std::min<uint32_t>(accY >> 16, uint32_t(TH - 1))) *
                                                       size_t(templ->planes[0].stride);
        uint32_t accX = 0;
        for (int32_t i = 0; i < w; ++i, accX += stepX, p += step) {
            const int32_t Y = *p;
            // The lifted coarse blur replaces the local tone, while the pixel's difference from
            // the fine blur is kept as skin detail. With the curve for f = 100, Y = 55, g1 = 58
            // and g2 = 57 give 55 + 87 - 57 = 85.
            const int32_t N = std::clamp(Y + T[g1[i]] - g2[i], 0, 255);
            // The correction only lightens.
            if (Y >= N)
                continue;
            const int64_t tv = t[std::min<uint32_t>(accX >> 16, uint32_t(TW - 1))];
            // Rounded: truncating Y x 255 x 257 / 65536 would darken by one level
            // every pixel the correction does not lift (all of them at level 0).
            *p = uint8_t(((Y * 255 + (N - Y) * ((K * tv) >> 16)) * 257 + 32768) >> 16);
        }
    }
    BFB_FreeImage(alloc, &G1);
    BFB_FreeImage(alloc, &G2);
    return SFB_OK;
}

SFBResult BFB_EyeCirclesStep(BFBCore *core)
{
    SFBAllocator *alloc = core->allocator;
    SFBImage T{};
    SFBResult code = BFB_TemplateImage(alloc, &BFB_EyeCircleTemplates, 0, &T);
    if (code != SFB_OK) {
        BFB_FreeImage(alloc, &T);
        return code;
    }
    const bool rescale = !core->noAnalysisImage;
    for (int32_t i = 0; i < core->runFaceCount && core->runFaces; ++i) {
        // The boxes must be in the coordinates of core->image, as the rects built from them index
        // its pixels.
        BFBFace face = core->runFaces[i];
        if (rescale)
            BFB_MakeCoreFace(&core->runFaces[i], &face, int32_t(core->scale[0]), int32_t(core->scale[1]));
        // The angle is taken from both boxes, so a face lacking either is skipped whole.
        if (face.leftEyeBox.width == 0 || face.rightEyeBox.width == 0)
            continue;
        int32_t angle = 0;
        BFB_EyeLineAngle(&face.leftEyeBox, &face.rightEyeBox, face.angle, &angle, nullptr);
        for (const BFBRect *eye : {&face.leftEyeBox, &face.rightEyeBox}) {
            uint8_t *turned = nullptr;
            int32_t tw = 0, th = 0;
            SFBImage R{}, E{};
            BFBRect rect{};
            SFBResult r =
                BFB_RotateGray(alloc, T.planes[0].data, T.width, T.height, -angle, &turned, &tw, &th);
            if (r == SFB_OK) {
                // R takes over the turned buffer, which is released through it below.
                R.format = SFB_FORMAT_GREY;
                R.width = tw;
                R.height = th;
                R.planes[0] = {tw, turned};
                BFB_RotatedEyeRegion(alloc, eye, angle, &E, &rect);
                // A block with an extent that could not be made: out of memory.
                const bool blockWanted = ((eye->width + (eye->width >> 1)) & ~1) > 0 &&
                                         ((eye->height - (eye->height >> 2)) & ~1) > 0;
                // The extent test repeats the block size formulas of BFB_RotatedEyeRegion and has
                // to change with them. An eye box 1 pixel high gives 0 and is passed over without
                // an error.
                if (!BFB_ImageIsValid(&E) && blockWanted)
                    r = SFB_OUT_OF_MEMORY;
                if (BFB_ImageIsValid(&E)) {
                    r = BFB_ClipEyePatch(core, &rect, &E, &R);
                    if (r == SFB_OK && rect.width > 0 && rect.height > 0)
                        r = BFB_EyeCirclesApply(core, &rect, &E, &R);
                }
            }
            BFB_FreeImage(alloc, &E);
            BFB_FreeImage(alloc, &R);
            // An eye that failed is reported; the other eyes are still treated.
            if (r != SFB_OK && r != SFB_NOTHING_TO_DO && code == SFB_OK)
                code = r;
        }
    }
    BFB_FreeImage(alloc, &T);
    return code;
}
