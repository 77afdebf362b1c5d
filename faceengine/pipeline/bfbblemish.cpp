/*
 * Fades small red spots on the skin of each valid face in the core's working image.
 * BFB_BlemishRemoval hands each face to blemishFace, which reduces the face area, multiplies flat
 * luma, skin and outstanding chroma into one mask, and blends blurred, gain-lifted colours through
 * it plane by plane. Intermediate images belong to one FaceImages per face. The core's small image
 * and first scratch image are lent out inside skin() and must be restored before it returns. Faces
 * run in order on the same pixels, so where areas overlap a later face reads what an earlier one
 * blended.
 */
#include "faceengine/pipeline/bfbblemish.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "faceengine/analysis/bfbmorph.h"
#include "faceengine/analysis/bfbskinmask.h"
#include "faceengine/analysis/bfbskinmodel.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbstephelpers.h"
#include "faceengine/pipeline/bfbstepimages.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// The widest spot, in shares of the face area's width: holes in the skin up
// to twice 1/kSpotWidths of it across are taken for spots.
constexpr int32_t kSpotWidths = 60;

// Each table maps a blurred work value to the value blended in, using integers with half the
// divisor added for rounding and a cap at 255. For luma, 100 gives (1019900 + 5000) / 10000 = 102.
// Neutral chroma 128 becomes 130 in Cb and 131 in Cr, so even a grey target is tinted slightly and
// the mask has to stay on skin.
struct Gain {
    uint8_t y[256], cb[256], cr[256];
    Gain()
    {
        for (int v = 0; v < 256; ++v) {
            y[v] = uint8_t(std::min(255, (10199 * v + 5000) / 10000));
            cb[v] = uint8_t(std::min(255, (10159 * v + 5000) / 10000));
            cr[v] = uint8_t(std::min(255, (1024 * v + 500) / 1000));
        }
        // The formula gives 230 for 226; this entry is set to 231 separately, between 229 at 225
        // and 232 at 227. Dropping the line changes the output.
        y[226] = 231;
    }
    const uint8_t *table(int plane) const { return plane == 0 ? y : plane == 1 ? cb : cr; }
};
// Filled by a constructor at start-up, so code that runs during another file's static
// initialisation cannot rely on the tables yet.
const Gain gains;

