/*
 * Brightens, saturates and sharpens an eye directly in the core's image. BFB_EyeEnhancement scales
 * the eye box from analysis to image coordinates, adds a margin, draws a small soft-edged mask and
 * takes a blurred copy of the luma there. That copy has to exist before sharpening starts, because
 * the luma it is compared with is overwritten in place. BFB_SharpenRegion then picks the loops for
 * the pixel format; they share one way of stepping through the mask and one way of blending a
 * curve by weight.
 */
#include "faceengine/pipeline/bfbeyeenhance.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Target luma of the eye enhancement for each input: a gentle brightening.
const uint8_t eyeCurveY[256] = {
    0,   1,   2,   3,   5,   6,   7,   8,   9,   10,  12,  13,  14,  15,  16,  17,  18,  20,  21,  22,
    23,  24,  25,  26,  28,  29,  30,  31,  32,  33,  34,  36,  37,  38,  39,  40,  41,  42,  44,  45,
    46,  47,  48,  49,  50,  52,  53,  54,  55,  56,  57,  58,  60,  61,  62,  63,  64,  65,  66,  67,
    68,  70,  71,  72,  73,  74,  75,  76,  77,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  90,
    91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132,
    133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
    172, 173, 174, 175, 176, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 187, 188, 189,
    190, 191, 192, 193, 194, 195, 196, 196, 197, 198, 199, 200, 201, 202, 203, 204, 204, 205, 206, 207,
    208, 209, 210, 211, 211, 212, 213, 214, 215, 216, 217, 217, 218, 219, 220, 221, 222, 223, 224, 224,
    225, 226, 227, 228, 229, 230, 230, 231, 232, 233, 234, 235, 235, 236, 237, 238, 239, 240, 241, 241,
    242, 243, 244, 245, 246, 247, 247, 248, 249, 250, 251, 252, 252, 253, 254, 255};

// Steps through the mask: the mask row or column of a rectangle position is
// floor(position x (mask size x 1024 / rectangle size) / 1024).
struct MaskGrid {
    // Borrowed, so the mask must outlive the grid. Its rows lie mw bytes apart; an image plane
    // fits only if its stride is passed as the width.
    const uint8_t *mask;
    int32_t mw, mh;
    // Mask pixels per rectangle pixel in 1/1024. A mask 50 wide over a rectangle 200 wide gives
    // 256, so column 199 reads mask column 199 x 256 / 1024 = 49, the last one.
    uint32_t stepX, stepY;
    MaskGrid(const uint8_t *m, int32_t mw_, int32_t mh_, int32_t w, int32_t h)
        : mask(m), mw(mw_), mh(mh_), stepX(uint32_t(mw_) * 1024u / uint32_t(w)),
          stepY(uint32_t(mh_) * 1024u / uint32_t(h))
    {
    }
    const uint8_t *row(int32_t r) const
    {
        const int32_t i = std::min(int32_t((uint64_t(uint32_t(r)) * stepY) >> 10), mh - 1);
        return mask + size_t(i) * size_t(mw);
    }
    int32_t column(int32_t c) const
    {
        return std::min(int32_t((uint64_t(uint32_t(c)) * stepX) >> 10), mw - 1);
    }
};

// The unsharp-masked luma through the curve, weighted by m.
struct LumaRule {
    const uint8_t *curve;
    // F is 1 / (2d - 255) in 1/65536, so the loop multiplies instead of dividing. For d = 219 it
    // is 65536 / 183 = 358.
    int32_t d, F;
    LumaRule(const uint8_t *c, int32_t d_) : curve(c), d(d_), F(d_ > 0 ? 65536 / (2 * d_ - 255) : 0) {}
    uint8_t apply(int32_t Y, int32_t Bv, int32_t m) const
    {
        // With d = 219, Y = 100 and Bv = 80: 219 x 180 - 255 x 80 = 19020, times 358 and shifted
        // by 16 gives 104. The clamp keeps s a valid index into the curve.
        int32_t s = Y;
        if (d > 0)
            s = std::clamp(int32_t(BFB_RoundShift64((int64_t(d) * (Y + Bv) - 255 * int64_t(Bv)) * F, 16)), 0,
                           255);
        // The change is measured from the original Y, so weight 0 returns the pixel as it was.
        // Weight 255 falls just short of the full change: a difference of 20 adds 19. The result
        // lies between Y and the curve value and needs no clamp.
        return uint8_t(Y + (((curve[s] - Y) * m) >> 8));
    }
};

inline uint8_t curveRule(const uint8_t *curve, int32_t c, int32_t m)
{
    return uint8_t(c + (((curve[c] - c) * m) >> 8));
}

