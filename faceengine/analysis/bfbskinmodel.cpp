/*
 * Learns a colour model from a face and scores colours by their distance from it.
 * BFB_FaceSkinModel scales the face box to the small image, takes mean and covariance from
 * BFB_RegionColorStats, gets the axes from BFB_Eigen3x3 and passes them to BFB_SkinProbabilityMap,
 * which fills scratch image 0. That image must already be allocated. BFB_SkinChromaGate applies
 * the same scoring to a table of chroma pairs. Both scorers first scan the whole image for the
 * largest distance, because likelihood is relative to it.
 */
#include "faceengine/analysis/bfbskinmodel.h"

#include <algorithm>
#include <cstdlib>

#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/util/bfbmath.h"

const uint8_t BFB_SkinCurve[256] = {
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,
    2,   2,   2,   3,   3,   3,   3,   3,   3,   3,   3,   4,   4,   4,   4,   4,   4,   5,   5,   5,
    5,   5,   6,   6,   6,   6,   6,   7,   7,   7,   7,   8,   8,   8,   9,   9,   9,   10,  10,  10,
    11,  11,  11,  12,  12,  13,  13,  13,  14,  14,  15,  15,  16,  16,  17,  17,  18,  18,  19,  19,
    20,  20,  21,  22,  22,  23,  24,  24,  25,  25,  26,  27,  28,  28,  29,  30,  31,  31,  32,  33,
    34,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  43,  44,  45,  46,  48,  49,  50,  51,  52,
    53,  54,  55,  56,  57,  59,  60,  61,  62,  64,  65,  66,  67,  69,  70,  71,  73,  74,  76,  77,
    78,  80,  81,  83,  84,  86,  87,  89,  91,  92,  94,  96,  97,  99,  101, 102, 104, 106, 108, 109,
    111, 113, 115, 117, 119, 121, 123, 125, 127, 129, 131, 133, 135, 137, 139, 141, 143, 146, 148, 150,
    152, 155, 157, 159, 161, 164, 166, 169, 171, 174, 176, 179, 181, 184, 186, 189, 192, 194, 197, 200,
    202, 205, 208, 211, 213, 216, 219, 222, 225, 228, 231, 231, 234, 237, 239, 242, 244, 245, 247, 249,
    250, 251, 252, 253, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

namespace
{

// Callers use this to drop an odd last row, so that rows are taken in whole pairs.
bool fourTwoZero(SFBPixelFormat f)
{
    return SFB_FormatFamily(f) == 3;
}

// The second range is a square of 9 steps around the neutral value 128 in both channels. Such
// pixels would pull the mean toward grey.
bool excluded(int cb, int cr)
{
    return (cb > 168 && cr >= 104 && cr <= 152) || (cb >= 119 && cb <= 137 && cr >= 119 && cr <= 137);
}

} // namespace

// Each region is bounded by three straight lines with strict comparisons, and the core region is
// tried first. The pair (114, 147) is class 2 in the normal set; neutral (128, 128) is class 1
// there but class 0 in the strong set.
int BFB_SkinChromaClass(int cb, int cr, bool strong)
{
    if (!strong) {
        if (7257 - 59 * cr < 38 * cb - 5244 && 73 * cb - 10074 < 3542 - 22 * cr &&
            37 * cr - 5957 < 35 * cb - 2765)
            return 2;
        if (8487 - 69 * cr < 33 * cb - 4554 && 83 * cb - 11454 < 2652 - 17 * cr &&
            52 * cr - 8112 < 50 * cb - 3450)
            return 1;
        return 0;
    }
    if (64 * (128 - cr) < 38 * cb - 5054 && 73 * cb - 9709 < 3652 - 22 * cr &&
        42 * cr - 6972 < 35 * cb - 2415)
        return 2;
    if (9472 - 74 * cr < 43 * cb - 5719 && 83 * cb - 11039 < 4617 - 27 * cr &&
        47 * cr - 8037 < 40 * cb - 2360)
        return 1;
    return 0;
}

// The term is a squared chroma distance times 4096. A mean of (108, 168) gives 400 + 1600 = 2000
// and is strong; the default model's 557 is not.
bool BFB_StrongChroma(int64_t chromaTerm)
{
    return BFB_RoundShift64(chromaTerm, 12) >= 2000;
}

SFBResult BFB_RegionColorStats(const SFBImage *image, const BFBRect *rect, int32_t mean[3], int32_t cov[9])
{
    BFBYuvAccess px;
    if (!image || !rect || !mean || !cov || !px.bind(image))
        return SFB_UNSUPPORTED_FORMAT;
    std::fill(mean, mean + 3, 0);
    std::fill(cov, cov + 9, 0);
    // The rectangle is the caller's to keep inside; reads never leave the image.
    const int32_t x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
    const int32_t x1 = std::min(rect->x + rect->width, image->width);
    // An odd height loses its last row for 4:2:0, so 15 rows are read as 14.
    const int32_t rows = fourTwoZero(image->format) ? (rect->height / 2) * 2 : rect->height;
    const int32_t y1 = std::min(rect->y + rows, image->height);
    uint32_t n = 0, s[3] = {0, 0, 0};
    uint64_t yy = 0, yb = 0, yr = 0, bb = 0, br = 0, rr = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t *L = px.lumaRow(y), *B = px.cbRow(y), *R = px.crRow(y);
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t Y = L[px.lumaByte(x)], Cb = B[px.cbByte(x)], Cr = R[px.crByte(x)];
            if (excluded(int(Cb), int(Cr)))
                continue;
            ++n;
            s[0] += Y;
            s[1] += Cb;
            s[2] += Cr;
            yy += Y * Y;
            yb += Y * Cb;
            yr += Y * Cr;
            bb += Cb * Cb;
            br += Cb * Cr;
            rr += Cr * Cr;
        }
    }
    if (n == 0)
        return SFB_NOTHING_TO_DO;
    for (int c = 0; c < 3; ++c)
        mean[c] = int32_t(s[c] / n);
    // The covariance is computed from the exact sums with a single division, so the truncation of
    // the mean does not enter it. Samples 10 and 14 give (2 * 296 - 24 * 24) / 4 = 4.
    const int64_t N = n;
    auto c = [&](uint64_t sab, uint32_t sa, uint32_t sb) {
        return int32_t((N * int64_t(sab) - int64_t(sa) * int64_t(sb)) / (N * N));
    };
    cov[0] = c(yy, s[0], s[0]);
    cov[1] = cov[3] = c(yb, s[0], s[1]);
    cov[2] = cov[6] = c(yr, s[0], s[2]);
    cov[4] = c(bb, s[1], s[1]);
    cov[5] = cov[7] = c(br, s[1], s[2]);
    cov[8] = c(rr, s[2], s[2]);
    return SFB_OK;
}