// The cell blend of one plane view (the rule of BFB_BlemishBlendPlane).
void blendView(const BFBPlaneView &v, const SFBImage &P, const SFBImage &Hm, BFBPoint origin,
               const BFBRect &Xk, const uint8_t *gain, int32_t k)
{
    const int hs = v.hs, vs = v.vs;
    // Xk counts luma cells, so it is divided by the plane's subsampling to count the plane's own.
    // A cell needs the row below it, so the bottom row starts no cell unless it is the only one.
    // The last column is kept and repeats its left corners instead.
    const int32_t nx = Xk.width / hs, ny = std::max(1, Xk.height / vs - 1);
    // The corner weights of a cell add up to k * k, so sums are divided by a shift of twice the
    // logarithm of k: for k = 4 the loop stops at 2 and the shift is 4. This is exact only for a
    // power of two, which BFB_BlemishCellSize returns.
    int sh = 0;
    while ((1 << sh) < k)
        ++sh;
    sh *= 2;
    // Reads past the right or bottom edge repeat the last sample, which supplies corners the outer
    // cells lack. Rows are taken as packed, width bytes apart.
    auto H = [&](int32_t x, int32_t y) {
        x = std::min(x, Hm.width - 1);
        y = std::min(y, Hm.height - 1);
        return int32_t(Hm.planes[0].data[size_t(y) * size_t(Hm.width) + size_t(x)]);
    };
    auto Pv = [&](int32_t x, int32_t y) {
        x = std::min(x, P.width - 1);
        y = std::min(y, P.height - 1);
        return int32_t(P.planes[0].data[size_t(y) * size_t(P.width) + size_t(x)]);
    };
    const int32_t px0 = origin.x / hs, py0 = origin.y / vs;
    for (int32_t j = 0; j < ny; ++j) {
        for (int32_t i = 0; i < nx; ++i) {
            const bool last = nx > 1 && i == nx - 1;
            // The mask has luma cell resolution while P already has the plane's own, hence the hs
            // and vs steps here and plain i and j for P. With both steps 2, cell (3, 2) takes its
            // first mask corner at (6, 4).
            const int32_t m00 = H(hs * i, vs * j), m10 = H(hs * i, vs * (j + 1));
            const int32_t m01 = last ? m00 : H(hs * (i + 1), vs * j);
            const int32_t m11 = last ? m10 : H(hs * (i + 1), vs * (j + 1));
            // Four zero corners mean zero weight throughout the cell, so its pixels are left
            // untouched.
            if ((m00 | m01 | m10 | m11) == 0)
                continue;
            const int32_t p00 = Pv(i, j), p10 = Pv(i, j + 1);
            const int32_t p01 = last ? p00 : Pv(i + 1, j), p11 = last ? p10 : Pv(i + 1, j + 1);
            for (int32_t dv = 0; dv < k; ++dv) {
                const int32_t sy = py0 + k * j + dv;
                // Only the far edges are tested, so origin must not be negative; blemishFace
                // clamps it to the image.
                if (sy >= v.height)
                    break;
                uint8_t *rowp = v.base + sy * v.stride;
                for (int32_t du = 0; du < k; ++du) {
                    const int32_t sx = px0 + k * i + du;
                    if (sx >= v.width)
                        break;
                    // Bilinear weight inside the cell, equal to m00 at du = dv = 0. With k = 2,
                    // m01 = 200 and the other corners 0, the pixel at du = 1, dv = 0 gets (2 * 1 *
                    // 200) >> 2 = 100.
                    const int32_t a = (k * k * m00 + k * du * (m01 - m00) + k * dv * (m10 - m00) +
                                       du * dv * (m11 - m10 - m01 + m00)) >>
                                      sh;
                    if (a <= 0)
                        continue;
                    const int32_t t = (k * k * p00 + k * du * (p01 - p00) + k * dv * (p10 - p00) +
                                       du * dv * (p11 - p10 - p01 + p00)) >>
                                      sh;
                    uint8_t &X = rowp[sx * v.step + v.offset];
                    // The weight is out of 256, so even 255 keeps a trace of the old value. With a
                    // = 128, a luma target t = 100 and X = 80 the result is (102 * 128 + 128 * 80)
                    // >> 8 = 91.
                    X = uint8_t((gain[std::clamp(t, 0, 255)] * a + (256 - a) * X) >> 8);
                }
            }
        }
    }
}

bool usable(const SFBImage &img)
{
    return img.width > 0 && img.height > 0 && img.format != 0 && img.planes[0].data;
}

void align(BFBRect &r, SFBPixelFormat f)
{
    BFB_AlignRectToFormat(&r, f);
}

// Divides by 300 and rounds to the nearest integer: 449 gives 383 >> 7 = 2, then 3 >> 1 = 1, while
// 450 gives 384 >> 7 = 3, then 4 >> 1 = 2.
int32_t scaleStep(int32_t v)
{
    return ((((v * 256) / 300) >> 7) + 1) >> 1;
}

// Largest power of two not above n, so 7 gives 4; an n below 1 also gives 1.
int32_t pow2Below(int32_t n)
{
    int32_t k = 1;
    while (k * 2 <= n)
        k *= 2;
    return k;
}

// Images of one face, released together whatever the outcome.
struct FaceImages {
    SFBAllocator *a;
    SFBImage R{}, A{}, B{}, V{}, E{}, S{}, Fc{}, crPlane{}, G{}, H{}, J{}, R2{}, WY{}, WCb{}, WCr{};
    explicit FaceImages(SFBAllocator *al) : a(al) {}
    ~FaceImages()
    {
        // An image added to the struct has to be added to this list or it leaks. Several are
        // already freed by the time this runs, so BFB_FreeImage must leave a released image fit to
        // be passed again.
        for (SFBImage *img : {&R, &A, &B, &V, &E, &S, &Fc, &crPlane, &G, &H, &J, &R2, &WY, &WCb, &WCr})
            BFB_FreeImage(a, img);
    }
};

