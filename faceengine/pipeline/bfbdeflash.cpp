/*
 * Tones down shiny highlights on the faces of core->image, in place. BFB_DeflashStep drives the
 * stages: BFB_Deflash builds an eighth-size skin mask, detectShine marks bright skin in a
 * quarter-size mask, BFB_DeflashStrengthMask turns the marks into feathered strengths, and
 * BFB_DeflashRepair blends blurred, tone-curved planes back by those strengths. The order matters
 * because the stages pass state through the face entries: classification leaves the no-skin word
 * and the skin means, and detection leaves the shine flag, peak luma and blur size. Face boxes are
 * in analysis coordinates and are scaled by 1/1024 ratios to the grid in use.
 */
#include "faceengine/pipeline/bfbdeflash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbcolorstats.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbregions.h"
#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/pipeline/bfbstepimages.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtonecurves.h"

// Strength by blurred mark coverage, looked up in BFB_DeflashStrengthMask for every sample of its
// working box. Entry 0 must stay 0, or samples that no mark reaches would gain strength. The
// values must not fall along the table, or the feather would show rings around a highlight.
const uint8_t BFB_ShineFadeTable[256] = {
    0,   3,   5,   8,   10,  13,  15,  18,  21,  23,  26,  28,  31,  33,  36,  39,  41,  44,  46,  49,
    51,  54,  56,  59,  61,  64,  66,  69,  71,  74,  76,  79,  81,  84,  86,  89,  91,  94,  96,  98,
    101, 103, 106, 108, 110, 113, 115, 117, 120, 122, 124, 127, 129, 131, 134, 136, 138, 140, 143, 145,
    147, 149, 151, 154, 156, 158, 160, 162, 164, 166, 168, 170, 172, 174, 176, 178, 180, 182, 184, 186,
    188, 190, 192, 194, 196, 197, 199, 201, 203, 204, 206, 208, 210, 211, 213, 215, 216, 218, 219, 221,
    222, 224, 225, 227, 228, 230, 231, 232, 234, 235, 236, 238, 239, 240, 241, 243, 244, 245, 246, 247,
    248, 249, 250, 251, 252, 253, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

namespace
{

// ceil(v / n) as the step computes it.
int32_t ceilDiv(int32_t v, int32_t n)
{
    // Adding 65535 to the fixed-point quotient carries a remainder up to the next whole number: v
    // 17 and n 8 give 139264, then 204799, then 3. The 64-bit product keeps large sizes from
    // overflowing.
    return int32_t((int64_t(v) * 65536 / n + 65535) >> 16);
}

// v scaled by a 1/1024 ratio, rounded to nearest.
int32_t scaled(int32_t v, int32_t ratio)
{
    // One extra bit is kept for the rounding: v 5 at ratio 512 gives 5 halves, then (5 + 1) >> 1 =
    // 3 for the exact 2.5.
    return int32_t(((int64_t(v) * ratio >> 9) + 1) >> 1);
}

// Two neighbouring pixels share one Cb and Cr pair in these formats, so classifyFace starts its
// sampling on an even column for them.
bool packed(SFBPixelFormat f)
{
    return f == SFB_FORMAT_YUYV || f == SFB_FORMAT_UYVY;
}

// classifyFace turns any other format down before a pixel of the image is changed.
bool handled(SFBPixelFormat f)
{
    return f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YUYV || f == SFB_FORMAT_UYVY ||
           f == SFB_FORMAT_YCBCR422_PLANAR || f == SFB_FORMAT_NV12 || f == SFB_FORMAT_YCBCR420_PLANAR;
}

// An eye box of width 0 counts as missing. Without both eyes a face is neither searched for shine
// nor given a mouth box.
bool bothEyes(const BFBFaceEntry &e)
{
    return e.face.leftEyeBox.width != 0 && e.face.rightEyeBox.width != 0;
}

uint8_t *px(SFBImage &g)
{
    return g.planes[0].data;
}
const uint8_t *px(const SFBImage &g)
{
    return g.planes[0].data;
}

// A blur whose window is kept within the image (a face near a small image's
// size would otherwise have its blur refused).
SFBResult blurOnce(BFBCore *core, SFBImage *img, const BFBRect *rect, int32_t window)
{
    const int32_t side = std::min(img->width, img->height);
    // Falls back to the largest odd window that fits: a window of 31 becomes 19 when the shorter
    // side is 20, and 21 when it is 21.
    if (window > side)
        window = (side & 1) ? side : side - 1;
    // An empty rectangle counts as done, since a box can shrink to nothing when it is scaled down.
    // A null rectangle is handed on as it is.
    if (rect && (rect->width <= 0 || rect->height <= 0))
        return SFB_OK;
    return BFB_BoxBlurOnce(core, img, rect, uint32_t(std::max(window, 0)));
}

// Entries whose central box held no skin sample (marked by stage 2, skipped by stage 3).
constexpr int kNoSkinWord = 45;

bool noSkin(const BFBFaceEntry &e)
{
    return e.stepWords[kNoSkinWord] != 0;
}

// Stage 2 for one face: classify the mask samples of its highlight box.
SFBResult classifyFace(BFBCore *core, BFBFaceEntry &e, SFBImage &M8)
{
    SFBImage &img = core->image;
    const int32_t W = img.width, H = img.height, W8 = M8.width, H8 = M8.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    BFB_SetSkinTuning(core, BFB_DEFAULT_TUNING);
    if (!handled(img.format))
        return SFB_STEP_FORMAT;
    const BFBRect &sb = e.smallBox;
    // The colour statistics come from the middle of the face box, with a sixth cut from each side:
    // x 60 and width 120 become x 80 and width 80. Start and size are kept even, then the box is
    // cut to the small image.
    BFBRect S = {(sb.x + sb.width / 6) & ~1, (sb.y + sb.height / 6) & ~1,
                 (sb.width - 2 * (sb.width / 6)) & ~1, (sb.height - 2 * (sb.height / 6)) & ~1};
    S.width = std::min(S.width, (core->small.width - S.x) & ~1);
    S.height = std::min(S.height, (core->small.height - S.y) & ~1);
    e.skinMeanY = e.skinMeanCb = e.skinMeanCr = 0;
    // Set before the first early return, so a face with an empty box, or with no accepted sample,
    // stays marked and detectShine skips it.
    e.stepWords[kNoSkinWord] = 1;
    if (S.width <= 0 || S.height <= 0)
        return SFB_OK;
    int32_t mean[3], cov[9];
    SFBResult r = BFB_SmallImageColorStats(core, &S, cov, mean);
    if (r != SFB_OK)
        return r;
    int64_t A[9], V[9], d[3];
    for (int i = 0; i < 9; ++i)
        A[i] = int64_t(cov[i]) * 512;
    BFB_Eigen3x3(A, V, d, 16);
    int32_t axes[9];
    for (int i = 0; i < 9; ++i)
        axes[i] = int32_t(V[i] >> 9);
    // Lowest luma a skin sample may have. The means are held at 128 times the byte value, so 12800
    // is luma 100 and 7040 is luma 55. A face averaging 100 or more keeps the floor of 60. A
    // darker one drops to 20 when its box's shorter side is within 9 of a third of the analysis
    // image's shorter side, or when its mean is below 55 and imageState is not 2.
    int32_t T = 60;
    if (mean[0] < 12800) {
        const int32_t D = std::abs(std::min(Wa, Ha) / 3 - std::min(sb.width, sb.height));
        T = D <= 9 ? 20 : (mean[0] >= 7040 || core->imageState == 2) ? 60 : 20;
    }
    int32_t Ra = 0, Rb = 0;
    // Each of the first two axes gets its own limit, Ra and Rb. The third axis is not tested, so a
    // sample may lie anywhere along it.
    const bool nv12 = core->small.format == SFB_FORMAT_NV12;
    r = nv12 ? BFB_ProjectionLimitNV12(core, &S, &Ra, axes, mean, 0)
             : BFB_ProjectionLimit(core, &S, &Ra, axes, mean, 0);
    if (r == SFB_OK)
        r = nv12 ? BFB_ProjectionLimitNV12(core, &S, &Rb, axes, mean, 1)
                 : BFB_ProjectionLimit(core, &S, &Rb, axes, mean, 1);
    if (r != SFB_OK)
        return r;

    BFBRect G;
    BFB_HighlightBox(&e.face, &G, Wa, Ha);
    const int32_t r8x = W8 * 1024 / std::max(Wa, 1), r8y = H8 * 1024 / std::max(Ha, 1);
    const int32_t rx = W * 1024 / std::max(Wa, 1), ry = H * 1024 / std::max(Ha, 1);
    const bool pk = packed(img.format);
    int32_t x8 = scaled(G.x, r8x);
    if (pk)
        x8 &= ~1;
    x8 = std::clamp(x8, 0, W8 - 1);
    const int32_t y8 = std::clamp(scaled(G.y, r8y), 0, H8 - 1);
    const int32_t w8 = std::clamp(scaled(G.width, r8x), 0, W8 - x8);
    const int32_t h8 = std::clamp(scaled(G.height, r8y), 0, H8 - y8);
    // Two grids are walked together: mask sample (x8 + i, y8 + j) is judged by the single
    // full-size pixel (xf + 8 * i, yf + 8 * j). The mask side is clamped to fit beforehand, while
    // the full-size side is checked inside the loops.
    int32_t xf = scaled(G.x, rx);
    if (pk)
        xf &= ~1;
    const int32_t yf = scaled(G.y, ry);
    BFBYuvAccess yuv;
    yuv.bind(&img);
    // Columns 0 and 1 of the 3x3 axis matrix; each column holds one axis's weights for Y, Cb and
    // Cr.
    const int32_t a0 = axes[0], b0 = axes[3], c0 = axes[6], a1 = axes[1], b1 = axes[4], c1 = axes[7];
    uint64_t n = 0, sy = 0, scb = 0, scr = 0;
    for (int32_t j = 0; j < h8; ++j) {
        const int32_t y = yf + 8 * j;
        if (y < 0 || y >= H)
            continue;
        uint8_t *m = px(M8) + size_t(y8 + j) * size_t(W8);
        for (int32_t i = 0; i < w8; ++i) {
            const int32_t x = xf + 8 * i;
            if (x < 0 || x >= W)
                continue;
            int Y, Cb, Cr;
            yuv.read(x, y, Y, Cb, Cr);
            if (!(T < Y && Y < 240))
                continue;
            // Pixels are raised to the scale of the means before the subtraction: luma 120 against
            // a mean of 12800 gives 15360 - 12800 = 2560.
            const int32_t dY = 128 * Y - mean[0], dCb = 128 * Cb - mean[1], dCr = 128 * Cr - mean[2];
            const int32_t pa = ((a0 * dY) >> 7) + ((b0 * dCb) >> 7) + ((c0 * dCr) >> 7);
            const int32_t pb = ((a1 * dY) >> 7) + ((b1 * dCb) >> 7) + ((c1 * dCr) >> 7);
            if (std::abs(pa) <= Ra && std::abs(pb) <= Rb) {
                // 254 marks measured skin. cleanRegions searches for exactly this value, so the
                // two must change together.
                m[x8 + i] = 254;
                ++n;
                sy += uint64_t(Y);
                scb += uint64_t(Cb);
                scr += uint64_t(Cr);
            }
        }
    }
    if (n == 0)
        return SFB_OK;
    e.stepWords[kNoSkinWord] = 0;
    // Byte means of the accepted samples, not of the whole box. BFB_DeflashRepair later pulls
    // chroma toward the Cb and Cr means. The return above keeps n from being 0 here.
    e.skinMeanY = uint32_t(sy / n);
    e.skinMeanCb = uint32_t(scb / n);
    e.skinMeanCr = uint32_t(scr / n);
    return SFB_OK;
}

// Stage 3 for one face: mark its shine in Q.
void detectShine(BFBCore *core, BFBFaceEntry &e, const SFBImage &M8, const SFBImage &L8, SFBImage &Q)
{
    const SFBImage &img = core->image;
    const int32_t W = img.width, H = img.height, W8 = M8.width, H8 = M8.height, Wq = Q.width, Hq = Q.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    // Cleared before the checks, so a skipped face cannot carry a flag from an earlier run into
    // BFB_DeflashRepair, which selects faces by this flag alone.
    e.shineFound = 0;
    if (!e.valid || !bothEyes(e) || noSkin(e))
        return;
    BFBRect G, F;
    BFB_GrowBoxByAngle(&e.face, &G, Wa, Ha);
    BFB_ScaleRect(&G, &F, W * 1024 / std::max(Wa, 1), H * 1024 / std::max(Ha, 1));
    const int32_t x8 = std::max(0, ceilDiv(F.x, 8)), y8 = std::max(0, ceilDiv(F.y, 8));
    const int32_t w8 = std::min(ceilDiv(F.width, 8), W8 - x8), h8 = std::min(ceilDiv(F.height, 8), H8 - y8);
    const int32_t x4 = std::max(0, ceilDiv(F.x, 4)), y4 = std::max(0, ceilDiv(F.y, 4));
    const int32_t w4 = std::min(ceilDiv(F.width, 4), Wq - x4), h4 = std::min(ceilDiv(F.height, 4), Hq - y4);
    int32_t nSkin = 0, maxL = 0;
    for (int32_t j = 0; j < h8; ++j)
        for (int32_t i = 0; i < w8; ++i) {
            const size_t k = size_t(y8 + j) * size_t(W8) + size_t(x8 + i);
            if (px(M8)[k]) {
                ++nSkin;
                maxL = std::max<int32_t>(maxL, px(L8)[k]);
            }
        }
    if (nSkin == 0)
        return;
    // L8 is blurred while the test below reads the sharp image, so a pixel must outshine the
    // brightest blurred skin sample of its face to be marked. The cap keeps near-white pixels
    // detectable: with a blurred peak of 245 the threshold is 230.
    const int32_t T = std::min(maxL, 230);
    const int32_t R = std::min(std::max(h4 & ~1, 1), H8 & ~1);
    BFBYuvAccess yuv;
    yuv.bind(&img);
    int32_t nBright = 0;
    for (int32_t j = 0; j < R && w4 > 0 && h4 > 0; ++j) {
        const int32_t y = F.y + 4 * j, my = y8 + j / 2;
        if (y >= H || my >= H8 || y4 + j >= Hq)
            break;
        const uint8_t *L = yuv.lumaRow(y);
        for (int32_t i = 0; i < w4; ++i) {
            // Two quarter-size columns share one mask column: with w4 even, i 0 and 1 both read
            // x8. An odd w4 shifts the pairing by one, so i 1 already reads x8 + 1.
            const int32_t x = F.x + 4 * i, mx = x8 + (i + (w4 & 1)) / 2;
            if (x >= W || mx >= W8)
                break;
            if (px(M8)[size_t(my) * size_t(W8) + size_t(mx)] && L[yuv.lumaByte(x)] > T) {
                px(Q)[size_t(y4 + j) * size_t(Wq) + size_t(x4 + i)] = 255;
                ++nBright;
            }
        }
    }
    if (nBright == 0)
        return;
    e.shineFound = 1;
    e.shineMaxLuma = maxL;
    const int32_t side = std::max(e.face.rect.width, e.face.rect.height);
    // Marks lie on the quarter grid and skin samples on the eighth, four to one, so 2 marks per
    // 100 skin samples is about half a percent of the skin's area. With nSkin 1000, 21 marks take
    // the wider blur: side 320 gives 20 instead of 10. The size is in analysis pixels and is
    // capped to fit its byte.
    e.shineBlurSize = uint8_t(std::min(255, 100 * nBright > 2 * nSkin ? side / 16 : side / 32));
}

bool overlaps(const BFBRect &a, const BFBRect &b)
{
    // The comparisons are inclusive, so touching boxes count as overlapping: one spanning 0 to 10
    // overlaps one that starts at 10.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

BFBRect unite(const BFBRect &a, const BFBRect &b)
{
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Region cleaning of stage 2 (steps 5 to 8): small regions dropped, regions
// away from every face dropped, holes filled.
void cleanRegions(BFBCore *core, SFBImage &M8)
{
    const SFBImage &img = core->image;
    const int32_t W8 = M8.width, H8 = M8.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    SFBAllocator *a = core->allocator;
    BFBRegionList list;
    BFB_InitRegionList(&list);
    // If the search fails, the mask stays as classified and no error is reported; the caller
    // carries on with it.
    if (BFB_FindRegions(core, &M8, &list, nullptr, 254) != SFB_OK) {
        BFB_FreeRegionList(a, &list);
        return;
    }
    // The size limit is half a percent of the mask: 240 by 180 samples give 216.
    const SFBResult limited = BFB_LimitRegions(&list, uint32_t(int64_t(W8) * H8 * 5 / 1000));
    int64_t faceArea = 0;
    for (int32_t i = 0; i < core->entryCount; ++i)
        faceArea += int64_t(core->entries[i].smallBox.width) * core->entries[i].smallBox.height;
    if (faceArea != 0) {
        const int32_t rx = img.width * 1024 / std::max(Wa, 1), ry = img.height * 1024 / std::max(Ha, 1);
        for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
            if (!g->live || !g->kept)
                continue;
            const BFBRect box = {g->minX, g->minY, g->maxX - g->minX, g->maxY - g->minY};
            bool near = false;
            for (int32_t i = 0; i < core->entryCount && !near; ++i) {
                BFBRect f;
                BFB_ScaleRect(&core->entries[i].face.rect, &f, rx, ry);
                // Full-size pixels become mask samples, rounded to nearest: 100 becomes 13. As
                // overlaps accepts touching boxes, a region that just borders a face is kept.
                const BFBRect f8 = {(f.x + 4) / 8, (f.y + 4) / 8, (f.width + 4) / 8, (f.height + 4) / 8};
                near = overlaps(box, f8);
            }
            if (!near)
                g->live = 0;
        }
    }
    // The mask is rebuilt from the surviving regions only when the limiting worked. Otherwise the
    // existing samples stay and just the hole filling follows.
    if (limited == SFB_OK) {
        std::memset(px(M8), 0, size_t(W8) * size_t(H8));
        for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g))
            if (g->live && g->kept)
                for (int32_t p = 0; p < g->pixelCount; ++p)
                    px(M8)[size_t(g->points[p].y) * size_t(W8) + size_t(g->points[p].x)] = 254;
    }
    for (BFBRegion *g = BFB_FirstRegion(&list); g; g = BFB_NextRegion(&list, g)) {
        if (!g->live || !g->kept)
            continue;
        BFBRegionList holes;
        BFB_InitRegionList(&holes);
        const BFBPoint box[2] = {{g->minX, g->minY}, {g->maxX, g->maxY}};
        if (BFB_FindRegions(core, &M8, &holes, box, 0) == SFB_OK) {
            for (BFBRegion *h = BFB_FirstRegion(&holes); h; h = BFB_NextRegion(&holes, h)) {
                // A zero region that reaches the edge of the bounding box may open to the outside,
                // so only those strictly inside are filled. The value 255 sets filled samples
                // apart from measured ones; detectShine and BFB_DeflashStep test just for non-zero
                // and accept both.
                if (h->minX <= g->minX || h->minY <= g->minY || h->maxX >= g->maxX || h->maxY >= g->maxY)
                    continue;
                for (int32_t p = 0; p < h->pixelCount; ++p)
                    px(M8)[size_t(h->points[p].y) * size_t(W8) + size_t(h->points[p].x)] = 255;
            }
        }
        BFB_FreeRegionList(a, &holes);
    }
    BFB_FreeRegionList(a, &list);
}

// The cell blend of one plane view over the tight box.
void blendShine(const BFBPlaneView &v, bool luma, const SFBImage &P, const SFBImage &Q, BFBPoint T4,
                const BFBRect &q, const BFBRect &T, int32_t mean)
{
    // One cell covers 4 by 4 samples of the plane between four mask corners. In subsampled chroma
    // the corners lie hs and vs mask samples apart, so a T of width 10 gives 10 columns at hs 1
    // and 6 at hs 2.
    const int hs = v.hs, vs = v.vs;
    // Subsampled chroma gets one more column at the box's right edge.
    const int32_t nx = T.width / hs + (hs > 1 ? 1 : 0), ny = std::max(1, T.height / vs - 1);
    auto Qv = [&](int32_t x, int32_t y) {
        // Outside the mask the strength is 0, so nothing is repaired there. Pv repeats the edge
        // sample instead, since a 0 would blend in a false colour.
        if (x < 0 || y < 0 || x >= Q.width || y >= Q.height)
            return 0;
        return int32_t(px(Q)[size_t(y) * size_t(Q.width) + size_t(x)]);
    };
    auto Pv = [&](int32_t x, int32_t y) {
        x = std::clamp(x, 0, P.width - 1);
        y = std::clamp(y, 0, P.height - 1);
        return int32_t(px(P)[size_t(y) * size_t(P.width) + size_t(x)]);
    };
    const int32_t pox = (T.x - q.x) / hs, poy = (T.y - q.y) / vs;
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            // The last column takes no right-hand neighbour: it repeats its left corners and so
            // holds their strength and colour across the cell.
            const bool last = nx > 1 && i == nx - 1;
            const int32_t s00 = Qv(T.x + hs * i, T.y + vs * j), s10 = Qv(T.x + hs * i, T.y + vs * (j + 1));
            const int32_t s01 = last ? s00 : Qv(T.x + hs * (i + 1), T.y + vs * j);
            const int32_t s11 = last ? s10 : Qv(T.x + hs * (i + 1), T.y + vs * (j + 1));
            if ((s00 | s01 | s10 | s11) == 0)
                continue;
            const int32_t p00 = Pv(pox + i, poy + j), p10 = Pv(pox + i, poy + j + 1);
            const int32_t p01 = last ? p00 : Pv(pox + i + 1, poy + j),
                          p11 = last ? p10 : Pv(pox + i + 1, poy + j + 1);
            for (int32_t dv = 0; dv < 4; ++dv) {
                const int32_t sy = T4.y / vs + 4 * j + dv;
                if (sy < 0 || sy >= v.height)
                    continue;
                uint8_t *row = v.base + sy * v.stride;
                for (int32_t du = 0; du < 4; ++du) {
                    const int32_t sx = T4.x / hs + 4 * i + du;
                    if (sx < 0 || sx >= v.width)
                        continue;
                    // Bilinear mix of the four corners in sixteenths. With s00 and s10 at 0 and
                    // s01 and s11 at 160, du 2 and dv 0 give 1280 >> 4 = 80.
                    const int32_t a = (16 * s00 + 4 * du * (s01 - s00) + 4 * dv * (s10 - s00) +
                                       du * dv * (s11 - s10 - s01 + s00)) >>
                                      4;
                    // Zero strength has to skip the write: the weights sum to 255 but the result
                    // is divided by 256, so a blend at a = 0 would still lower a sample of 200 to
                    // 199.
                    if (a <= 0)
                        continue;
                    const int32_t t = (16 * p00 + 4 * du * (p01 - p00) + 4 * dv * (p10 - p00) +
                                       du * dv * (p11 - p10 - p01 + p00)) >>
                                      4;
                    uint8_t &X = row[sx * v.step + v.offset];
                    if (luma) {
                        // Luma is lowered, never raised, so darker detail inside a highlight
                        // survives. At a = 255 a target of 180 turns 240 into 179.
                        if (t < X) {
                            const int32_t n = ((255 - a) * X + a * t) >> 8;
                            if (n < X)
                                X = uint8_t(n);
                        }
                    } else {
                        // Chroma may move either way. Its target lies halfway between the blurred
                        // plane and the face's skin mean: t 140 and mean 150 aim at 145.
                        X = uint8_t(((255 - a) * X + a * ((t + mean) >> 1)) >> 8);
                    }
                }
            }
        }
}