SFBResult BFB_FaceSkinModel(BFBCore *core, const BFBFace *face, int64_t *lumaTerm, int64_t *chromaTerm,
                            BFBSkinModel *model)
{
    if (!core || !lumaTerm || !chromaTerm)
        return SFB_INVALID_ARGUMENT;
    const SFBImage &small = core->small;
    // Nothing is measured without a face. Both terms are set before the map is built, so they hold
    // the defaults even if that step fails.
    if (!face) {
        *lumaTerm = BFB_DEFAULT_LUMA_TERM;
        *chromaTerm = BFB_DEFAULT_CHROMA_TERM;
        if (model)
            *model = BFBSkinModel{};
        return BFB_SkinProbabilityMap(core, &small, BFB_DEFAULT_SKIN_MEAN, BFB_DEFAULT_SKIN_AXES,
                                      BFB_DEFAULT_CHROMA_TERM);
    }
    // Scale factors with 10 fractional bits: a small width of 320 for an analysis width of 640
    // gives 512, which takes x = 100 to 50. The lower bound of 1 keeps the division defined.
    const uint32_t sx = uint32_t(small.width) * 1024u / std::max<uint32_t>(core->analysisWidth, 1);
    const uint32_t sy = uint32_t(small.height) * 1024u / std::max<uint32_t>(core->analysisHeight, 1);
    // The product is formed unsigned and cast back to signed, which is how a negative box corner
    // keeps its sign.
    const int32_t fx = BFB_RoundShift(int32_t(face->rect.x * sx), 10);
    const int32_t fw = BFB_RoundShift(int32_t(face->rect.width * sx), 10);
    const int32_t fy = BFB_RoundShift(int32_t(face->rect.y * sy), 10);
    const int32_t fh = BFB_RoundShift(int32_t(face->rect.height * sy), 10);
    // Trims a sixth of the width at either side and a tenth of the height at top and bottom, to
    // keep background and hair out of the statistics. A face 120 x 100 leaves 80 x 80.
    const int32_t left = std::max(0, fx + fw / 6), top = std::max(0, fy + fh / 10);
    BFBRect box;
    box.x = left & ~1;
    box.y = top & ~1;
    box.width = std::max(0, std::min(fw - 2 * (fw / 6), small.width - left)) & ~1;
    box.height = std::max(0, std::min(fh - 2 * (fh / 10), small.height - top)) & ~1;
    int32_t mean[3], cov[9];
    const SFBResult stats = BFB_RegionColorStats(&small, &box, mean, cov);
    if (stats != SFB_OK)
        return stats;
    *lumaTerm = int64_t(mean[0]) * 4096;
    *chromaTerm =
        (int64_t(mean[1] - 128) * (mean[1] - 128) + int64_t(mean[2] - 128) * (mean[2] - 128)) * 4096;
    // Covariance and eigenvectors carry 12 fractional bits, and the shift by 5 leaves the 7 that
    // Distance works with. Distance reads columns 0 and 1, so the column order from BFB_Eigen3x3
    // decides which axes count.
    int64_t A[9], V[9], d[3];
    for (int i = 0; i < 9; ++i)
        A[i] = int64_t(cov[i]) * 4096;
    BFB_Eigen3x3(A, V, d, 12);
    int32_t axes[9];
    for (int i = 0; i < 9; ++i)
        axes[i] = int32_t(V[i] >> 5);
    if (model) {
        std::copy(mean, mean + 3, model->mean);
        std::copy(axes, axes + 9, model->axes);
        model->chromaTerm = *chromaTerm;
    }
    return BFB_SkinProbabilityMap(core, &small, mean, axes, *chromaTerm);
}

