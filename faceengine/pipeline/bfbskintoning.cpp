/*
 * Recolours skin by getting a coarse skin mask and running three tone curves over the image
 * through it. BFB_SkinToning owns the buffers and frees them whatever the outcome; in between,
 * tone() picks the largest face, gets the mask, blurs it, shapes it with allSkin or facesOnly,
 * builds the curves, clears the eyes and runs the kernel. The mask lives in the core's scratch[0]
 * and is edited in place, so each step builds on the one before and their order matters.
 */
#include "faceengine/pipeline/bfbskintoning.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfbskinmodel.h"
#include "faceengine/analysis/bfbtoningkernel.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"
#include "faceengine/util/bfbtonecurves.h"

// Tenths of the luma pull: full for a mean luma of 110 to 159, down to 6 below 80 and from 240 up.
const uint8_t BFB_ToningLumaFactor1[26] = {6,  6,  6,  6, 6, 6, 6, 6, 7, 8, 9, 10, 10,
                                           10, 10, 10, 9, 8, 8, 8, 8, 7, 7, 7, 6,  6};
// Bright faces keep the full pull here: 6 tenths below 100, then 7, 8 and 9, and 10 from 130 up.
const uint8_t BFB_ToningLumaFactor4[26] = {6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  7,  8,  9,
                                           10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

namespace
{

// Entry k pulled from k toward the curve by w / 4096 (weights above 4096
// extrapolate; the result stays a byte).
void blendCurve(const uint8_t *curve, int32_t w, uint8_t out[256])
{
    // With w 2048, entry 100 with curve value 200 becomes (200 x 2048 + 100 x 2048) / 4096 = 150.
    // The clamp is needed because type 4 passes weights above 4096, where the sum can leave 0..255
    // and would wrap in the byte.
    for (int32_t k = 0; k < 256; ++k)
        out[k] = uint8_t(std::clamp((int32_t(curve[k]) * w + k * (4096 - w)) / 4096, 0, 255));
}

void identity(uint8_t out[256])
{
    for (int32_t k = 0; k < 256; ++k)
        out[k] = uint8_t(k);
}

// A box blur whose window is kept within the image: a mask a few cells tall
// would otherwise refuse the blur and end the step.
SFBResult blurFit(BFBCore *core, SFBImage *img, uint32_t window, int32_t count)
{
    const uint32_t side = uint32_t(std::min(img->width, img->height));
    // Cut to the largest odd size that fits: a side of 16 gives 15, a side of 15 gives 15. A
    // window that already fits passes unchanged, even or odd.
    if (window > side)
        window = (side & 1) ? side : side - 1;
    return BFB_RepeatBoxBlur(core, img, window, count);
}

struct Model {
    int32_t size = 0; // S, analysis pixels
    int32_t ym = 130, sat = 557;
};

int32_t longer(const BFBRect &r)
{
    return std::max(r.width, r.height);
}

// Mode 2: faces keep their own mask, skin elsewhere gets the window mean.
SFBResult allSkin(BFBCore *core, SFBImage &M, SFBImage &T, int32_t sMask)
{
    const int32_t W8 = M.width, H8 = M.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    std::memset(T.planes[0].data, 255, size_t(W8) * size_t(H8));
    // One 10-bit scale, taken from the longer sides, serves both axes.
    const int32_t s = std::max(W8, H8) * 1024 / std::max(std::max(Wa, Ha), 1);
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid)
            continue;
        BFBRect b;
        BFB_ScaleRect(&e.face.rect, &b, s, s);
        // The hole is two thirds of the face's width, centred, and ends a little above the chin
        // side of the box: a scaled face 30 wide and 36 high gives a hole 20 wide, 33 high,
        // starting 5 in.
        const int32_t w3 = b.width / 3;
        BFBRect hole = {b.x + w3 / 2, b.y, b.width - w3, b.height - (b.width - w3) / 6};
        BFB_ClampRectToImage(&hole, W8, H8);
        BFB_FillRect(&hole, &T, 0);
    }
    const uint32_t window = uint32_t(std::max(sMask / 8, 3));
    // Turns the hard step between hole (0) and surroundings (255) into a ramp, so that no seam
    // shows around the face.
    SFBResult r = blurFit(core, &T, window, 2);
    if (r != SFB_OK)
        return r;
    // Made odd so the window centres on its cell with v cells on each side: 12 gives n 13 and v 6.
    const int32_t n = int32_t(window | 1u), v = n / 2;
    SFBAllocator *a = core->allocator;
    const size_t cols = size_t(W8) + 1;
    // One row and one column more than the mask, for the empty sums before cell 0. The sums are
    // complete before the loop starts, which is why M can be overwritten in place below.
    auto *sums = static_cast<uint32_t *>(a->ops->allocate(a, uint32_t(cols * (size_t(H8) + 1) * 4)));
    if (!sums)
        return SFB_OUT_OF_MEMORY;
    const BFBRect all = {0, 0, W8, H8};
    BFB_IntegralImage(uint32_t(W8), M.planes[0].data, &all, sums);
    for (int32_t y = 0; y < H8; ++y) {
        const int32_t r0 = std::max(0, y - v), r1 = std::min(H8 - 1, y + v);
        uint8_t *m = M.planes[0].data + size_t(y) * size_t(W8);
        const uint8_t *t = T.planes[0].data + size_t(y) * size_t(W8);
        for (int32_t x = 0; x < W8; ++x) {
            const int32_t c0 = std::max(0, x - v), c1 = std::min(W8 - 1, x + v);
            const uint32_t S =
                sums[size_t(r1 + 1) * cols + size_t(c1 + 1)] - sums[size_t(r0) * cols + size_t(c1 + 1)] -
                sums[size_t(r1 + 1) * cols + size_t(c0)] + sums[size_t(r0) * cols + size_t(c0)];
            // Divides by the cells that lie inside the mask, so windows clipped at the border keep
            // a true mean.
            const int32_t A = int32_t(S / uint32_t((r1 - r0 + 1) * (c1 - c0 + 1)));
            // Adding 127, then x 257 >> 16, is a rounded division by 255. With t 255 the cell
            // takes the mean (A 100: 25627 x 257 >> 16 = 100); with t 0 it keeps its own value.
            m[x] = uint8_t(((A * t[x] + 127 + (255 - t[x]) * m[x]) * 257) >> 16);
        }
    }
    a->ops->free(a, sums);
    return SFB_OK;
}