// Shine in the eyes and the mouth is never repaired: their boxes are cleared
// from the quarter-size mask.
void clearEyesAndMouth(BFBCore *core, SFBImage *Q)
{
    const int32_t Wq = Q->width, Hq = Q->height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    const int32_t qx = Wq * 1024 / std::max(Wa, 1), qy = Hq * 1024 / std::max(Ha, 1);
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        // Relies on shineFound, so detectShine must have run for every entry before the first
        // call.
        if (!e.valid || !e.shineFound)
            continue;
        auto clear = [&](const BFBRect &box) {
            BFBRect s;
            BFB_ScaleRect(&box, &s, qx, qy);
            BFB_ClampRectToImage(&s, Wq, Hq);
            BFB_FillRect(&s, Q, 0);
        };
        for (const BFBRect *eye : {&e.face.rightEyeBox, &e.face.leftEyeBox}) {
            const BFBRect &f = e.face.rect;
            if (eye->width != 0 && eye->x >= f.x && eye->y >= f.y && eye->x + eye->width <= f.x + f.width &&
                eye->y + eye->height <= f.y + f.height)
                clear(*eye);
        }
        // The mouth box is derived from both eye boxes and the face's angle, so it needs both to
        // be present.
        if (bothEyes(e)) {
            BFBRect mouth;
            BFB_MouthRegionBox(&Wa, &Ha, &e.face.leftEyeBox, &e.face.rightEyeBox, e.face.angle, &mouth);
            if (mouth.width != 0)
                clear(mouth);
        }
    }
}

} // namespace