namespace
{

// The model's distance of a colour along its two least-varying axes.
struct Distance {
    // a and b are columns 0 and 1 of the row-major axis matrix; pa and pb are the mean's
    // projections, computed once to spare work per pixel. Distances are in 1/128 of a sample unit:
    // with the default axes, 10 steps of luma off the mean give 96 * 10 = 960.
    int32_t a0, a1, a2, b0, b1, b2, pa, pb;
    Distance(const int32_t mean[3], const int32_t axes[9])
        : a0(axes[0]), a1(axes[3]), a2(axes[6]), b0(axes[1]), b1(axes[4]), b2(axes[7])
    {
        pa = a0 * mean[0] + a1 * mean[1] + a2 * mean[2];
        pb = b0 * mean[0] + b1 * mean[1] + b2 * mean[2];
    }
    int32_t operator()(int Y, int Cb, int Cr) const
    {
        return std::abs(a0 * Y + a1 * Cb + a2 * Cr - pa) + std::abs(b0 * Y + b1 * Cb + b2 * Cr - pb);
    }
};

// The largest distance over the image's pixel pairs (row pairs for 4:2:0).
int32_t largestDistance(const BFBYuvAccess &px, const SFBImage *image, const Distance &distance)
{
    // An odd last column, or an odd last row for 4:2:0, is not scanned, so a pixel there can lie
    // farther away than M.
    int32_t M = 0;
    const int32_t rows = fourTwoZero(image->format) ? image->height & ~1 : image->height;
    const int32_t cols = image->width & ~1;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t *L = px.lumaRow(y), *B = px.cbRow(y), *R = px.crRow(y);
        for (int32_t x = 0; x < cols; ++x)
            M = std::max(M, distance(L[px.lumaByte(x)], B[px.cbByte(x)], R[px.crByte(x)]));
    }
    return M;
}

// The map value of a colour at distance D < M.
uint8_t likelihood(int32_t D, int32_t M, int Y, int darkLimit, int Cb, int Cr, bool strong)
{
    // M must be above zero. The likelihood falls linearly from 4096 at the mean toward 0 at M.
    int64_t l = 4096 - int64_t(D) * 4096 / M;
    // Dark pixels are scaled by the cube of Y / darkLimit: Y = 40 with a limit of 80 gives t =
    // 2048 and a factor of 512 / 4096, one eighth. A limit of 0 skips this and its division.
    if (Y < darkLimit) {
        const int64_t t = int64_t(Y) * 4096 / darkLimit;
        l = (l * ((t * ((t * t) >> 12)) >> 12)) >> 12;
    }
    const int32_t value = BFB_SkinCurve[std::clamp(BFB_RoundShift(int32_t(l) * 255, 12), 0, 255)];
    const int cls = BFB_SkinChromaClass(Cb, Cr, strong);
    // The fixed chroma regions weigh the learnt score: full in the core region, half in the outer
    // one, a quarter elsewhere.
    return uint8_t(cls == 2 ? value : cls == 1 ? value >> 1 : value >> 2);
}