uint8_t *px(SFBImage &g)
{
    return g.planes[0].data;
}
// Pixel loops run straight over this many bytes, which relies on grey images having no padding
// between rows.
size_t count(const SFBImage &g)
{
    return size_t(g.width) * size_t(g.height);
}

// Flatness E over R: 255 where the luma is even, falling where it varies.
SFBResult flatness(BFBCore *core, FaceImages &f)
{
    // The luma is reduced by k2, its distance from a blurred copy of itself is taken as local
    // variation, and that variation, blurred once more, is turned into a weight and scaled back to
    // R's size.
    SFBAllocator *a = core->allocator;
    SFBResult r = BFB_AllocGrayImage(a, &f.A, f.R.width, f.R.height);
    if (r != SFB_OK)
        return r;
    BFB_ExtractRegionPlanes(&f.R, 0, nullptr, &f.A);
    // The longer side divided by 80 and rounded, with the side raised to at least 80 so the result
    // is not 0: 200 gives 640 >> 7 = 5, then 6 >> 1 = 3.
    const int32_t n2 = ((((std::max({f.A.width, f.A.height, 80}) * 256) / 80) >> 7) + 1) >> 1;
    const int32_t k2 = BFB_Pow2Step(n2);
    BFBRect whole = {0, 0, f.A.width, f.A.height};
    int32_t bw = f.A.width / k2, bh = f.A.height / k2;
    if (SFB_FormatFamily(f.R.format) >= 2)
        bw &= ~1;
    if (SFB_FormatFamily(f.R.format) == 3)
        bh &= ~1;
    if ((r = BFB_AllocGrayImage(a, &f.B, std::max(bw, 1), std::max(bh, 1))) != SFB_OK)
        return r;
    if ((r = BFB_RegionStats(&f.A, &whole, &f.B)) != SFB_OK)
        return r;
    BFB_FreeImage(a, &f.A);
    if ((r = BFB_CloneImage(a, &f.B, &f.V)) != SFB_OK ||
        (r = BFB_BoxBlurOnce(core, &f.V, nullptr, 5)) != SFB_OK)
        return r;
    for (size_t i = 0; i < count(f.V); ++i)
        px(f.V)[i] = uint8_t(std::abs(int(px(f.B)[i]) - int(px(f.V)[i])));
    if ((r = BFB_BoxBlurOnce(core, &f.V, nullptr, 5)) != SFB_OK)
        return r;
    // Variation 0 gives 255, 5 gives 170, and 15 or more gives 0, so strongly textured places
    // cannot carry a spot.
    for (size_t i = 0; i < count(f.V); ++i)
        px(f.V)[i] = uint8_t(255 - 17 * std::min<int>(px(f.V)[i], 15));
    if ((r = BFB_AllocGrayImage(a, &f.E, f.R.width, f.R.height)) != SFB_OK)
        return r;
    r = BFB_ScaleGrayBilinear(&f.V, &f.E);
    BFB_FreeImage(a, &f.B);
    BFB_FreeImage(a, &f.V);
    return r;
}