// Checked entry to the blend of one plane. Planar formats take all three planes and NV12 its luma
// only; BFB_DeflashRepair calls blendShine directly for the rest. P holds the repaired samples of
// box q, while Q covers the whole image at quarter size, so q may not be larger than Q. The mean
// matters for chroma only.
SFBResult BFB_DeflashBlendPlane(int plane, SFBImage *image, const SFBImage *P, const SFBImage *Q, BFBPoint T4,
                                const BFBRect *q, const BFBRect *T, int32_t mean)
{
    if (!image || !BFB_ImageIsValid(image) || !P || !P->planes[0].data || !Q || !Q->planes[0].data || !q ||
        !T)
        return SFB_INVALID_ARGUMENT;
    if (q->width <= 0 || q->height <= 0 || q->width > Q->width || q->height > Q->height)
        return SFB_INVALID_ARGUMENT;
    const SFBPixelFormat f = image->format;
    const bool planar =
        f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR || f == SFB_FORMAT_YCBCR420_PLANAR;
    if (plane < 0 || plane > 2 || !(planar || (f == SFB_FORMAT_NV12 && plane == 0)))
        return SFB_UNSUPPORTED_FORMAT;
    BFBPlaneView v;
    if (!BFB_PlaneViewOf(image, plane, plane, &v))
        return SFB_INVALID_ARGUMENT;
    blendShine(v, plane == 0, *P, *Q, T4, *q, *T, mean);
    return SFB_OK;
}

