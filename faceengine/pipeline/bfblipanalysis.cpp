/*
 * Finds the lip contour of one face from how red its mouth patch is, row by row and then column by
 * column. BFB_AnalyseLips checks the face, cuts the patch that BFB_LipPatchGeometry places and
 * hands its Cr plane to analysePatch. There, rows of least redness become mouth-line candidates,
 * each is paired with a red row above and below, and implausible pairs are dropped. The survivors
 * are traced on a vertically smoothed copy but scored mainly on the raw Cr values. The lowest
 * score wins, and its three paths are traced once more into new arrays that replace those held by
 * the trace.
 */
#include "faceengine/pipeline/bfblipanalysis.h"

#include <algorithm>
#include <cstring>

#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/analysis/bfbliphelpers.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/pipeline/bfbpipeline.h"

namespace
{

// v / 1024 to the nearest integer, halves up (v >= 0).
inline int32_t n1024(int64_t v)
{
    // Keeps one extra bit for the rounding: 1536 becomes 3, then (3 + 1) >> 1 = 2, while 1535
    // becomes 2, then 3 >> 1 = 1.
    return int32_t(((v >> 9) + 1) >> 1);
}

// One path of the ridge traces: the brightest of the three rows around the
// previous column's row; `lowOnTies` takes the largest row number among equals.
void traceRidge(const SFBImage *image, int32_t c0, int32_t r0, int32_t last, int32_t *rows, bool lowOnTies)
{
    // On bad input the function returns with rows unwritten, so a caller that reads them
    // afterwards must pass valid columns and an image with data.
    if (!image || !rows || !image->planes[0].data || image->width <= 0 || image->height <= 0)
        return;
    const int32_t W = image->width, H = image->height;
    if (c0 < 0 || c0 >= W || last < c0 || last >= W)
        return;
    const uint8_t *plane = image->planes[0].data;
    const int64_t stride = image->planes[0].stride;
    auto brightest = [&](int32_t x, int32_t r) {
        // The scan runs downward from the topmost allowed row, so a strict comparison keeps the
        // upper of two equals. Values 90, 120, 120 around row r give r, or r + 1 with lowOnTies.
        // Over a flat area the path therefore drifts one row per column, up or down.
        int32_t best = std::max(0, r - 1);
        for (int32_t y = best + 1; y <= std::min(r + 1, H - 1); ++y) {
            const uint8_t v = plane[x + y * stride], b = plane[x + best * stride];
            if (v > b || (lowOnTies && v == b))
                best = y;
        }
        return best;
    };
    // The start row is clamped but not searched; both walks below grow outward from this entry, so
    // it must be set first.
    rows[c0] = std::clamp(r0, 0, H - 1);
    for (int32_t x = c0 - 1; x >= 0; --x)
        rows[x] = brightest(x, rows[x + 1]);
    for (int32_t x = c0 + 1; x <= last; ++x)
        rows[x] = brightest(x, rows[x - 1]);
    // Only the right side is cut short at last; the walk to the left runs down to column 0.
    for (int32_t x = last + 1; x < W; ++x)
        rows[x] = rows[last];
}

// Holds int32_t members only, because analysePatch lays an array of these inside a block of
// int32_t words and counts its size as sizeof / 4. Rows are patch rows, left and right are patch
// columns, and score is in 1/1024 with lower being better.
struct Candidate {
    int32_t mouth, upper, lower;
    int32_t score, left, right;
};

// Working memory of one analysis, from one block of the engine's allocator.
struct Work {
    int32_t *P;                                      // H row sums
    Candidate *cands;                                // up to H
    int32_t *line, *upper, *lower, *ratio, *up, *dn; // W each
    int32_t *prof;                                   // H
    int32_t *kernel;                                 // 2k + 1
};

// Mouth, upper and lower paths of a candidate (steps shared by the evaluation
// and the final trace).
void tracePaths(const SFBImage &S, int32_t m, int32_t u, int32_t l, int32_t *line, int32_t *upper,
                int32_t *lower)
{
    const int32_t W = S.width;
    const uint8_t *s = S.planes[0].data;
    const int64_t stride = S.planes[0].stride;
    // Start columns come from the middle three fifths, which leaves out the area near the mouth
    // corners: W = 100 searches 20 to 79.
    const int32_t from = W / 5, to = (4 * W) / 5;
    int32_t c0 = from;
    for (int32_t x = from; x < to; ++x)
        if (s[m * stride + x] < s[m * stride + c0])
            c0 = x;
    // The mouth line has to be traced first, since the choice of both lip start columns reads it.
    BFB_TraceContour(&S, c0, m, W - 1, line);
    int32_t cu = -1, cl = -1;
    for (int32_t x = from; x < to; ++x) {
        // A start column for the upper lip counts only where the mouth line runs below row u, and
        // for the lower lip only where it runs above row l. If no column qualifies, the trace
        // starts at `from`.
        if (line[x] > u && (cu < 0 || s[u * stride + x] > s[u * stride + cu]))
            cu = x;
        if (line[x] < l && (cl < 0 || s[l * stride + x] > s[l * stride + cl]))
            cl = x;
    }
    BFB_TraceUpperLipRidge(&S, cu < 0 ? from : cu, u, W - 1, upper);
    BFB_TraceLowerLipRidge(&S, cl < 0 ? from : cl, l, W - 1, lower);
}

// Scores a kept candidate: how red the mouth line is against the weaker lip
// between the ends where both lip edges are strong (lower is better).
void evaluate(const SFBImage &S, const uint8_t *cr, int32_t H, Work &w, int32_t k, Candidate &c)
{
    const int32_t W = S.width;
    tracePaths(S, c.mouth, c.upper, c.lower, w.line, w.upper, w.lower);
    auto between = [&](int32_t x) { return w.upper[x] < w.line[x] && w.line[x] < w.lower[x]; };
    auto at = [&](int32_t y, int32_t x) { return int32_t(cr[int64_t(y) * W + x]); };
    int32_t maxUp = INT32_MIN, maxDown = INT32_MIN;
    for (int32_t x = 0; x < W; ++x) {
        // The weaker lip is the less red of the two. With the line at 148 and the lips at 168 and
        // 158, t is 30 and the ratio 20 * 1024 / 30 = 682. A lip at exactly 128 would divide by
        // zero, so it counts as 1024.
        const int32_t t = std::min(at(w.lower[x], x), at(w.upper[x], x)) - 128;
        w.ratio[x] = t == 0 ? 1024 : (at(w.line[x], x) - 128) * 1024 / t;
        for (int32_t y = 0; y < H; ++y)
            w.prof[y] = at(y, x) - 128;
        BFB_AccumulateColumns(S.planes[0].data, S.planes[0].stride, H, x, w.kernel, 2 * k + 1, w.prof);
        const int32_t u = w.upper[x], ml = w.line[x];
        // Starts at the lower of the two rows, so yr is a valid row even when the upper path has
        // slipped below the mouth line and the loop runs zero times. On equal values the row
        // nearest the mouth line wins.
        int32_t yr = std::max(u, ml), e = w.prof[yr];
        for (int32_t y = u; y <= ml; ++y)
            if (w.prof[y] <= e) {
                e = w.prof[y];
                yr = y;
            }
        w.up[x] = -e;
        // Starting from the value at yr gives d a defined value when the lower path lies above the
        // mouth line and the loop is empty.
        int32_t d = w.prof[yr];
        for (int32_t y = ml; y <= w.lower[x]; ++y)
            d = std::max(d, w.prof[y]);
        w.dn[x] = d;
        maxUp = std::max(maxUp, w.up[x]);
        maxDown = std::max(maxDown, w.dn[x]);
    }
    const int32_t tUp = 2 * maxUp / 3, tDown = 2 * maxDown / 3;
    // These start values are crossed on purpose: if no column has its three paths in order, L
    // stays right of R.
    int32_t L = W - 1, R = 0;
    for (int32_t x = 0; x <= W - 2; ++x)
        if (between(x)) {
            L = x;
            break;
        }
    for (int32_t x = W - 2; x >= 1; --x)
        if (between(x)) {
            R = x;
            break;
        }
    // An end moves inward only while both responses are at or below two thirds of their maxima, so
    // one strong edge is enough to hold it. A maxUp of 90 gives a threshold of 60.
    while (L < W - 1 && w.up[L] <= tUp && w.dn[L] <= tDown)
        ++L;
    while (R > 0 && w.up[R] <= tUp && w.dn[R] <= tDown)
        --R;
    // Through a closed mouth the line is nearly as red as the weaker lip (0.8).
    if (L > 0 && w.ratio[L] > 819 && between(L))
        while (L > 0 && w.ratio[L - 1] > 819 && between(L - 1))
            --L;
    // Same outward growth for the right end: it goes on while the next column's ratio is above 819
    // of 1024 and its paths stay in order.
    if (R < W - 1 && w.ratio[R] > 819 && between(R))
        while (R < W - 1 && w.ratio[R + 1] > 819 && between(R + 1))
            ++R;
    c.left = L;
    c.right = R;
    // The score is the mean ratio between the ends. Without a span the candidate keeps its initial
    // 1024, which stands for a line as red as the lips.
    if (R > L) {
        int64_t sum = 0;
        for (int32_t x = L; x <= R; ++x)
            sum += w.ratio[x];
        c.score = int32_t(sum / (R - L + 1));
    }
}

// Whether a candidate's lips are close enough and its line shallow enough
// against them.
bool survives(int64_t G, int64_t H, int64_t Q, int64_t lo, int64_t hi)
{
    return (G < 48 * H && (Q < 75 * lo || (Q < 80 * lo && Q < 66 * hi))) ||
           (G < 38 * H && (Q < 77 * lo || (Q < 82 * lo && Q < 70 * hi))) ||
           (G < 30 * H && (Q < 80 * lo || (Q < 88 * lo && Q < 78 * hi))) || (G < 56 * H && Q < 56 * lo) ||
           (G < 53 * H && Q < 70 * lo) || (G < 66 * H && Q < 58 * lo);
}

// Steps 4 to 11 on the cut patch; the trace is written only on 0 or on the
// final 97 of a chosen contour without ends.
SFBResult analysePatch(SFBAllocator *al, const uint8_t *cr, int32_t W, int32_t H, int32_t faceWidthAtScale,
                       BFBLipTrace *trace)
{
    if (W < 1 || H < 1)
        return SFB_INVALID_ARGUMENT;
    // d is both the half window for minima and maxima and the margin kept free at the top and
    // bottom, so y - d and y + d stay inside the patch. H = 40 gives d = 4 and rows 4 to 35; with
    // H of 1 or 2 no row is left.
    const int32_t d = std::max(H / 10, 1);
    if (H - d <= d)
        return SFB_NOTHING_TO_DO;
    const int32_t k = (H + 11) / 20;
    // Counts P and prof (H each), H candidates, six arrays of W and the kernel. The order of the
    // slices below must match this sum. The size is checked before the cast, since the allocator
    // takes 32 bits.
    const size_t words = size_t(H) * (2 + sizeof(Candidate) / 4) + size_t(W) * 6 + size_t(2 * k + 1);
    if (words * 4 > 0xFFFFFFFFu)
        return SFB_INVALID_ARGUMENT;
    auto *block = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(words * 4)));
    if (!block)
        return SFB_OUT_OF_MEMORY;
    Work w{};
    w.P = block;
    w.cands = reinterpret_cast<Candidate *>(block + H);
    w.line = block + H + size_t(H) * (sizeof(Candidate) / 4);
    w.upper = w.line + W;
    w.lower = w.upper + W;
    w.ratio = w.lower + W;
    w.up = w.ratio + W;
    w.dn = w.up + W;
    w.prof = w.dn + W;
    w.kernel = w.prof + H;
    // An odd step kernel, negative above and positive below its middle: H = 40 gives k = 2 and -1,
    // -1, 0, 1, 1.
    for (int32_t i = 0; i < 2 * k + 1; ++i)
        w.kernel[i] = i < k ? -1 : i == k ? 0 : 1;

    // Row redness profile and the mouth-line candidates (local minima of P).
    int32_t *P = w.P;
    for (int32_t y = 0; y < H; ++y) {
        int32_t sum = 0;
        for (int32_t x = 0; x < W; ++x)
            sum += int32_t(cr[int64_t(y) * W + x]) - 128;
        P[y] = sum;
    }
    int32_t count = 0;
    for (int32_t y = d; y <= H - d - 1;) {
        int32_t lowest = P[y];
        for (int32_t r = y - d; r <= y + d; ++r)
            lowest = std::min(lowest, P[r]);
        if (P[y] != lowest) {
            ++y;
            continue;
        }
        // At most one candidate is made per row, so H slots suffice. The loop after it skips the
        // rest of a plateau: sums 50, 30, 30, 50 give one candidate, at the first 30.
        w.cands[count++] = {y, -1, -1, 1024, 0, 0};
        const int32_t v = P[y];
        for (++y; y <= H - d - 1 && P[y] == v; ++y) {
        }
    }
    SFBResult result = SFB_NOTHING_TO_DO;
    SFBImage S{};
    if (count == 0) {
        al->ops->free(al, block);
        return result;
    }

    // Lip rows of each candidate: the nearest strong redness peak above and below.
    auto localMax = [&](int32_t r) {
        for (int32_t q = std::max(0, r - d); q <= std::min(H - 1, r + d); ++q)
            if (P[q] > P[r])
                return false;
        return true;
    };
    // Fallback lip rows for a candidate with no positive row on one side. They are updated before
    // the screening, so a rejected candidate still passes its rows on to the next.
    int32_t prevUpper = w.cands[0].mouth, prevLower = w.cands[count - 1].mouth;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t m = w.cands[i].mouth;
        int32_t fu = prevUpper, fuv = 0;
        // First guess: the reddest positive row on this side, the nearest one on ties. The peak
        // search further down overrides it when it finds a match.
        if (P[m] > 0) {
            fu = m;
            fuv = P[m];
        }
        for (int32_t r = m - 1; r >= d; --r)
            if (P[r] > fuv) {
                fuv = P[r];
                fu = r;
            }
        int32_t fl = prevLower;
        if (m + 1 < H - d) {
            int32_t flv = 0;
            if (P[m + 1] > 0) {
                fl = m + 1;
                flv = P[m + 1];
            }
            for (int32_t r = m + 2; r <= H - d - 1; ++r)
                if (P[r] > flv) {
                    flv = P[r];
                    fl = r;
                }
        }
        int32_t upper = fu, lower = fl;
        // Walks away from the mouth line and stops at the first local peak with P[m] below 0.9 of
        // it, so a near peak beats a stronger one farther off. P[m] = 800 needs a peak of at least
        // 889.
        for (int32_t r = m; r >= d; --r)
            if (localMax(r) && int64_t(10) * P[m] < int64_t(9) * P[r]) {
                upper = r;
                break;
            }
        for (int32_t r = m + 1; r <= H - d - 1; ++r)
            if (localMax(r) && int64_t(10) * P[m] < int64_t(9) * P[r]) {
                lower = r;
                break;
            }
        prevUpper = upper;
        prevLower = lower;
        // Screening: a plausible lip gap and a mouth line shallow against the lips.
        const int64_t D = int64_t(W) + 20 - P[m] / W;
        if (D == 0)
            continue;
        const int64_t pm = P[m] / D, pu = P[upper] / D, pl = P[lower] / D;
        // Survivors are packed to the front of the same array. kept never exceeds i, so no
        // candidate still to be read is overwritten.
        if (survives(100 * int64_t(lower - upper), H, 100 * pm, std::min(pu, pl), std::max(pu, pl)))
            w.cands[kept++] = {m, upper, lower, 1024, 0, 0};
    }
    if (kept == 0) {
        al->ops->free(al, block);
        return result;
    }

    result = BFB_AllocGrayImage(al, &S, W, H);
    if (result == SFB_OK) {
        // The smoothing leaves the two top and two bottom rows alone, so the patch is copied first
        // to give them values.
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(S.planes[0].data + int64_t(y) * S.planes[0].stride, cr + int64_t(y) * W, size_t(W));
        BFB_VerticalMean5(cr, S.planes[0].data, W, H);
        int32_t best = 0;
        for (int32_t i = 0; i < kept; ++i) {
            evaluate(S, cr, H, w, k, w.cands[i]);
            // The strict comparison keeps the upper candidate on equal scores.
            if (w.cands[i].score < w.cands[best].score)
                best = i;
        }
        const Candidate &c = w.cands[best];
        int32_t *arrays[3] = {};
        // The working arrays hold the paths of the candidate evaluated last, not of the best one,
        // so the winner is traced again into arrays that the trace will own.
        for (int32_t *&a : arrays)
            a = static_cast<int32_t *>(al->ops->allocate(al, uint32_t(W) * 4u));
        if (!arrays[0] || !arrays[1] || !arrays[2]) {
            for (int32_t *a : arrays)
                al->ops->free(al, a);
            result = SFB_OUT_OF_MEMORY;
        } else {
            tracePaths(S, c.mouth, c.upper, c.lower, arrays[BFB_LIP_MOUTH], arrays[BFB_LIP_UPPER],
                       arrays[BFB_LIP_LOWER]);
            // The old arrays are released only once all three new ones exist, so running out of
            // memory leaves the previous trace whole.
            for (int32_t *&old : trace->limits)
                al->ops->free(al, old);
            for (int i = 0; i < 3; ++i)
                trace->limits[i] = arrays[i];
            trace->columnStart = c.left;
            trace->columnEnd = c.right;
            trace->length = W;
            trace->widthUnit = faceWidthAtScale;
            // The paths are stored even when the ends do not span anything; contourValid and the
            // return value tell the caller so.
            trace->contourValid = c.left < c.right ? 1 : 0;
            result = trace->contourValid ? SFB_OK : SFB_NOTHING_TO_DO;
        }
    }
    BFB_FreeImage(al, &S);
    al->ops->free(al, block);
    return result;
}

} // namespace