// Skin S over R (1 or 0) from the colour model of R itself; the core's small
// image and work image are borrowed and given back as they were.
SFBResult skin(BFBCore *core, FaceImages &f)
{
    SFBAllocator *a = core->allocator;
    int32_t mean[3], cov[9];
    const BFBRect whole = {0, 0, f.R.width, f.R.height};
    SFBResult r = BFB_RegionColorStats(&f.R, &whole, mean, cov);
    if (r != SFB_OK)
        return r;
    // Squared distance of the mean chroma from neutral, scaled by 4096: means of 118 and 148 give
    // (100 + 400) * 4096 = 2048000.
    const int64_t q =
        (int64_t(mean[1] - 128) * (mean[1] - 128) + int64_t(mean[2] - 128) * (mean[2] - 128)) * 4096;
    int64_t A[9], V[9], d[3];
    for (int i = 0; i < 9; ++i)
        A[i] = int64_t(cov[i]) * 4096;
    BFB_Eigen3x3(A, V, d, 12);
    int32_t axes[9];
    for (int i = 0; i < 9; ++i)
        axes[i] = int32_t(V[i] >> 5);
    if ((r = BFB_AllocGrayImage(a, &f.S, f.R.width, f.R.height)) != SFB_OK)
        return r;
    std::memset(px(f.S), 0, count(f.S));
    // The structs are saved by value and put back before the result is tested, so a failure also
    // leaves the core as it was. Views left in place would point at images that FaceImages frees.
    const SFBImage savedSmall = core->small, savedMask = core->scratch[0];
    BFB_SetScratchView(&f.R, &core->small);
    BFB_SetScratchView(&f.S, &core->scratch[0]);
    r = BFB_SkinProbabilityMap(core, &f.R, mean, axes, q);
    core->small = savedSmall;
    core->scratch[0] = savedMask;
    if (r != SFB_OK)
        return r;
    // The model is learnt from the whole face area, background corners
    // included, so a likely colour must also pass the engine's fixed skin-tone
    // test: a blend there would otherwise lift the backdrop's chroma by its gain.
    BFBYuvAccess yuv;
    yuv.bind(&f.R);
    const int32_t ta = BFB_DEFAULT_TUNING * 30972, tb = BFB_DEFAULT_TUNING * 46747 - 2213826;
    for (int32_t y = 0; y < f.S.height; ++y)
        for (int32_t x = 0; x < f.S.width; ++x) {
            uint8_t &m = px(f.S)[size_t(y) * size_t(f.S.width) + size_t(x)];
            int Y, Cb, Cr;
            yuv.read(x, y, Y, Cb, Cr);
            // S must hold exactly 0 or 1 from here on: blemishFace multiplies the flatness by it,
            // and a larger value would overflow the byte.
            m = m > 40 && BFB_SkinTest(Y, Cb, Cr, ta, tb) ? 1 : 0;
        }
    // A spot is redder than any skin the model or the test knows: it left a
    // hole in the skin, and the spot map, made on skin only, never found it.
    // Holes narrower than a spot are closed (grown over, then the skin's
    // outline taken back); eyes, brows and lips are far wider and stay out.
    const uint32_t spot = uint32_t(std::max(1, f.S.width / kSpotWidths));
    const uint32_t w = uint32_t(f.S.width), h = uint32_t(f.S.height);
    // For a face area 240 samples wide spot is 4, so holes up to about 8 across close. Growing
    // must come before shrinking; the other way round would keep the holes and lose narrow strips
    // of skin.
    r = BFB_MorphGrowRadius(a, px(f.S), w, h, px(f.S), spot, 1, 0);
    if (r == SFB_OK)
        r = BFB_MorphGrowRadius(a, px(f.S), w, h, px(f.S), spot, 0, 1);
    return r;
}