// Maps a strength to level / 340 of itself, rounded: level 100 gives K 1204 and turns 255 into 75.
// Level 340 leaves strengths unchanged and is the highest usable one, since at 341 entry 255 comes
// to 256 and wraps to 0 in its byte.
void BFB_DeflashLevelTable(int32_t level, uint8_t lut[256])
{
    const int32_t K = level * 4096 / 340;
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = uint8_t((((i * K) >> 11) + 1) >> 1);
}

// Classifies each usable face into one shared skin mask, then cleans the mask between two growth
// passes. core->small must be filled first, as classifyFace depends on it. With no skin sample on
// any face the result is SFB_NOTHING_TO_DO. M8 is allocated here and not released on failure, so
// the caller must free it whatever the result.
SFBResult BFB_Deflash(BFBCore *core, SFBImage *M8)
{
    SFBImage &img = core->image;
    const int32_t W8 = ceilDiv(img.width, 8), H8 = ceilDiv(img.height, 8);
    const int32_t Wa = int32_t(core->analysisWidth);
    SFBResult r = BFB_AllocGrayImage(core->allocator, M8, W8, H8);
    if (r != SFB_OK)
        return r;
    std::memset(px(*M8), 0, size_t(W8) * size_t(H8));
    bool anySkin = false;
    int32_t largest = 0;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        BFBFaceEntry &e = core->entries[i];
        largest = std::max(largest, e.smallBox.width);
        if (!e.valid || e.face.rect.width <= 0 || e.face.rect.height <= 0) {
            e.stepWords[kNoSkinWord] = 1;
            continue;
        }
        if ((r = classifyFace(core, e, *M8)) != SFB_OK)
            return r;
        anySkin |= !noSkin(e);
    }
    if (!anySkin)
        return SFB_NOTHING_TO_DO;
    // The radius follows the largest face and stops at 5 mask samples: a small box 120 wide, with
    // an image width of 1920 and an analysis width of 640, gives 360 / 80 = 4.
    const uint32_t radius =
        uint32_t(std::min<int64_t>(5, int64_t(largest) * img.width / std::max(Wa, 1) / 80));
    SFBAllocator *a = core->allocator;
    // The closing call uses the same radius with the two values swapped, so that the growth is
    // taken back after the regions are cleaned. Change both calls together.
    if ((r = BFB_MorphGrowRadius(a, px(*M8), uint32_t(W8), uint32_t(H8), px(*M8), radius, 254, 0)) != SFB_OK)
        return r;
    cleanRegions(core, *M8);
    return BFB_MorphGrowRadius(a, px(*M8), uint32_t(W8), uint32_t(H8), px(*M8), radius, 0, 254);
}