void BFB_VerticalMean5(const uint8_t *src, uint8_t *dst, int32_t width, int32_t height)
{
    if (!src || !dst || width <= 0)
        return;
    // Fewer than five rows write nothing. src and dst must not overlap, or rows already averaged
    // would feed the next means.
    for (int32_t i = 2; i < height - 2; ++i) {
        const uint8_t *a = src + int64_t(i - 2) * width;
        uint8_t *o = dst + int64_t(i) * width;
        for (int32_t x = 0; x < width; ++x)
            o[x] =
                uint8_t((a[x] + a[x + width] + a[x + 2 * width] + a[x + 3 * width] + a[x + 4 * width]) / 5);
    }
}

void BFB_TraceUpperLipRidge(const SFBImage *image, int32_t startColumn, int32_t startRow, int32_t lastColumn,
                            int32_t *rows)
{
    traceRidge(image, startColumn, startRow, lastColumn, rows, true);
}

void BFB_TraceLowerLipRidge(const SFBImage *image, int32_t startColumn, int32_t startRow, int32_t lastColumn,
                            int32_t *rows)
{
    traceRidge(image, startColumn, startRow, lastColumn, rows, false);
}

bool BFB_LipPatchGeometry(const BFBFace *face, int32_t width, int32_t height, BFBLipPatch *out)
{
    if (!face || !out)
        return false;
    const int32_t s = BFB_MouthSearchFactor(width, height);
    int32_t a = 0;
    BFB_EyeLineAngle(&face->leftEyeBox, &face->rightEyeBox, face->angle, &a, nullptr);
    if (a >= -7 && a <= 7)
        a = 0;
    int32_t centre[2], size[2];
    if (!BFB_MouthBoxFromEyes(&face->rect, &face->leftEyeBox, &face->rightEyeBox, a, centre, size))
        return false;
    auto scaled = [s](int32_t v) {
        // n1024 needs a non-negative value, so the magnitude is rounded and the sign put back:
        // with s = 2, both 5 and -5 move away from zero, to 3 and -3.
        return v < 0 ? -n1024(-int64_t(v) * 1024 / s) : n1024(int64_t(v) * 1024 / s);
    };
    *out = {{scaled(centre[0]), scaled(centre[1])}, {scaled(size[0]), scaled(size[1])}, a, s};
    return true;
}