// Mode 1: the mask limited to soft boxes around the faces; the region is their
// grown union.
SFBResult facesOnly(BFBCore *core, SFBImage &M, SFBImage &T, int32_t sMask, BFBRect *region)
{
    const int32_t W8 = M.width, H8 = M.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    std::memset(T.planes[0].data, 0, size_t(W8) * size_t(H8));
    const int32_t sx = W8 * 1024 / std::max(Wa, 1), sy = H8 * 1024 / std::max(Ha, 1);
    bool any = false;
    int32_t ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid)
            continue;
        BFBFace f;
        BFB_MakeCoreFace(&e.face, &f, sx, sy);
        const int k = BFB_PercentTableIndex(std::clamp(f.angle, -180, 180));
        const int32_t cosA = BFB_CosTable5Percent[k], sinA = BFB_SinTable5Percent[k];
        const int32_t h = f.rect.height, w = f.rect.width;
        // a and b push the box edges apart, c and d shift the whole box with the face's angles.
        // For cosA 100, sinA 0, second angle 45 and a face 40 by 40: a = 10, b = 0, c = 0, d = 5.
        const int32_t a = std::abs((h / 4) * cosA / 100), b = std::abs((w / 4) * sinA / 100);
        const int32_t s = (f.secondAngle == 45 || f.secondAngle == 90)     ? 1
                          : (f.secondAngle == -45 || f.secondAngle == -90) ? -1
                                                                           : 0;
        const int32_t c = sinA * ((h * s) / 8) / 100, d = ((w * s) / 8) * cosA / 100;
        // On a tiny face the quarters above round to almost nothing, so a fixed 3 cells are added
        // on each side.
        const int32_t extra = w < 12 ? 3 : 0;
        BFBRect box;
        BFB_ClampRect(&box, &f.rect, c - a - extra, d - b - extra, c + a + extra, d + b + extra, W8, H8,
                      SFB_FORMAT_GREY);
        if (box.width <= 0 || box.height <= 0)
            continue;
        BFB_FillRect(&box, &T, 255);
        if (!any) {
            ux0 = box.x, uy0 = box.y, ux1 = box.x + box.width, uy1 = box.y + box.height;
            any = true;
        } else {
            ux0 = std::min(ux0, box.x), uy0 = std::min(uy0, box.y);
            ux1 = std::max(ux1, box.x + box.width), uy1 = std::max(uy1, box.y + box.height);
        }
    }
    // Without entries there is no box to limit the mask to: it is softened and used whole, and T
    // is not applied.
    if (core->entryCount == 0) {
        *region = {0, 0, W8, H8};
        return blurFit(core, &M, uint32_t(std::max(sMask / 8, 3)), 1);
    }
    const SFBResult r = blurFit(core, &T, uint32_t(std::max(sMask / 4, 3)), 3);
    if (r != SFB_OK)
        return r;
    if (!any) {
        *region = {0, 0, W8, H8};
    } else {
        // The growth matches the reach of the three blur passes above, so the soft rim of the
        // boxes stays inside the region. For sMask 80 the window is 20, three passes reach 3 x 10
        // = 30 cells, and g is 30.
        const int32_t g = std::max(3 * sMask / 8, 3);
        const int32_t x = std::max(0, ux0 - g), y = std::max(0, uy0 - g);
        *region = {x, y, std::min(W8, ux1 + g) - x, std::min(H8, uy1 + g) - y};
    }
    const size_t n = size_t(W8) * size_t(H8);
    uint8_t *m = M.planes[0].data;
    const uint8_t *t = T.planes[0].data;
    for (size_t i = 0; i < n; ++i)
        m[i] = uint8_t((m[i] * t[i]) >> 8);
    return SFB_OK;
}