// Replaces the raw marks in Q with soft strengths, working at half Q's size. E gathers and widens
// the marks, its blur supplies the falloff, and E2 combines both before it is scaled back over Q.
// The blur windows follow m, the smallest face side on that grid, capped by E's longer side: m 96
// gives windows of 3, 12 and 4.
SFBResult BFB_DeflashStrengthMask(BFBCore *core, SFBImage *Q)
{
    SFBAllocator *a = core->allocator;
    const SFBImage &img = core->image;
    const int32_t W = img.width, H = img.height, Wq = Q->width, Hq = Q->height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    SFBImage E{}, E2{};
    SFBResult r = BFB_AllocGrayImage(a, &E, std::max(Wq / 2, 1), std::max(Hq / 2, 1));
    if (r != SFB_OK)
        return r;
    std::memset(px(E), 0, size_t(E.width) * size_t(E.height));
    const int32_t rx = (W * 1024 / std::max(Wa, 1)) / 8, ry = (H * 1024 / std::max(Ha, 1)) / 8;
    int32_t m = std::max(E.width, E.height);
    BFBRect U = {0, 0, 0, 0};
    bool started = false;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        BFBRect G, b;
        BFB_GrowBoxByAngle(&core->entries[i].face, &G, Wa, Ha);
        BFB_ScaleRect(&G, &b, rx, ry);
        m = std::min(m, std::min(b.width, b.height));
        if (b.width <= 0 || b.height <= 0)
            continue;
        U = started ? unite(U, b) : b;
        started = true;
    }
    const int32_t d = m / 4;
    BFBRect V;
    // The margin d gives the feather room outside the faces. The final cuts below matter because
    // overV indexes E and E2 without checks, so V has to lie inside them.
    V.x = std::max(0, U.x - d) & ~1;
    V.y = std::max(0, U.y - d) & ~1;
    V.width = std::min(U.width + 2 * d, E.width - std::max(0, U.x - d)) & ~1;
    V.height = std::min(U.height + 2 * d, E.height - std::max(0, U.y - d)) & ~1;
    V.width = std::min(V.width, E.width - V.x);
    V.height = std::min(V.height, E.height - V.y);

    // Cleared before the marks are shrunk; otherwise a single mark in an eye would set its whole 2
    // by 2 group and then be widened into the skin around it.
    clearEyesAndMouth(core, Q);
    BFBRect R4 = {2 * V.x, 2 * V.y, 2 * V.width, 2 * V.height}, R8;
    BFB_ClampRect(&R4, &R4, 0, 0, 0, 0, Wq, Hq, SFB_FORMAT_GREY);
    R8 = {R4.x / 2, R4.y / 2, R4.width / 2, R4.height / 2};
    BFB_ClampRect(&R8, &R8, 0, 0, 0, 0, E.width, E.height, SFB_FORMAT_GREY);
    for (int32_t y = R8.y; y < R8.y + R8.height; ++y)
        for (int32_t x = R8.x; x < R8.x + R8.width; ++x) {
            bool any = false;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int32_t sx = 2 * x + dx, sy = 2 * y + dy;
                    any |= sx < Wq && sy < Hq && px(*Q)[size_t(sy) * size_t(Wq) + size_t(sx)] != 0;
                }
            px(E)[size_t(y) * size_t(E.width) + size_t(x)] = any ? 255 : 0;
        }
    auto overV = [&](auto f) {
        for (int32_t y = V.y; y < V.y + V.height; ++y)
            for (int32_t x = V.x; x < V.x + V.width; ++x)
                f(size_t(y) * size_t(E.width) + size_t(x));
    };
    if (m / 30 >= 1) {
        if ((r = blurOnce(core, &E, &V, m / 30)) != SFB_OK) {
            BFB_FreeImage(a, &E);
            return r;
        }
        // The low threshold turns whatever the blur reached with more than 16 of 255 into a full
        // mark, which widens marks and closes small gaps. Faces with m below 30 skip this.
        overV([&](size_t k) { px(E)[k] = px(E)[k] > 16 ? 255 : 0; });
    }
    // E2 must be copied before E is blurred: it keeps the hard marks, while E becomes the falloff
    // around them.
    if ((r = BFB_CloneImage(a, &E, &E2)) != SFB_OK || (r = blurOnce(core, &E, &V, m / 8)) != SFB_OK) {
        BFB_FreeImage(a, &E);
        BFB_FreeImage(a, &E2);
        return r;
    }
    uint8_t lut[256];
    BFB_DeflashLevelTable(core->deflashLevel, lut);
    // The maximum holds marked samples at full strength and lets the faded blur act just around
    // them; the level then scales both.
    overV([&](size_t k) { px(E2)[k] = lut[std::max(BFB_ShineFadeTable[px(E)[k]], px(E2)[k])]; });
    // Outside V nothing was marked; the fade of a cleared sample is 0.
    r = blurOnce(core, &E2, &V, std::max(2, m / 24));
    if (r == SFB_OK)
        r = BFB_ScaleGrayBilinear(&E2, Q);
    // The feathering carries strength back into them; clear them once more.
    if (r == SFB_OK)
        clearEyesAndMouth(core, Q);
    BFB_FreeImage(a, &E);
    BFB_FreeImage(a, &E2);
    return r;
}