bool threePlane(SFBPixelFormat f)
{
    return f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR ||
           f == SFB_FORMAT_YCBCR420_PLANAR;
}

// The rectangle made even; false when it is negative, empty or outside the image.
bool evenRect(const SFBImage *image, const BFBRect *rect, BFBRect *out)
{
    if (!image || !rect || !BFB_ImageIsValid(image) || rect->x < 0 || rect->y < 0 || rect->width <= 0 ||
        rect->height <= 0 || int64_t(rect->x) + rect->width > image->width ||
        int64_t(rect->y) + rect->height > image->height)
        return false;
    *out = {rect->x & ~1, rect->y & ~1, rect->width & ~1, rect->height & ~1};
    // Origin and size both round down, so the result stays inside the image but can lose columns
    // at the right: x = 5, width = 7 becomes x = 4, width = 6. A width or height of 1 becomes 0
    // and is refused.
    return out->width > 0 && out->height > 0;
}

bool maskUsable(const uint8_t *mask, int32_t mw, int32_t mh)
{
    return mask && mw > 0 && mh > 0;
}

bool blurredCovers(const SFBImage *B, const BFBRect &r)
{
    return B && B->planes[0].data && B->width >= r.width && B->height >= r.height;
}

// r is already even, so byte r.x of a chroma row is the Cb of the pair starting at luma column
// r.x. A pair covers 2 x 2 pixels and takes the mask weight of the top left one.
SFBResult sharpenNV12Chroma(SFBImage *image, const BFBRect &r, const uint8_t *cb, const uint8_t *cr,
                            const MaskGrid &g)
{
    const SFBPlane &P = image->planes[1];
    if (!P.data)
        return SFB_INVALID_ARGUMENT;
    for (int32_t j = 0; j < r.height / 2; ++j) {
        uint8_t *p = P.data + size_t(r.y / 2 + j) * size_t(P.stride) + size_t(r.x);
        const uint8_t *m = g.row(2 * j);
        for (int32_t i = 0; i < r.width / 2; ++i) {
            const int32_t w = m[g.column(2 * i)];
            p[2 * i] = curveRule(cb, p[2 * i], w);
            p[2 * i + 1] = curveRule(cr, p[2 * i + 1], w);
        }
    }
    return SFB_OK;
}

// Two pixels share four bytes, and the even r.x makes p start on a whole group. Whatever is not
// YUYV is treated as UYVY, so the caller must have checked the format. The shared Cb and Cr use
// the left pixel's weight.
SFBResult sharpenPacked(SFBImage *image, const SFBImage *B, const BFBRect &r, const uint8_t *cy,
                        const uint8_t *cb, const uint8_t *cr, const MaskGrid &g, int32_t d)
{
    const bool yuyv = image->format == SFB_FORMAT_YUYV;
    const int yo = yuyv ? 0 : 1, co = yuyv ? 1 : 0;
    const LumaRule luma(cy, d);
    const SFBPlane &P = image->planes[0];
    for (int32_t j = 0; j < r.height; ++j) {
        uint8_t *p = P.data + size_t(r.y + j) * size_t(P.stride) + 2 * size_t(r.x);
        // Without sharpening the blurred luma is not read.
        const uint8_t *b = d > 0 ? B->planes[0].data + size_t(j) * size_t(B->planes[0].stride) : nullptr;
        const uint8_t *m = g.row(j);
        for (int32_t i = 0; i < r.width; i += 2, p += 4) {
            const int32_t w0 = m[g.column(i)], w1 = m[g.column(i + 1)];
            p[yo] = luma.apply(p[yo], b ? b[i] : 0, w0);
            p[yo + 2] = luma.apply(p[yo + 2], b ? b[i + 1] : 0, w1);
            p[co] = curveRule(cb, p[co], w0);
            p[co + 2] = curveRule(cr, p[co + 2], w0);
        }
    }
    return SFB_OK;
}

// The eye's tables: each curve pulled from the identity by 16 L / 4096.
void eyeTables(int32_t L, uint8_t y[256], uint8_t cb[256], uint8_t cr[256])
{
    // L must lie in 0 to 255: k then stays at or below 4080 and neither weight turns negative. L =
    // 0 gives the identity.
    const int32_t k = 16 * L;
    for (int32_t i = 0; i < 256; ++i) {
        // Chroma is stretched away from the neutral 128. For i = 148 the Cb target is 128 + 24 =
        // 152; at L = 128, k is 2048 and the table entry ends halfway, at 150.
        const int32_t tcb = std::clamp(128 + 6 * (i - 128) / 5, 0, 255);
        const int32_t tcr = std::clamp(128 + 5 * (i - 128) / 4, 0, 255);
        y[i] = uint8_t((eyeCurveY[i] * k + i * (4096 - k)) / 4096);
        cb[i] = uint8_t((tcb * k + i * (4096 - k)) / 4096);
        cr[i] = uint8_t((tcr * k + i * (4096 - k)) / 4096);
    }
}