// Repairs one face. All the finding happens on reduced copies and the image is first written by
// the blends at the end, so a failure before them leaves its pixels as they were.
SFBResult blemishFace(BFBCore *core, const BFBFaceEntry &entry)
{
    SFBAllocator *a = core->allocator;
    SFBImage &img = core->image;
    const SFBPixelFormat fmt = img.format;
    const int32_t W = img.width, Hh = img.height;
    const int32_t Wa = int32_t(core->analysisWidth), Ha = int32_t(core->analysisHeight);
    BFBFace face;
    // Face entries are in analysis-image pixels. The factors are in 1024ths, so a working image
    // twice as wide as the analysis image gives 2048.
    BFB_MakeCoreFace(&entry.face, &face, W * 1024 / std::max(Wa, 1), Hh * 1024 / std::max(Ha, 1));
    const int32_t fw = face.rect.width, fh = face.rect.height;

    int32_t g, s;
    const BFBRect &le = entry.face.leftEyeBox, &re = entry.face.rightEyeBox;
    // The margin follows the face width when an eye box is empty, else the distance between the
    // eye centres. The shift s is half of g, which spreads the growth over both sides: a face 200
    // wide without eyes gets g = 80 and s = -40, eyes 100 apart give 84 and -42.
    if (le.width == 0 || le.height == 0 || re.width == 0 || re.height == 0) {
        g = 2 * fw / 5;
        s = -(2 * fw / 10);
    } else {
        const BFBRect &l = face.leftEyeBox, &r = face.rightEyeBox;
        const int64_t dx = (r.x + (r.width - 1) / 2) - (l.x + (l.width - 1) / 2);
        const int64_t dy = (r.y + (r.height - 1) / 2) - (l.y + (l.height - 1) / 2);
        const int32_t d = int32_t(BFB_ISqrt64(dx * dx + dy * dy));
        g = 21 * d / 25;
        s = -(21 * d / 50);
    }
    BFBRect F;
    // The origin is clamped first because the limits on width and height are measured from it.
    F.x = std::clamp(face.rect.x + s, 0, W - 1);
    F.y = std::clamp(face.rect.y + s, 0, Hh - 1);
    F.width = std::clamp(fw + g, 0, W - F.x);
    F.height = std::clamp(fh + g, 0, Hh - F.y);
    align(F, fmt);
    align(face.rect, fmt);

    // One cell size serves both finding and repair, so the mask and the work images line up. A
    // longer side of 1000 rounds to 3 and gives k = 2.
    const int32_t k = BFB_BlemishCellSize(std::max(F.width, F.height));

    BFBRect X;
    // X is F widened by a twelfth on each side: a width of 240 becomes 280, starting 20 pixels
    // earlier. This leaves a border of empty mask around F and gives the repair colours real
    // surroundings to blur from.
    X.x = std::clamp(F.x - F.width / 12, 0, W - 1);
    X.y = std::clamp(F.y - F.height / 12, 0, Hh - 1);
    X.width = std::clamp(F.width + F.width / 6, 0, W - X.x);
    X.height = std::clamp(F.height + F.height / 6, 0, Hh - X.y);
    align(X, fmt);
    BFBRect Fk = {F.x / k, F.y / k, F.width / k, F.height / k},
            Xk = {X.x / k, X.y / k, X.width / k, X.height / k};
    align(Fk, fmt);
    align(Xk, fmt);
    BFBRect local = {face.rect.x / k, face.rect.y / k, face.rect.width / k, face.rect.height / k};
    align(local, fmt);

    FaceImages f(a);
    SFBResult r = BFB_RegionStatsAlloc(a, &img, &F, k, &f.R);
    // An area less than two cells across or down is too small to work on and counts as nothing to
    // do; an invalid argument for another reason is still reported.
    if (r == SFB_INVALID_ARGUMENT && (F.width / k < 2 || F.height / k < 2))
        return SFB_NOTHING_TO_DO;
    if (r != SFB_OK)
        return r;
    if (!usable(f.R))
        return SFB_NOTHING_TO_DO;
    if ((r = flatness(core, f)) != SFB_OK)
        return r;
    r = skin(core, f);
    if (r == SFB_NOTHING_TO_DO)
        return r;
    if (r != SFB_OK)
        return r;
    if (!usable(f.E) || !usable(f.S))
        return SFB_NOTHING_TO_DO;

    // Chroma Fc: R's Cr, each sample repeated over the pixels it covers; 255 off skin.
    const int hs = SFB_FormatFamily(fmt) >= 2 ? 2 : 1, vs = SFB_FormatFamily(fmt) == 3 ? 2 : 1;
    if ((r = BFB_AllocGrayImage(a, &f.Fc, f.R.width, f.R.height)) != SFB_OK ||
        (r = BFB_AllocGrayImage(a, &f.crPlane, std::max(f.R.width / hs, 1), std::max(f.R.height / vs, 1))) !=
            SFB_OK)
        return r;
    std::memset(px(f.Fc), 128, count(f.Fc));
    BFB_ExtractRegionPlanes(&f.R, 2, nullptr, &f.crPlane);
    for (int32_t y = 0; y < f.Fc.height; ++y)
        for (int32_t x = 0; x < f.Fc.width; ++x) {
            const int32_t cx = std::min(x / hs, f.crPlane.width - 1),
                          cy = std::min(y / vs, f.crPlane.height - 1);
            const size_t i = size_t(y) * size_t(f.Fc.width) + size_t(x);
            // The value 255 off skin lies far above neutral. It pushes up the blurred
            // neighbourhood near the skin's edge, so reddish skin there is not taken for a spot
            // merely because the background is less coloured.
            px(f.Fc)[i] = px(f.S)[i] ? px(f.crPlane)[size_t(cy) * size_t(f.crPlane.width) + size_t(cx)] : 255;
        }
    BFB_FreeImage(a, &f.crPlane);

    // Spot map D (kept in G): chroma farther from neutral than its neighbourhood, on flat skin.
    const uint32_t w1 = uint32_t(std::max(3, f.R.width / 27)), w2 = uint32_t(std::max(3, f.R.width / 107));
    if ((r = BFB_CloneImage(a, &f.Fc, &f.G)) != SFB_OK ||
        (r = BFB_BoxBlurOnce(core, &f.G, nullptr, w1)) != SFB_OK)
        return r;
    for (size_t i = 0; i < count(f.G); ++i) {
        // A sample counts when it lies more than 1 farther from 128 than its blurred surroundings:
        // Cr 150 among 145 gives 22 - 17 = 5 and passes. Each blurred value is read just before
        // the next line overwrites it.
        const int spot = std::abs(int(px(f.Fc)[i]) - 128) - std::abs(int(px(f.G)[i]) - 128) > 1 ? 1 : 0;
        px(f.G)[i] = uint8_t(spot * px(f.E)[i] * px(f.S)[i]);
    }
    BFB_StretchGray(&f.G, 255);
    if ((r = BFB_BoxBlurOnce(core, &f.G, nullptr, w2)) != SFB_OK)
        return r;
    // Blurring lowers the peak of a tiny spot, so values are doubled: 100 becomes 200, and 128 or
    // more saturates at 255.
    for (size_t i = 0; i < count(f.G); ++i)
        px(f.G)[i] = uint8_t(std::min(2 * px(f.G)[i], 255));
    const uint32_t w3 = uint32_t(std::max(3, (std::max(f.G.width, f.G.height) / 57) | 1));
    if ((r = BFB_BoxBlurOnce(core, &f.G, nullptr, w3)) != SFB_OK)
        return r;
    BFB_FreeImage(a, &f.Fc);

    // Placement of D in the extended box.
    if ((r = BFB_AllocGrayImage(a, &f.H, Xk.width, Xk.height)) != SFB_OK)
        return r;
    std::memset(px(f.H), 0, count(f.H));
    BFBRect place = {Fk.x - Xk.x, Fk.y - Xk.y, Fk.width, Fk.height};
    BFB_ClampRectToImage(&place, f.H.width, f.H.height);
    BFB_AlignRectToFormat(&place, fmt);
    // Dividing by k and aligning can leave the placed box and G with different sizes, so the copy
    // takes the smallest extent and stays inside both images. A negative width copies nothing.
    const int32_t cw = std::min({place.width, f.G.width, f.H.width - place.x});
    const int32_t ch = std::min({place.height, f.G.height, f.H.height - place.y});
    for (int32_t y = 0; y < ch; ++y)
        std::memcpy(px(f.H) + size_t(place.y + y) * size_t(f.H.width) + size_t(place.x),
                    px(f.G) + size_t(y) * size_t(f.G.width), size_t(std::max(cw, 0)));
    BFB_FreeImage(a, &f.G);

    // Face weight J: a soft rectangle around the face, turned by its angles.
    if ((r = BFB_AllocGrayImage(a, &f.J, Xk.width, Xk.height)) != SFB_OK)
        return r;
    std::memset(px(f.J), 0, count(f.J));
    const BFBRect rr = {local.x - Xk.x, local.y - Xk.y, local.width, local.height};
    BFBRect weight;
    BFB_BlemishWeightRect(&rr, face.angle, face.secondAngle, f.J.width, f.J.height, &weight);
    if (weight.width > 0 && weight.height > 0)
        BFB_FillRect(&weight, &f.J, 255);
    // Repeated blurring turns the hard rectangle into a gradual falloff, so spots near the edge of
    // the face are weakened rather than cut off.
    if ((r = BFB_RepeatBoxBlur(core, &f.J, uint32_t(std::max(3, Fk.width / 12)), 3)) != SFB_OK)
        return r;
    for (size_t p = 0; p < count(f.H); ++p)
        px(f.H)[p] = uint8_t((px(f.H)[p] * px(f.J)[p]) >> 8);
    BFB_FreeImage(a, &f.J);
    // The level shapes the blend only here, through the stretch of the finished mask.
    BFB_StretchGray(&f.H, core->blemishLevel);

    // Repair targets from the extended area.
    BFB_FreeImage(a, &f.R);
    if ((r = BFB_RegionStatsAlloc(a, &img, &X, k, &f.R2)) != SFB_OK)
        return r == SFB_INVALID_ARGUMENT ? SFB_NOTHING_TO_DO : r;
    if (!usable(f.R2))
        return SFB_NOTHING_TO_DO;
    const uint32_t w5 = uint32_t(std::max(5, std::min(f.R2.width, f.R2.height) / 35));
    // Chroma planes can be half as wide or high as luma, so their blur window is limited to their
    // own shorter side.
    const int32_t cW = std::max(f.R2.width / hs, 1), cH = std::max(f.R2.height / vs, 1);
    if ((r = BFB_ExtractBlurred(core, &f.R2, 0, f.R2.width, f.R2.height, nullptr, w5, &f.WY)) != SFB_OK ||
        (r = BFB_ExtractBlurred(core, &f.R2, 1, cW, cH, nullptr,
                                std::min<uint32_t>(w5, uint32_t(std::min(cW, cH))), &f.WCb)) != SFB_OK ||
        (r = BFB_ExtractBlurred(core, &f.R2, 2, cW, cH, nullptr,
                                std::min<uint32_t>(w5, uint32_t(std::min(cW, cH))), &f.WCr)) != SFB_OK)
        return r;

    // The origin stays in full image pixels; blendView divides it by each plane's subsampling.
    const BFBPoint origin = {X.x, X.y};
    const SFBImage *work[3] = {&f.WY, &f.WCb, &f.WCr};
    if (fmt == SFB_FORMAT_YCBCR444_PLANAR || fmt == SFB_FORMAT_YCBCR422_PLANAR ||
        fmt == SFB_FORMAT_YCBCR420_PLANAR) {
        // A failure on a later plane leaves the earlier ones already blended.
        for (int p = 0; p < 3; ++p)
            if ((r = BFB_BlemishBlendPlane(p, &img, work[p], &f.H, origin, &Xk, gains.table(p), k)) != SFB_OK)
                return r;
        return SFB_OK;
    }
    if (fmt != SFB_FORMAT_NV12 && fmt != SFB_FORMAT_YUYV && fmt != SFB_FORMAT_UYVY)
        return SFB_UNSUPPORTED_FORMAT;
    // Interleaved and packed chroma follow the same cell rule, Cb and Cr each
    // at its own byte of the pair.
    for (int p = 0; p < 3; ++p) {
        BFBPlaneView view;
        if (!BFB_PlaneViewOf(&img, p, p, &view))
            return SFB_INVALID_ARGUMENT;
        blendView(view, *work[p], f.H, origin, Xk, gains.table(p), k);
    }
    return SFB_OK;
}

} // namespace