// Gives each face with shine a box widened by a quarter of the face width per side, merges
// overlapping boxes, and blends a repaired quarter-size copy of each back into the image. A
// failure stops the loop, but boxes already blended stay changed.
SFBResult BFB_DeflashRepair(BFBCore *core, const SFBImage *Q)
{
    SFBAllocator *a = core->allocator;
    SFBImage &img = core->image;
    const SFBPixelFormat f = img.format;
    if (!handled(f))
        return SFB_INVALID_ARGUMENT;
    const int hs = SFB_FormatFamily(f) >= 2 ? 2 : 1, vs = SFB_FormatFamily(f) == 3 ? 2 : 1;
    const int32_t W = img.width, H = img.height, Wq = Q->width;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    struct Copy {
        BFBRect box;
        const BFBFaceEntry *entry;
        bool flagged;
    };
    int32_t n = 0;
    for (int32_t i = 0; i < core->entryCount; ++i)
        n += core->entries[i].shineFound ? 1 : 0;
    if (n == 0)
        return SFB_OK;
    auto *list = static_cast<Copy *>(a->ops->allocate(a, uint32_t(sizeof(Copy) * size_t(n))));
    if (!list)
        return SFB_OUT_OF_MEMORY;
    n = 0;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.shineFound)
            continue;
        BFBRect G;
        BFB_GrowBoxByAngle(&e.face, &G, Wa, Ha);
        const int32_t d = e.face.rect.width / 4;
        const int32_t x = std::max(0, G.x - d), y = std::max(0, G.y - d);
        list[n++] = {
            {x & ~1, y & ~1, std::min(G.width + 2 * d, Wa - x) & ~1, std::min(G.height + 2 * d, Ha - y) & ~1},
            &e,
            true};
    }
    // Each blend writes into the image itself, so overlapping boxes would repair their common part
    // twice. A merge restarts the scan because the larger box may now reach one compared earlier.
    // The loop ends since every merge unflags one entry.
    for (bool merged = true; merged;) {
        merged = false;
        for (int32_t i = 0; i < n && !merged; ++i)
            for (int32_t j = i + 1; j < n && !merged; ++j) {
                if (!list[i].flagged || !list[j].flagged || !overlaps(list[i].box, list[j].box))
                    continue;
                const int64_t ai = int64_t(list[i].box.width) * list[i].box.height;
                const int64_t aj = int64_t(list[j].box.width) * list[j].box.height;
                // The face with the larger box supplies the blur size, peak luma and skin means
                // for the union; on equal areas the later entry does.
                Copy &keep = ai > aj ? list[i] : list[j];
                Copy &drop = ai > aj ? list[j] : list[i];
                keep.box = unite(list[i].box, list[j].box);
                drop.flagged = false;
                merged = true;
            }
    }
    SFBResult result = SFB_OK;
    const int32_t rx = W * 1024 / std::max(Wa, 1), ry = H * 1024 / std::max(Ha, 1);
    for (int32_t c = 0; c < n && result == SFB_OK; ++c) {
        if (!list[c].flagged)
            continue;
        const BFBFaceEntry &e = *list[c].entry;
        BFBRect B;
        BFB_ScaleRect(&list[c].box, &B, rx, ry);
        B.width = std::min(B.width, W - B.x);
        B.height = std::min(B.height, H - B.y);
        const BFBRect q = {B.x / 4, B.y / 4, B.width / 4, B.height / 4};
        if (q.width < 1 || q.height < 1)
            continue;
        // Tight box around the non-zero strengths, which bounds the blend. tx1 stays -1 when there
        // are none, and the box is then skipped before anything is allocated.
        int32_t tx0 = INT32_MAX, ty0 = INT32_MAX, tx1 = -1, ty1 = -1;
        for (int32_t y = q.y; y < std::min(q.y + q.height, Q->height); ++y)
            for (int32_t x = q.x; x < std::min(q.x + q.width, Wq); ++x)
                if (px(*Q)[size_t(y) * size_t(Wq) + size_t(x)]) {
                    tx0 = std::min(tx0, x), ty0 = std::min(ty0, y);
                    tx1 = std::max(tx1, x), ty1 = std::max(ty1, y);
                }
        if (tx1 < 0)
            continue;
        const BFBRect T = {tx0, ty0, tx1 - tx0 + 1, ty1 - ty0 + 1};
        const BFBPoint T4 = {4 * T.x, 4 * T.y};
        // Emptied up front because the frees at the end of the loop body also run when an
        // allocation fails part-way.
        SFBImage WY{}, WCb{}, WCr{};
        // Converts analysis pixels to quarter-size samples: a blur size of 20 with Wq 480 and Wa
        // 640 gives 15 for luma and 7 for chroma. Both windows are held to at least 3.
        const int32_t s = e.shineBlurSize * Wq / std::max(Wa, 1);
        const int32_t cw = std::max(q.width / hs, 1), ch = std::max(q.height / vs, 1);
        if ((result = BFB_AllocGrayImage(a, &WY, q.width, q.height)) == SFB_OK &&
            (result = BFB_AllocGrayImage(a, &WCb, cw, ch)) == SFB_OK &&
            (result = BFB_AllocGrayImage(a, &WCr, cw, ch)) == SFB_OK) {
            BFB_ExtractRegionPlanes(&img, 0, &B, &WY);
            BFB_ExtractRegionPlanes(&img, 1, &B, &WCb);
            BFB_ExtractRegionPlanes(&img, 2, &B, &WCr);
            if ((result = blurOnce(core, &WY, nullptr, std::max(3, s))) == SFB_OK &&
                (result = blurOnce(core, &WCb, nullptr, std::max(3, s / 2))) == SFB_OK)
                result = blurOnce(core, &WCr, nullptr, std::max(3, s / 2));
        }
        if (result == SFB_OK) {
            // Curves are picked by the face's blurred peak luma, with separate limits for luma and
            // Cr: a peak of 190 takes the mid luma curve but the low Cr curve, and 225 or more
            // takes neither. They change the blurred copies, so they reach the image only through
            // the blend.
            const uint8_t *curveY = e.shineMaxLuma < 184   ? BFB_ShineLumaCurveLow
                                    : e.shineMaxLuma < 225 ? BFB_ShineLumaCurveMid
                                                           : nullptr;
            const uint8_t *curveCr = e.shineMaxLuma < 200   ? BFB_ShineCrCurveLow
                                     : e.shineMaxLuma < 225 ? BFB_ShineCrCurveMid
                                                            : nullptr;
            if (curveY)
                for (size_t k = 0; k < size_t(WY.width) * size_t(WY.height); ++k)
                    px(WY)[k] = curveY[px(WY)[k]];
            if (curveCr)
                for (size_t k = 0; k < size_t(cw) * size_t(ch); ++k)
                    px(WCr)[k] = curveCr[px(WCr)[k]];
            const SFBImage *work[3] = {&WY, &WCb, &WCr};
            // The 0 for luma is a filler, as blendShine uses the mean for chroma only.
            const int32_t means[3] = {0, int32_t(e.skinMeanCb), int32_t(e.skinMeanCr)};
            const bool planar = f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR ||
                                f == SFB_FORMAT_YCBCR420_PLANAR;
            for (int p = 0; p < 3 && result == SFB_OK; ++p) {
                if (planar || (p == 0 && f == SFB_FORMAT_NV12)) {
                    result = BFB_DeflashBlendPlane(p, &img, work[p], Q, T4, &q, &T, means[p]);
                } else {
                    // Packed luma, interleaved and packed chroma by the same cell rule.
                    BFBPlaneView v;
                    if (BFB_PlaneViewOf(&img, p, p, &v))
                        blendShine(v, p == 0, *work[p], *Q, T4, q, T, means[p]);
                }
            }
        }
        BFB_FreeImage(a, &WY);
        BFB_FreeImage(a, &WCb);
        BFB_FreeImage(a, &WCr);
    }
    a->ops->free(a, list);
    return result;
}