// The power of two nearest v (ties to the lower one), 1 for v = 0.
int32_t maskScale(int32_t v)
{
    if (v <= 0)
        return 1;
    int32_t p = 1;
    while (p * 2 <= v)
        p *= 2;
    return (2 * p - v < v - p) ? 2 * p : p;
}

} // namespace

// After false, step and offset hold 1 and 0 and mean nothing. Grey, YVYU and packed 4:4:4 have a
// layout here but are refused by BFB_SharpenRegion.
bool BFB_LumaLayout(SFBPixelFormat format, int32_t *step, int32_t *offset)
{
    *step = 1;
    *offset = 0;
    switch (format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_GREY:
        return true;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_YVYU:
        *step = 2;
        return true;
    case SFB_FORMAT_UYVY:
        *step = 2;
        *offset = 1;
        return true;
    case SFB_FORMAT_YCBCR444_PACKED:
        *step = 3;
        return true;
    default:
        return false;
    }
}

SFBResult BFB_RegionBlurredLuma(BFBCore *core, const BFBRect *rect, uint32_t window, SFBImage *out)
{
    // Ownership of out depends on the failure: the argument checks leave it with the caller, while
    // an unsupported format or a failed blur frees it.
    if (!core || !rect || !out || !out->planes[0].data)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &img = core->image;
    int32_t step = 1, offset = 0;
    if (!BFB_LumaLayout(img.format, &step, &offset)) {
        BFB_FreeImage(core->allocator, out);
        return SFB_UNSUPPORTED_FORMAT;
    }
    if (rect->x < 0 || rect->y < 0 || int64_t(rect->x) + rect->width > img.width ||
        int64_t(rect->y) + rect->height > img.height || rect->width > out->width ||
        rect->height > out->height)
        return SFB_INVALID_ARGUMENT;
    for (int32_t y = 0; y < rect->height; ++y) {
        const uint8_t *src = img.planes[0].data + size_t(rect->y + y) * size_t(img.planes[0].stride) +
                             size_t(rect->x) * size_t(step) + size_t(offset);
        uint8_t *dst = out->planes[0].data + size_t(y) * size_t(out->planes[0].stride);
        if (step == 1)
            std::memcpy(dst, src, size_t(rect->width));
        else
            for (int32_t x = 0; x < rect->width; ++x)
                dst[x] = src[size_t(x) * size_t(step)];
    }
    const SFBResult r = BFB_RepeatBoxBlur(core, out, window, 4);
    if (r != SFB_OK)
        BFB_FreeImage(core->allocator, out);
    return r;
}

// Rewrites luma in place. The image is addressed from the rectangle's corner but blurred from its
// own, so its first byte belongs to the rectangle's top left pixel. With d = 0 it is not read and
// may be null.
SFBResult BFB_SharpenPlane(SFBImage *image, const SFBImage *blurred, const BFBRect *rect,
                           const uint8_t *curve, const uint8_t *mask, int32_t mw, int32_t mh, int32_t d)
{
    BFBRect r;
    if (!evenRect(image, rect, &r) || !curve || !maskUsable(mask, mw, mh) || !image->planes[0].data ||
        (d > 0 && !blurredCovers(blurred, r)) || (d > 0 && 2 * d == 255))
        return SFB_INVALID_ARGUMENT;
    if (!threePlane(image->format) && image->format != SFB_FORMAT_NV12)
        return SFB_UNSUPPORTED_FORMAT;
    const MaskGrid g(mask, mw, mh, r.width, r.height);
    const LumaRule luma(curve, d);
    const SFBPlane &P = image->planes[0];
    for (int32_t j = 0; j < r.height; ++j) {
        uint8_t *p = P.data + size_t(r.y + j) * size_t(P.stride) + size_t(r.x);
        const uint8_t *b =
            d > 0 ? blurred->planes[0].data + size_t(j) * size_t(blurred->planes[0].stride) : p;
        const uint8_t *m = g.row(j);
        for (int32_t i = 0; i < r.width; ++i)
            p[i] = luma.apply(p[i], b[i], m[g.column(i)]);
    }
    return SFB_OK;
}