SFBResult BFB_AnalyseLips(BFBCore *core, const SFBImage *image, BFBFaceEntry *entry, BFBLipTrace *trace)
{
    if (!core || !core->allocator || !image || !entry || !trace)
        return SFB_INVALID_ARGUMENT;
    const BFBFace &f = entry->face;
    const int32_t Wi = image->width, Hi = image->height;
    if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, Wi, Hi))
        return SFB_INVALID_ARGUMENT;
    auto empty = [](const BFBRect &b) { return b.width == 0 || b.height == 0; };
    // An inactive face or one without eye boxes is a normal case and leaves the trace untouched,
    // unlike the invalid arguments around it.
    if (!entry->active || empty(f.leftEyeBox) || empty(f.rightEyeBox))
        return SFB_NOTHING_TO_DO;
    BFBLipPatch p{};
    // A face box without extent gives no mouth box, so an empty patch.
    if (!BFB_LipPatchGeometry(&f, Wi, Hi, &p) || p.size.x < 1 || p.size.y < 1)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *al = core->allocator;
    uint8_t *luma = nullptr, *cr = nullptr;
    SFBResult r = BFB_CropRegionYUV(&al, image, &p.centre, &p.size, p.angle, p.scale, &luma, &cr);
    // The face width is brought to the patch's scale, so the trace's widthUnit can be compared
    // with its rows and columns: 300 at scale 2 is stored as 150.
    if (r == SFB_OK)
        r = analysePatch(al, cr, p.size.x, p.size.y, n1024(int64_t(f.rect.width) * 1024 / p.scale), trace);
    al->ops->free(al, luma);
    al->ops->free(al, cr);
    return r;
}