// The eyes keep their colour: a brown iris is skin-coloured, and the coarse
// mask reaches it from the lids. Every mask sample that weighs on a pixel of
// an eye box is cleared.
void clearEyes(BFBCore *core, SFBImage &M)
{
    const int32_t W = core->image.width, H = core->image.height;
    const int32_t sx = W * 1024 / std::max(int32_t(core->analysisWidth), 1);
    const int32_t sy = H * 1024 / std::max(int32_t(core->analysisHeight), 1);
    // Image pixels per mask cell, about 8.
    const int32_t cell = std::max(W / M.width, 1);
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid)
            continue;
        for (const BFBRect *eye : {&e.face.leftEyeBox, &e.face.rightEyeBox}) {
            if (eye->width <= 0 || eye->height <= 0)
                continue;
            BFBRect b;
            BFB_ScaleRect(eye, &b, sx, sy);
            BFBRect cells = {b.x / cell, b.y / cell, 0, 0};
            // Runs one cell past the one holding the last eye pixel, since that neighbour also
            // weighs on it. With cell 8 and an eye at x 20, 10 wide, the cells are 2 to 29 / 8 + 1
            // = 4, so the width is 3.
            cells.width = (b.x + b.width - 1) / cell + 2 - cells.x;
            cells.height = (b.y + b.height - 1) / cell + 2 - cells.y;
            BFB_ClampRectToImage(&cells, M.width, M.height);
            BFB_FillRect(&cells, &M, 0);
        }
    }
}