// Runs all stages on the current image. It returns SFB_NOTHING_TO_DO without faces, without a face
// that has both eyes, or without skin samples, and SFB_OK with the picture unchanged when no shine
// is found. Once the masks are begun, a failure in r skips the remaining stages while the frees
// still run.
SFBResult BFB_DeflashStep(BFBCore *core)
{
    SFBAllocator *a = core->allocator;
    SFBImage &img = core->image;
    const int32_t W = img.width, H = img.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    if (core->entryCount <= 0)
        return SFB_NOTHING_TO_DO;
    // Shortest face side in image pixels, over the faces with both eyes. It sets the blur of L8
    // below: a side of 480 gives a window of 10.
    int32_t minFace = std::max(W, H);
    bool qualified = false;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        BFBFaceEntry &e = core->entries[i];
        e.stepWords[kNoSkinWord] = 0;
        if (!bothEyes(e)) {
            e.shineFound = 0;
            continue;
        }
        BFBRect b;
        BFB_ScaleRect(&e.face.rect, &b, W * 1024 / std::max(Wa, 1), H * 1024 / std::max(Ha, 1));
        minFace = std::min(minFace, std::min(b.width, b.height));
        qualified = true;
    }
    if (!qualified)
        return SFB_NOTHING_TO_DO;
    // The small copy is rebuilt from the image as it stands now, and its size fields take what the
    // copy produced. It is freed again at the end of the step, so its pixels are gone afterwards.
    BFB_FreeImage(a, &core->small);
    SFBResult r = BFB_CopyImage(a, &img, core->smallWidth, core->smallHeight, &core->small);
    if (r != SFB_OK)
        return r;
    core->smallWidth = core->small.width;
    core->smallHeight = core->small.height;
    core->ownsSmall = 1;
    SFBImage M8{}, L8{}, Q{};
    r = BFB_Deflash(core, &M8);
    const SFBPixelFormat f = img.format;
    if (r == SFB_OK && !handled(f))
        r = SFB_UNSUPPORTED_FORMAT;
    if (r == SFB_OK && (r = BFB_AllocGrayImage(a, &L8, M8.width, M8.height)) == SFB_OK) {
        BFB_ExtractRegionPlanes(&img, 0, nullptr, &L8);
        r = blurOnce(core, &L8, nullptr, minFace / 48);
    }
    if (r == SFB_OK && (r = BFB_AllocGrayImage(a, &Q, ceilDiv(W, 4), ceilDiv(H, 4))) == SFB_OK) {
        std::memset(px(Q), 0, size_t(Q.width) * size_t(Q.height));
        // Runs for unfit entries too, because detectShine is what resets their shine flag.
        for (int32_t i = 0; i < core->entryCount; ++i)
            detectShine(core, core->entries[i], M8, L8, Q);
    }
    BFB_FreeImage(a, &L8);
    // A strength mask that could not be made stops the repair: the raw marks
    // would be repaired at full strength.
    if (r == SFB_OK)
        r = BFB_DeflashStrengthMask(core, &Q);
    // The feathering blurs reach past the face's edge; the backdrop there
    // keeps its colour: strength only where the skin mask (its holes filled)
    // holds the sample.
    if (r == SFB_OK)
        for (int32_t y = 0; y < Q.height; ++y)
            for (int32_t x = 0; x < Q.width; ++x)
                if (px(M8)[size_t(std::min(y / 2, M8.height - 1)) * size_t(M8.width) +
                           size_t(std::min(x / 2, M8.width - 1))] == 0)
                    px(Q)[size_t(y) * size_t(Q.width) + size_t(x)] = 0;
    // The loop above is the mask's last reader, so it cannot be freed earlier along with L8.
    BFB_FreeImage(a, &M8);
    if (r == SFB_OK)
        r = BFB_DeflashRepair(core, &Q);
    BFB_FreeImage(a, &Q);
    BFB_FreeImage(a, &core->small);
    return r;
}