// A darker face gets a lower limit, so that its own skin is not faded as shadow.
int32_t darkLimitOf(const int32_t mean[3])
{
    return mean[0] < 80 ? 40 : mean[0] < 120 ? 60 : 80;
}

} // namespace

SFBResult BFB_SkinProbabilityMap(BFBCore *core, const SFBImage *image, const int32_t mean[3],
                                 const int32_t axes[9], int64_t chromaTerm)
{
    BFBYuvAccess px;
    if (!image || !px.bind(image))
        return SFB_UNSUPPORTED_FORMAT;
    if (!core || !mean || !axes)
        return SFB_INVALID_ARGUMENT;
    SFBImage &map = core->scratch[0];
    if (!map.planes[0].data || map.width <= 0 || map.height <= 0 || image->width <= 0 || image->height <= 0)
        return SFB_INVALID_ARGUMENT;
    const Distance distance(mean, axes);
    const int32_t M = largestDistance(px, image, distance);
    // Without any spread there is no scale, and likelihood would divide by zero.
    if (M == 0)
        return SFB_NOTHING_TO_DO;

    const bool strong = BFB_StrongChroma(chromaTerm);
    const int32_t darkLimit = darkLimitOf(mean);
    // Steps with 16 fractional bits, rounded down so that the source index stays below the image
    // size. An image 640 wide on a map 320 wide gives 131072, and mx = 5 reads x = 10.
    const uint32_t stepX = (uint32_t(image->width) << 16) / uint32_t(map.width);
    const uint32_t stepY = (uint32_t(image->height) << 16) / uint32_t(map.height);
    // For these single-plane formats luma is read at the even pixel of the pair, so sx = 7 takes
    // the luma of 6.
    const bool packed = SFB_FormatFamily(image->format) == 2 && SFB_FormatPlaneCount(image->format) == 1;
    for (int32_t my = 0; my < map.height; ++my) {
        const int32_t sy = int32_t((uint32_t(my) * stepY) >> 16);
        const uint8_t *L = px.lumaRow(sy), *B = px.cbRow(sy), *R = px.crRow(sy);
        uint8_t *out = map.planes[0].data + size_t(my) * size_t(map.width);
        for (int32_t mx = 0; mx < map.width; ++mx) {
            const int32_t sx = int32_t((uint32_t(mx) * stepX) >> 16);
            const int Y = L[px.lumaByte(packed ? sx & ~1 : sx)];
            const int Cb = B[px.cbByte(sx)], Cr = R[px.crByte(sx)];
            const int32_t D = distance(Y, Cb, Cr);
            // Colours at distance M or beyond are not written, and the map keeps its earlier value
            // there.
            if (D < M)
                out[mx] = likelihood(D, M, Y, darkLimit, Cb, Cr, strong);
        }
    }
    return SFB_OK;
}

SFBResult BFB_SkinChromaGate(const SFBImage *image, const BFBSkinModel *model, uint8_t *gate)
{
    BFBYuvAccess px;
    if (!image || !px.bind(image))
        return SFB_UNSUPPORTED_FORMAT;
    if (!model || !gate)
        return SFB_INVALID_ARGUMENT;
    const Distance distance(model->mean, model->axes);
    const int32_t M = largestDistance(px, image, distance);
    if (M == 0)
        return SFB_NOTHING_TO_DO;
    const bool strong = BFB_StrongChroma(model->chromaTerm);
    // With luma fixed at the mean, distance comes from chroma alone. The dark limit of 0 passed
    // below turns off the fading of dark pixels.
    const int Y = model->mean[0];
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; ++cr) {
            const int32_t D = distance(Y, cb, cr);
            // The pair (114, 147) lands at 114 * 256 + 147 = 29331. Chroma at least as far off as
            // the image's largest distance gets 0.
            gate[cb * 256 + cr] = D < M ? likelihood(D, M, Y, 0, cb, cr, strong) : 0;
        }
    return SFB_OK;
}