SFBResult BFB_CurvePlane(int32_t plane, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                         const uint8_t *mask, int32_t mw, int32_t mh)
{
    BFBRect r;
    // A plane other than 1 or 2 is reported as an unsupported format, whatever else is wrong with
    // the arguments.
    if (!evenRect(image, rect, &r) || !curve || !maskUsable(mask, mw, mh) || (plane != 1 && plane != 2) ||
        !image->planes[plane].data)
        return plane == 1 || plane == 2 ? SFB_INVALID_ARGUMENT : SFB_UNSUPPORTED_FORMAT;
    if (!threePlane(image->format))
        return SFB_UNSUPPORTED_FORMAT;
    // Shifts from luma to chroma positions. In 4:2:0 both are 1: a rectangle at x = 10, 20 wide,
    // covers chroma columns 5 to 14, and the fourth of them takes its weight at luma offset 6.
    const int32_t sx = image->format == SFB_FORMAT_YCBCR444_PLANAR ? 0 : 1;
    const int32_t sy = image->format == SFB_FORMAT_YCBCR420_PLANAR ? 1 : 0;
    const MaskGrid g(mask, mw, mh, r.width, r.height);
    const SFBPlane &P = image->planes[plane];
    for (int32_t j = 0; j < (r.height >> sy); ++j) {
        uint8_t *p = P.data + size_t((r.y >> sy) + j) * size_t(P.stride) + size_t(r.x >> sx);
        const uint8_t *m = g.row(j << sy);
        for (int32_t i = 0; i < (r.width >> sx); ++i)
            p[i] = curveRule(curve, p[i], m[g.column(i << sx)]);
    }
    return SFB_OK;
}

SFBResult BFB_SharpenRegion(SFBImage *image, const SFBImage *blurred, const BFBRect *rect,
                            const uint8_t *curveY, const uint8_t *curveCb, const uint8_t *curveCr,
                            const uint8_t *mask, int32_t mw, int32_t mh, int32_t d)
{
    if (!image || !curveY || !curveCb || !curveCr)
        return SFB_INVALID_ARGUMENT;
    const SFBPixelFormat f = image->format;
    if (threePlane(f)) {
        // Luma is written before the chroma planes are looked at, so a failure at plane 1 or 2
        // returns with the luma already changed.
        SFBResult r = BFB_SharpenPlane(image, blurred, rect, curveY, mask, mw, mh, d);
        if (r == SFB_OK)
            r = BFB_CurvePlane(1, image, rect, curveCb, mask, mw, mh);
        if (r == SFB_OK)
            r = BFB_CurvePlane(2, image, rect, curveCr, mask, mw, mh);
        return r;
    }
    if (f != SFB_FORMAT_NV12 && f != SFB_FORMAT_YUYV && f != SFB_FORMAT_UYVY)
        return SFB_UNSUPPORTED_FORMAT;
    BFBRect r;
    if (!evenRect(image, rect, &r) || !maskUsable(mask, mw, mh) || (d > 0 && !blurredCovers(blurred, r)) ||
        (d > 0 && 2 * d == 255))
        return SFB_INVALID_ARGUMENT;
    const MaskGrid g(mask, mw, mh, r.width, r.height);
    if (f == SFB_FORMAT_NV12) {
        const SFBResult s = BFB_SharpenPlane(image, blurred, rect, curveY, mask, mw, mh, d);
        return s != SFB_OK ? s : sharpenNV12Chroma(image, r, curveCb, curveCr, g);
    }
    return sharpenPacked(image, blurred, r, curveY, curveCb, curveCr, g, d);
}