SFBResult tone(BFBCore *core, SFBImage &T)
{
    SFBImage &M = core->scratch[0];
    const int32_t W = core->image.width, H = core->image.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    const int32_t W8 = M.width, H8 = M.height;
    Model model;
    const BFBFaceEntry *largest = nullptr;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        // The strict comparison keeps the first of equally large faces and passes over a face of
        // size 0, so the divisions by model.size below are defined.
        if (e.valid && longer(e.face.rect) > model.size) {
            model.size = longer(e.face.rect);
            largest = &e;
        }
    }
    // The mode of this run only: the caller's setting holds for the next one.
    int32_t mode = core->toningMode;
    int64_t lumaTerm = BFB_DEFAULT_LUMA_TERM, chromaTerm = BFB_DEFAULT_CHROMA_TERM;
    BFBSkinModel skin; // the default model until a face gives its own
    SFBResult r;
    if (!largest) {
        if (!(core->flags & 1))
            return SFB_NOTHING_TO_DO;
        r = BFB_SkinProbabilityMap(core, &core->small, BFB_DEFAULT_SKIN_MEAN, BFB_DEFAULT_SKIN_AXES,
                                   BFB_DEFAULT_CHROMA_TERM);
        model.size = std::max(Wa, Ha) / 5;
    } else {
        if (core->toningType == 5)
            mode = 1;
        // Tested after type 5 so that a close-up wins over it. With a longer side of 640, a face
        // of 247 gives 6400 / 247 = 25 and switches to mode 2; one of 246 gives 26 and does not.
        if (std::max(Wa, Ha) * 10 / model.size < 26)
            mode = 2;
        r = BFB_FaceSkinModel(core, &largest->face, &lumaTerm, &chromaTerm, &skin);
    }
    if (r != SFB_OK)
        return r;
    // Both terms carry 12 fractional bits; the curves take whole numbers.
    model.ym = int32_t(BFB_RoundShift64(lumaTerm, 12));
    model.sat = int32_t(BFB_RoundShift64(chromaTerm, 12));

    r = BFB_AllocGrayImage(core->allocator, &T, W8, H8);
    if (r != SFB_OK)
        return r;
    // The face size in mask cells, from which the blur windows follow: 200 of 640 analysis pixels
    // on a mask 160 wide is 50, giving windows of 50 / 12 = 4 and 50 / 16 = 3.
    const int32_t sMask = model.size * W8 / std::max(Wa, 1);
    r = blurFit(core, &M, uint32_t(std::max(sMask / 12, 3)), 1);
    if (r == SFB_OK && sMask / 16 > 1)
        r = blurFit(core, &M, uint32_t(sMask / 16), 1);
    if (r != SFB_OK)
        return r;
    BFBRect region = {0, 0, W8, H8};
    r = mode == 2 ? allSkin(core, M, T, sMask) : facesOnly(core, M, T, sMask, &region);
    if (r != SFB_OK)
        return r;

    uint8_t cy[256], ccb[256], ccr[256];
    BFB_ToningCurves(core->toningType, core->toningLevel, model.ym, model.sat, core->toningColour, cy, ccb,
                     ccr);
    BFBRect box;
    BFB_ScaleRect(&region, &box, W * 1024 / W8, H * 1024 / H8);
    // A region that aligns to nothing has nothing to tone.
    const int32_t x0 = box.x & ~7, y0 = box.y & ~7;
    // These corners serve the test alone; the kernel gets the box itself. A box at x 9, 5 wide,
    // gives x0 = 8 and x1 = 15 & ~7 = 8, hence nothing to do.
    const int32_t x1 = std::min((box.x + box.width + 1) & ~7, W & ~7);
    const int32_t y1 = std::min((box.y + box.height + 1) & ~7, H & ~7);
    if (x1 <= x0 || y1 <= y0)
        return SFB_NOTHING_TO_DO;
    // Has to come after the last blur, which would spread skin from the lids back over the cleared
    // cells.
    clearEyes(core, M);
    SFBAllocator *a = core->allocator;
    auto *gate = static_cast<uint8_t *>(a->ops->allocate(a, 65536));
    if (!gate)
        return SFB_OUT_OF_MEMORY;
    r = BFB_SkinChromaGate(&core->small, &skin, gate);
    if (r == SFB_OK)
        r = BFB_ToningKernel(&core->image, &box, cy, ccb, ccr, M.planes[0].data, W8, H8, gate);
    a->ops->free(a, gate);
    return r;
}

} // namespace

