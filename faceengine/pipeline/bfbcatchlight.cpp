/*
 * Adds a highlight to both eyes of each prepared face by lightening the image through a small
 * template. BFB_Catchlight decodes the template for the chosen mode once, then hands it with each
 * usable face to catchlightFace. There the stored eye records are scaled to the current face, the
 * template is cut to the lid opening, rotated and shrunk, and the result is blended into a square
 * around each iris. The strength follows from how bright the image already is inside the two
 * squares. SFB_NOTHING_TO_DO from one face only skips that face, while any other failure ends the
 * run.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/image/bfbtemplate.h"
#include "faceengine/pipeline/bfbeyeenhance.h"
#include "faceengine/pipeline/bfbeyesteps.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Multiplies by a 10-bit fixed-point factor, where 1024 means 1.0, so 20 at 1536 gives 30. The
// product is formed in 64 bits and cannot overflow for 32-bit inputs.
int32_t scaled(int32_t v, int32_t s)
{
    return int32_t(BFB_RoundShift64(int64_t(v) * s, 10));
}

// A grey image over a buffer the rotation allocated.
SFBImage greyOver(uint8_t *data, int32_t w, int32_t h)
{
    // The stride equals the width, so the buffer must hold tightly packed rows. The image only
    // borrows data; whoever owns the buffer still has to free it.
    SFBImage g{};
    g.format = SFB_FORMAT_GREY;
    g.width = w;
    g.height = h;
    g.planes[0] = {w, data};
    return g;
}

// Copies of the part of a grey image inside (x, y, w, h).
SFBResult cropGrey(SFBAllocator *alloc, const SFBImage &src, const BFBRect &part, SFBImage *out)
{
    return BFB_CropImage(alloc, &part, &src, out);
}

// Lightens the square with the light and mask patch centred in it; a patch
// reaching past the square or the image is cut to the part inside both.
SFBResult lightenInSquare(BFBCore *core, const SFBImage &light, const SFBImage &mask, const BFBRect &square,
                          int32_t strength)
{
    BFBBlendLighten blend = core->blendLighten;
    // Without a blend function set on the core, the choice depends on the pixel layout: family 2
    // formats other than planar 4:2:2 take the 422 variant, the rest the general one.
    if (!blend)
        blend = SFB_FormatFamily(core->image.format) == 2 && core->image.format != SFB_FORMAT_YCBCR422_PLANAR
                    ? BFB_BlendLighten422
                    : BFB_BlendLighten;
    const int32_t pw = light.width, ph = light.height;
    // The added 1 rounds an odd gap up: a 20-wide patch in a 21-wide square starts at column 1. A
    // patch wider than the square gets a start before the square's edge, which the clipping below
    // cuts off.
    const int32_t left = square.x + (square.width - pw + 1) / 2,
                  top = square.y + (square.height - ph + 1) / 2;
    const int32_t x0 = std::max({left, square.x, 0}), y0 = std::max({top, square.y, 0});
    const int32_t x1 = std::min({left + pw, square.x + square.width, core->width});
    const int32_t y1 = std::min({top + ph, square.y + square.height, core->height});
    // A patch with no visible part is not an error, so the face still counts as handled.
    if (x1 <= x0 || y1 <= y0)
        return SFB_OK;
    const BFBRect inside{x0, y0, x1 - x0, y1 - y0};
    // The common case blends the patch as it is; copies are made only when some of it was cut
    // away.
    if (inside.x == left && inside.y == top && inside.width == pw && inside.height == ph) {
        BFBRect placed{left, top, pw, ph};
        return blend(core, &core->image, &light, &mask, &placed, strength);
    }
    SFBAllocator *alloc = core->allocator;
    SFBImage l{}, m{};
    // The same area in patch coordinates. Light and mask must be cut with the same rectangle, or
    // the opacity would shift against the light.
    const BFBRect part{x0 - left, y0 - top, inside.width, inside.height};
    SFBResult r = cropGrey(alloc, light, part, &l);
    if (r == SFB_OK)
        r = cropGrey(alloc, mask, part, &m);
    if (r == SFB_OK) {
        BFBRect placed = inside;
        r = blend(core, &core->image, &l, &m, &placed, strength);
    }
    // Reached after a failed crop too, which is why both images start out zeroed.
    BFB_FreeImage(alloc, &l);
    BFB_FreeImage(alloc, &m);
    return r;
}

// The per-run template planes: light A and opacity B.
struct CatchTemplate {
    SFBImage A{}, B{};
    int32_t w = 0, h = 0;
};

// Decodes the template for a mode counted from 1; BFB_Catchlight has checked the range before the
// table is indexed. The caller frees both planes, also after a failure, since A may be allocated
// when B is not.
SFBResult loadTemplate(SFBAllocator *alloc, int32_t mode, CatchTemplate *t)
{
    BFBDecodedTemplate *d = BFB_DecodeTemplate(alloc, &BFB_CatchlightTemplates.templates[mode - 1]);
    if (!d)
        return SFB_OUT_OF_MEMORY;
    // Stays the answer when the decoded template lacks a plane or has an unacceptable size, so
    // those cases report the same code as a failed allocation.
    SFBResult r = SFB_OUT_OF_MEMORY;
    // With both sides at most 65535 the plane size is at most 4294836225, which still fits 32
    // bits.
    if (d->firstPlanePresent && d->secondPlanePresent && d->width > 0 && d->height > 0 && d->width < 65536 &&
        d->height < 65536) {
        t->w = int32_t(d->width);
        t->h = int32_t(d->height);
        const size_t plane = size_t(t->w) * size_t(t->h);
        // The pixels follow the header directly: one plane of w * h bytes, then the second. Each
        // is copied in one piece, which needs a destination stride equal to w.
        const uint8_t *first = reinterpret_cast<const uint8_t *>(d + 1);
        r = BFB_AllocGrayImage(alloc, &t->A, t->w, t->h);
        if (r == SFB_OK)
            r = BFB_AllocGrayImage(alloc, &t->B, t->w, t->h);
        if (r == SFB_OK) {
            std::memcpy(t->A.planes[0].data, first, plane);
            std::memcpy(t->B.planes[0].data, first + plane, plane);
        }
    }
    alloc->ops->free(alloc, d);
    return r;
}

// One face: the fitted light and mask, then both squares lightened. 97 when the
// face is skipped (eyes too small for a patch).
SFBResult catchlightFace(BFBCore *core, const CatchTemplate &ct, const BFBFaceData &data,
                         const BFBRect &faceBox)
{
    SFBAllocator *alloc = core->allocator;
    const int32_t W = core->width, H = core->height, w = ct.w, h = ct.h;
    // Ratio of the current face width to the width the eye records were measured at. A face 300
    // wide, measured at 200, gives 1536, so a radius of 20 becomes 30. An unset width gives 0,
    // which makes both radii 0 and skips the face below.
    const int32_t s = data.catchFaceWidth ? int32_t(int64_t(faceBox.width) * 1024 / data.catchFaceWidth) : 0;
    BFBEyeRecord eyes[2];
    BFB_ScaleEyeRecord(&data.catchLeftEye, &eyes[0], s, s);
    BFB_ScaleEyeRecord(&data.catchRightEye, &eyes[1], s, s);
    // Lid heights relative to the iris centre (columns for a face turned a quarter).
    const bool turned = data.eyeQuadrant == 90 || data.eyeQuadrant == -90;
    // Saved before the face offset is added, because the lid limits stay relative to the face box
    // and are compared with these values.
    int32_t centreAlongLids[2];
    for (int k = 0; k < 2; ++k) {
        centreAlongLids[k] = turned ? eyes[k].centreX : eyes[k].centreY;
        eyes[k].centreX += faceBox.x;
        eyes[k].centreY += faceBox.y;
    }
    const int32_t half = (eyes[0].radius + eyes[1].radius) >> 1;
    if (half <= 0)
        return SFB_NOTHING_TO_DO;
    BFBRect sq[2];
    for (int k = 0; k < 2; ++k) {
        const int32_t cx = eyes[k].centreX, cy = eyes[k].centreY;
        // Both ends are held inside the image, so a square at the border is smaller and no longer
        // centred on the iris. Well inside, centre 100 and half 12 give start 88 and width 24.
        const int32_t x0 = std::max(cx - half, 0), y0 = std::max(cy - half, 0);
        sq[k] = {x0, y0, std::min(cx + half, W - 1) - x0, std::min(cy + half, H - 1) - y0};
        // The size is tested after alignment, and that test also keeps the division for t below
        // away from zero.
        BFB_AlignRectToFormat(&sq[k], core->image.format);
        if (sq[k].width <= 0 || sq[k].height <= 0)
            return SFB_NOTHING_TO_DO;
    }
    // Converts image pixels to template pixels, taking the smallest square side so one mask serves
    // both eyes. A template side of 64 over a square side of 24 gives 2730.
    const int32_t t =
        std::min(w, h) * 1024 / std::min({sq[0].width, sq[1].width, sq[1].height, sq[0].height});
    auto r = [t](int32_t v) { return scaled(v, t); };
    // Takes the eye with the smaller distance from iris centre to lid, so the shared mask does not
    // reach past the lid of the other. At t = 2730, centre 50 and upper limit 41 become 133 and
    // 109, leaving 24 rows.
    const int32_t up = std::min(std::abs(r(centreAlongLids[0]) - r(eyes[0].upperLimit)),
                                std::abs(r(centreAlongLids[1]) - r(eyes[1].upperLimit)));
    const int32_t down = std::min(std::abs(r(eyes[0].lowerLimit) - r(centreAlongLids[0])),
                                  std::abs(r(eyes[1].lowerLimit) - r(centreAlongLids[1])));
    SFBImage M{};
    SFBResult res = BFB_AllocGrayImage(alloc, &M, w, h);
    if (res != SFB_OK)
        return res;
    int32_t angle = 0;
    BFB_EyeLineAngle(&sq[0], &sq[1], 0, &angle, nullptr);
    std::memset(M.planes[0].data, 0, size_t(w) * size_t(h));
    // Opens only the rows between the lids: with h = 64, up = 24 and down = 10, rows 8 to 42
    // become opaque.
    for (int32_t j = std::max(h / 2 - up, 0); j <= std::min(h / 2 + down, h - 1); ++j)
        std::memset(M.planes[0].data + size_t(j) * size_t(w), 255, size_t(w));
    // Repeated blurring softens the hard edges of the band. A failed pass is not an error; the
    // mask is used as far as it was softened.
    if (h / 4 > 1)
        for (int pass = 0; pass < 4; ++pass)
            if (BFB_BoxBlur(core, &M, nullptr, uint32_t(h / 4)) != SFB_OK)
                break;
    // Combines the lid band with the template's own opacity. Two full values give 255 * 255 >> 8 =
    // 254, and a zero in either one hides the pixel.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        M.planes[0].data[i] = uint8_t((M.planes[0].data[i] * ct.B.planes[0].data[i]) >> 8);

    uint8_t *ra = nullptr, *rm = nullptr;
    int32_t Wa = 0, Ha = 0, Wm = 0, Hm = 0;
    // Light and mask are turned by the same angle so that they still cover each other. The
    // rotation allocates the buffers, which are freed below through the same allocator.
    res = BFB_RotateGray(alloc, ct.A.planes[0].data, w, h, -angle, &ra, &Wa, &Ha);
    if (res == SFB_OK)
        res = BFB_RotateGray(alloc, M.planes[0].data, w, h, -angle, &rm, &Wm, &Hm);
    BFB_FreeImage(alloc, &M);
    SFBImage T1{}, T2{};
    if (res == SFB_OK) {
        int32_t Wf, Hf;
        // The longer rotated side is fitted to the smaller square and the other follows in
        // proportion, both rounded down to even. For 80 by 60 and squares 25 wide, the patch is 24
        // by 18.
        if (Wa > Ha) {
            Wf = std::min(sq[0].width, sq[1].width) & ~1;
            Hf = int32_t(int64_t(Ha) * Wf / Wa) & ~1;
        } else {
            Hf = std::min(sq[0].height, sq[1].height) & ~1;
            Wf = int32_t(int64_t(Wa) * Hf / Ha) & ~1;
        }
        if (Wf <= 0 || Hf <= 0) {
            res = SFB_NOTHING_TO_DO; // eyes too small for a patch
        } else {
            res = BFB_AllocGrayImage(alloc, &T1, Wf, Hf);
            if (res == SFB_OK)
                res = BFB_AllocGrayImage(alloc, &T2, Wf, Hf);
        }
        if (res == SFB_OK) {
            const SFBImage rotatedA = greyOver(ra, Wa, Ha), rotatedM = greyOver(rm, Wm, Hm);
            BFB_ResizeGrayNearest(&rotatedA, &T1);
            BFB_ResizeGrayNearest(&rotatedM, &T2);
        }
    }
    alloc->ops->free(alloc, ra);
    alloc->ops->free(alloc, rm);
    if (res == SFB_OK) {
        int32_t lL = 0, lR = 0;
        // Both squares are measured before either is lightened, so the first blend cannot raise
        // the second reading. A failed measurement counts as 0 and weakens the effect instead of
        // failing the face.
        if (BFB_BrightLevel(alloc, &core->image, &sq[0], &lL) != SFB_OK)
            lL = 0;
        if (BFB_BrightLevel(alloc, &core->image, &sq[1], &lR) != SFB_OK)
            lR = 0;
        // The shift by 9 averages the two levels and divides by 256: levels 200 and 180 with a
        // setting of 128 give 95.
        const int32_t strength = ((lL + lR) * core->catchlightLevel) >> 9;
        res = lightenInSquare(core, T1, T2, sq[0], strength);
        if (res == SFB_OK)
            res = lightenInSquare(core, T1, T2, sq[1], strength);
    }
    BFB_FreeImage(alloc, &T1);
    BFB_FreeImage(alloc, &T2);
    return res;
}

} // namespace

// Horizontal fields use sx, vertical ones sy, and the radius follows sx alone; found is copied
// unscaled. The initialiser is positional, so its order must match the fields of BFBEyeRecord.
void BFB_ScaleEyeRecord(const BFBEyeRecord *s, BFBEyeRecord *d, int32_t sx, int32_t sy)
{
    *d = {scaled(s->x, sx),
          scaled(s->y, sy),
          scaled(s->width, sx),
          scaled(s->height, sy),
          s->found,
          scaled(s->spare, sy),
          scaled(s->centreX, sx),
          scaled(s->centreY, sy),
          scaled(s->radius, sx),
          scaled(s->upperLimit, sy),
          scaled(s->lowerLimit, sy)};
}

// Finds how bright the brightest 4 percent of the rectangle are, using a luma histogram. The
// rectangle must lie wholly inside the image, and level is written only on success.
SFBResult BFB_BrightLevel(SFBAllocator *alloc, const SFBImage *image, const BFBRect *rect, int32_t *level)
{
    if (!image || !rect || !level || rect->x < 0 || rect->y < 0 || rect->width <= 0 || rect->height <= 0 ||
        int64_t(rect->x) + rect->width > image->width || int64_t(rect->y) + rect->height > image->height)
        return SFB_INVALID_ARGUMENT;
    int32_t step = 1, offset = 0;
    if (!BFB_LumaLayout(image->format, &step, &offset) || image->format == SFB_FORMAT_YCBCR444_PACKED)
        return SFB_UNSUPPORTED_FORMAT;
    auto *hist = static_cast<uint32_t *>(alloc->ops->allocate(alloc, 256 * sizeof(uint32_t)));
    if (!hist)
        return SFB_OUT_OF_MEMORY;
    std::memset(hist, 0, 256 * sizeof(uint32_t));
    for (int32_t j = 0; j < rect->height; ++j) {
        const uint8_t *p = image->planes[0].data + size_t(rect->y + j) * size_t(image->planes[0].stride) +
                           size_t(rect->x) * size_t(step) + size_t(offset);
        for (int32_t i = 0; i < rect->width; ++i, p += step)
            ++hist[*p];
    }
    const int64_t N = int64_t(rect->width) * rect->height;
    int64_t sum = 0;
    int32_t l = 255;
    // Walks down from white until 4 percent of the pixels are counted. The index has already moved
    // on when the loop ends, so the result is one below the last bin added: an area of uniform
    // luma 100 yields 99.
    while (l > 0 && 100 * sum < 4 * N)
        sum += hist[l--];
    alloc->ops->free(alloc, hist);
    *level = l;
    return SFB_OK;
}

// Picks source pixels with 16.16 fixed-point steps, without averaging. An invalid image on either
// side leaves dst unchanged and reports nothing.
void BFB_ResizeGrayNearest(const SFBImage *src, SFBImage *dst)
{
    if (!BFB_ImageIsValid(src) || !BFB_ImageIsValid(dst))
        return;
    // Rounding the step down keeps the last index in range: from 100 to 24 pixels the step is
    // 273066, and column 23 reads source column 95.
    const uint32_t sx = uint32_t((uint64_t(src->width) << 16) / uint32_t(dst->width));
    const uint32_t sy = uint32_t((uint64_t(src->height) << 16) / uint32_t(dst->height));
    uint32_t py = 0;
    for (int32_t y = 0; y < dst->height; ++y, py += sy) {
        const uint8_t *s = src->planes[0].data + size_t(py >> 16) * size_t(src->planes[0].stride);
        uint8_t *d = dst->planes[0].data + size_t(y) * size_t(dst->planes[0].stride);
        uint32_t px = 0;
        for (int32_t x = 0; x < dst->width; ++x, px += sx)
            d[x] = s[px >> 16];
    }
}

SFBResult BFB_Catchlight(BFBCore *core)
{
    // Tested before the mode, so an out-of-range mode passes without an error while the effect is
    // off.
    if (core->catchlightLevel == 0 || core->entryCount == 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    if (core->catchlightMode < 1 || core->catchlightMode > 5)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *alloc = core->allocator;
    CatchTemplate ct;
    SFBResult code = loadTemplate(alloc, core->catchlightMode, &ct);
    bool handled = false;
    for (int32_t i = 0; code == SFB_OK && i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.face.size == BFB_FACE_ENTRY_SIZE)
            continue; // a region entry, not a face
        BFBFace T{};
        BFB_MakeCoreFace(&e.face, &T, int32_t(core->scale[0]), int32_t(core->scale[1]));
        // An invalid rectangle ends the whole run, unlike missing eye data, which only skips the
        // face. Faces already lightened stay changed.
        if (!BFB_CheckRect(&T.rect, &T.leftEyeBox, &T.rightEyeBox, core->width, core->height)) {
            code = SFB_INVALID_ARGUMENT;
            break;
        }
        const BFBFaceData *data = BFB_FindFaceEntry(core, e.face.id);
        if (!data || data->catchReady != 1 || !e.valid || T.leftEyeBox.width == 0 ||
            T.leftEyeBox.height == 0 || T.rightEyeBox.width == 0 || T.rightEyeBox.height == 0 ||
            !data->catchLeftEye.found || !data->catchRightEye.found)
            continue;
        const SFBResult r = catchlightFace(core, ct, *data, T.rect);
        if (r == SFB_OK)
            handled = true;
        else if (r != SFB_NOTHING_TO_DO)
            code = r;
    }
    BFB_FreeImage(alloc, &ct.A);
    BFB_FreeImage(alloc, &ct.B);
    if (code != SFB_OK)
        return code;
    // No face took a catchlight: nothing was done.
    return handled ? SFB_OK : SFB_NOTHING_TO_DO;
}