SFBResult BFB_EyeEnhancement(BFBCore *core, const BFBRect *eyeBox)
{
    if (!core || !eyeBox)
        return SFB_NOTHING_TO_DO;
    const int64_t Wa = core->analysisWidth, Ha = core->analysisHeight;
    const BFBRect &e = *eyeBox;
    if (e.x < 0 || e.y < 0 || e.width < 1 || e.height < 1 || e.x + int64_t(e.width) > Wa ||
        e.y + int64_t(e.height) > Ha || Wa <= 0 || Ha <= 0)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *alloc = core->allocator;
    const int32_t Ws = core->width, Hs = core->height;
    // Analysis to image scale in 1/1024, separate for each axis: 1920 over 640 gives 3072, and x =
    // 100 lands on 300.
    const uint32_t sx = uint32_t(int64_t(Ws) * 1024 / Wa), sy = uint32_t(int64_t(Hs) * 1024 / Ha);
    const int32_t x = int32_t(BFB_RoundShift64(int64_t(e.x) * sx, 10));
    const int32_t y = int32_t(BFB_RoundShift64(int64_t(e.y) * sy, 10));
    const int32_t w = int32_t(BFB_RoundShift64(int64_t(e.width) * sx, 10));
    const int32_t h = int32_t(BFB_RoundShift64(int64_t(e.height) * sy, 10));

    // The margin is a quarter of the longer side, at least 4 pixels: an eye of 120 x 60 gets 30.
    // The mask fades out in it.
    const int32_t m = std::max(4, BFB_RoundShift(std::max(w, h) * 256, 10));
    const int32_t rx = std::max(0, x - m), ry = std::max(0, y - m);
    const int32_t rw = std::min(w + 2 * m, Ws - rx) & ~1, rh = std::min(h + 2 * m, Hs - ry) & ~1;
    if (rw <= 0 || rh <= 0)
        return SFB_NOTHING_TO_DO;

    // The mask is drawn P times smaller than the region, which makes blurring it cheaper; MaskGrid
    // spreads it back. With 1920 over 640 the ratio is 3, P becomes 2 and a region of 180 x 120
    // gets a mask of 90 x 60.
    const int32_t P =
        maskScale(BFB_RoundShift(int32_t(int64_t(std::max(Ws, Hs)) * 256 / std::max(Wa, Ha)), 8));
    const int32_t J = 1024 / P;
    const int32_t rxr = BFB_RoundShift(rx * J, 10), ryr = BFB_RoundShift(ry * J, 10);
    const int32_t AW = BFB_RoundShift(rw * J, 10) & ~1, AH = BFB_RoundShift(rh * J, 10) & ~1;
    SFBImage A{};
    SFBResult res = BFB_AllocGrayImage(alloc, &A, AW, AH);
    if (res != SFB_OK)
        return res;
    std::memset(A.planes[0].data, 0, size_t(A.planes[0].stride) * size_t(AH));

    // The inner block: the eye shrunk by half a margin on each side.
    const int32_t mr = m / P;
    // Away from the image border dy and dx equal mr, and the block starts one and a half margins
    // in. For the 90 x 60 mask with mr = 15, top and left are 22, leaving 16 rows and 46 columns
    // of 255.
    const int32_t iy = std::max(0, ryr + mr), ih = std::min(AH - 2 * mr, Hs / P - iy);
    const int32_t dy = iy - ryr, top = std::max(0, 3 * dy / 2);
    const int32_t rows = std::min(AH - top - 3 * (AH - dy - ih) / 2, AH - top);
    const int32_t ix = std::max(0, rxr + mr), iw = std::min(AW - 2 * mr, Ws / P - ix);
    const int32_t dx = ix - rxr, left = std::max(0, 3 * dx / 2);
    const int32_t cols = std::min(AW - left - 3 * (AW - dx - iw) / 2, AW - left);
    if (rows <= 0 || cols <= 0) {
        BFB_FreeImage(alloc, &A);
        return SFB_NOTHING_TO_DO;
    }
    for (int32_t j = top; j < top + rows; ++j)
        std::memset(A.planes[0].data + size_t(j) * size_t(A.planes[0].stride) + left, 255, size_t(cols));
    // The low bit makes the window odd, so that it is centred on a pixel; an inner block of 60 x
    // 30 gives 15. Repeated passes turn the hard edge into a smooth slope.
    const uint32_t R = uint32_t(std::max(iw, ih) / 4) | 1u;
    res = BFB_RepeatBoxBlur(core, &A, R, 4);

    SFBImage B{};
    const BFBRect region{rx, ry, rw, rh};
    if (res == SFB_OK)
        res = BFB_RegionBlurDiffAlloc(core, &region, uint32_t(std::max(4, std::max(w, h) / 12)) | 1u, &B);
    if (res == SFB_OK) {
        uint8_t ty[256], tcb[256], tcr[256];
        eyeTables(std::clamp(core->eyeEnhancementLevel, 0, 255), ty, tcb, tcr);
        // Smaller d sharpens more. For a region 180 wide in a 1920 image the first term is 7:
        // level 0 gives d = 226 and a gain of 29 / 197, about 0.15; level 255 gives 156 and 99 /
        // 57, about 1.7.
        const int32_t d = rw * 80 / std::max(Ws, Hs) - (core->eyeEnhancementLevel * 70) / 255 + 219;
        // A needs packed rows for the sampler: its stride is its width.
        res = BFB_SharpenRegion(&core->image, &B, &region, ty, tcb, tcr, A.planes[0].data, A.planes[0].stride,
                                AH, d);
    }
    BFB_FreeImage(alloc, &B);
    BFB_FreeImage(alloc, &A);
    return res;
}