void BFB_ToningCurves(int32_t type, int32_t level, int32_t ym, int32_t sat, const uint8_t colour[2],
                      uint8_t y[256], uint8_t cb[256], uint8_t cr[256])
{
    // Level 255 gives 4080, just short of the full 4096.
    const int32_t w = level * 16;
    // Keeps the index within the 26 table entries.
    const int32_t band = std::clamp(ym / 10, 0, 25);
    switch (type) {
    case 1: {
        // Type 1 starts from a raised level, so level 0 still pulls with 30 x 16 = 480.
        const int32_t w1 = std::min(level + 30, 255) * 16;
        blendCurve(BFB_ToningCurve11, (BFB_ToningLumaFactor1[band] * 4096 / 10) * w1 >> 12, y);
        blendCurve(BFB_ToningCurve9, w1, cb);
        blendCurve(BFB_ToningCurve8, w1, cr);
        break;
    }
    case 2:
        blendCurve(BFB_ToningCurve10, w, y);
        blendCurve(BFB_ToningCurve9, w, cb);
        blendCurve(BFB_ToningCurve8, w, cr);
        break;
    case 3:
        blendCurve(BFB_ToningCurve7, w, y);
        blendCurve(BFB_ToningCurve6, w, cb);
        blendCurve(BFB_ToningCurve5, w, cr);
        break;
    case 4:
        blendCurve(BFB_ToningCurve4, (BFB_ToningLumaFactor4[band] * 4096 / 10) * w >> 12, y);
        if (sat <= 600) {
            // The pull weakens as the face's chroma distance grows: v is 1200 thousandths at 200
            // or less, 700 at 400 and 200 at 600. At 1200 and level 255 the weight is 4895, beyond
            // the curve itself.
            const int32_t c = std::max(sat, 200), v = 1700 - 5 * c / 2;
            blendCurve(BFB_ToningCurve5, (v * 4096 / 1000) * w >> 12, cr);
            if (c < 400)
                blendCurve(BFB_ToningCurve5, ((9 * v / 10) * 4096 / 1000) * w >> 12, cb);
            else
                blendCurve(BFB_ToningCurve2, w * 2703 >> 12, cb);
        } else {
            // A face this colourful keeps its Cb and has its Cr drawn toward the other curve
            // instead.
            identity(cb);
            blendCurve(BFB_ToningCurve2, w, cr);
        }
        break;
    case 5: {
        identity(y);
        // At level 255 this is 2717 of 4096, so the chosen colour replaces at most about two
        // thirds of the pixel's own chroma.
        const int32_t a = level * 2728 >> 8;
        const int32_t dcb = colour[0] - 128, dcr = colour[1] - 128;
        // Squared distance of the chosen colour from neutral, which opens the limits below. A
        // neutral 128, 128 gives r 0, so lo = hi = k and both chroma curves become the identity.
        const int32_t r = std::min(dcb * dcb + dcr * dcr, 3200);
        for (int32_t k = 0; k < 256; ++k) {
            const int32_t lo = (BFB_ToningCurve1[k] * r + k * (3200 - r)) / 3200;
            const int32_t hi = (BFB_ToningCurve0[k] * r + k * (3200 - r)) / 3200;
            // The upper limit is applied last and wins should the two cross.
            cb[k] = uint8_t(std::min(std::max((colour[0] * a + k * (4096 - a)) >> 12, lo), hi));
            cr[k] = uint8_t(std::min(std::max((colour[1] * a + k * (4096 - a)) >> 12, lo), hi));
        }
        break;
    }
    default:
        identity(y);
        identity(cb);
        identity(cr);
        break;
    }
}

SFBResult BFB_SkinToning(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    // One eighth, rounded down: 1920 gives 240. The 64-bit product keeps wide images from
    // overflowing.
    const int32_t W8 = int32_t((int64_t(core->image.width) * 65536) >> 19);
    const int32_t H8 = int32_t((int64_t(core->image.height) * 65536) >> 19);
    // The small copy is rebuilt so that the mask is measured on the image as the earlier steps
    // left it.
    BFB_FreeImage(a, &core->small);
    SFBResult r = BFB_CopyImage(a, &core->image, core->smallWidth, core->smallHeight, &core->small);
    if (r == SFB_OK) {
        core->smallWidth = core->small.width;
        core->smallHeight = core->small.height;
        core->ownsSmall = 1;
        BFB_FreeImage(a, &core->scratch[0]);
        r = BFB_AllocGrayImage(a, &core->scratch[0], W8, H8);
    }
    // Empty from the start, because it is freed below even when tone() did not get as far as
    // allocating it.
    SFBImage T{};
    if (r == SFB_OK) {
        std::memset(core->scratch[0].planes[0].data, 0, size_t(W8) * size_t(H8));
        r = tone(core, T);
    }
    BFB_FreeImage(a, &T);
    BFB_FreeImage(a, &core->scratch[0]);
    BFB_FreeImage(a, &core->small);
    return r;
}