int32_t BFB_BlemishCellSize(int32_t longer)
{
    // Raising the side to 300 keeps the rounded quotient at 1 or more. A side of 2000 rounds to 7
    // and gives 4.
    const int32_t n = scaleStep(std::max(longer, 300));
    return n < 2 ? 1 : pow2Below(n);
}

void BFB_BlemishWeightRect(const BFBRect *r, int32_t angle, int32_t secondAngle, int32_t width,
                           int32_t height, BFBRect *out)
{
    const int32_t sigma = (secondAngle == -45 || secondAngle == -90) ? -1
                          : (secondAngle == 45 || secondAngle == 90) ? 1
                                                                     : 0;
    // Sine and cosine are held in hundredths, hence the divisions by 100 below.
    const int i = BFB_PercentTableIndex(std::clamp(angle, -180, 180));
    const int32_t c = BFB_CosTable5Percent[i], sn = BFB_SinTable5Percent[i];
    // For an 80 x 80 rectangle with cosine 100 and sine 0, my is 20 and mx is 0, so it grows by 20
    // at top and bottom; sigma = 1 then gives ox = 10 and moves it sideways.
    const int32_t my = std::abs((r->height / 4) * c / 100), mx = std::abs((r->width / 4) * sn / 100);
    const int32_t oy = ((r->height * sigma) / 8) * sn / 100, ox = ((sigma * r->width) / 8) * c / 100;
    // At a width of 11 or less a quarter of it is at most 2, so 3 more is added on each side.
    const int32_t extra = r->width <= 11 ? 3 : 0;
    BFB_ClampRect(out, r, oy - my - extra, ox - mx - extra, oy + my + extra, ox + mx + extra, width, height,
                  SFB_FORMAT_GREY);
}

const uint8_t *BFB_BlemishGain(int plane)
{
    return plane == 0 ? gains.y : plane == 1 ? gains.cb : gains.cr;
}

SFBResult BFB_BlemishBlendPlane(int plane, SFBImage *image, const SFBImage *P, const SFBImage *H,
                                BFBPoint origin, const BFBRect *reduced, const uint8_t *gain, int32_t k)
{
    if (!image || !BFB_ImageIsValid(image) || !P || !H || !reduced || !gain || k < 1 || !P->planes[0].data ||
        !H->planes[0].data)
        return SFB_INVALID_ARGUMENT;
    // The reduced box is checked against the mask only. P may be smaller, because reads from it
    // are clamped to its last row and column.
    if (reduced->x < 0 || reduced->y < 0 || reduced->width <= 0 || reduced->height <= 0 ||
        reduced->width > H->width || reduced->height > H->height)
        return SFB_INVALID_ARGUMENT;
    const SFBPixelFormat f = image->format;
    const bool planar =
        f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR || f == SFB_FORMAT_YCBCR420_PLANAR;
    // NV12 is accepted for luma alone. blemishFace blends its chroma, and the packed formats, by
    // calling blendView directly.
    if (plane < 0 || plane > 2 || !(planar || (f == SFB_FORMAT_NV12 && plane == 0)))
        return SFB_UNSUPPORTED_FORMAT;
    BFBPlaneView v;
    if (!BFB_PlaneViewOf(image, plane, plane, &v))
        return SFB_INVALID_ARGUMENT;
    blendView(v, *P, *H, origin, *reduced, gain, k);
    return SFB_OK;
}

SFBResult BFB_BlemishRemoval(BFBCore *core)
{
    const SFBImage &img = core->image;
    bool anyPlane = false;
    for (const SFBPlane &p : img.planes)
        anyPlane |= p.data && p.stride != 0;
    if (core->blemishLevel == 0 || img.width <= 0 || img.height <= 0 || img.format == 0 || !anyPlane ||
        core->entryCount <= 0)
        return SFB_NOTHING_TO_DO;
    // One repaired face is enough to turn acc to OK, while worst keeps the most negative code:
    // results of -4, 0 and -3 return -4, although the second face was repaired.
    SFBResult acc = SFB_NOTHING_TO_DO;
    SFBResult worst = SFB_OK;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (!e.valid || e.face.rect.width == 0 || e.face.rect.height == 0)
            continue;
        const SFBResult r = blemishFace(core, e);
        if (r < 0)
            worst = std::min(worst, r);
        else if (r == SFB_OK)
            acc = SFB_OK;
    }
    // The worst failure stays reported, whatever later faces answer.
    return worst < 0 ? worst : acc;
}
