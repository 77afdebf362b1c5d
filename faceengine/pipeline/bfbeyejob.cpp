// One eye of a face, measured on a 100-pixel-wide upright grey copy of its eye
// box: row profiles give the brow line (cut off) and the iris band, column
// profiles of the rest the two sclera columns and the eye corners; the iris
// circle comes from its traced edges and the lids from vertical gradients
// around it. Samples never leave the image, whatever box touches its edge.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbscale.h"
#include "faceengine/pipeline/bfbeyejob.h"
#include "faceengine/util/bfbmath.h"

namespace
{

constexpr int32_t W = 100; // crop width

// v / 1024 (or / 256) to the nearest integer, halves away from zero.
int64_t nearest10(int64_t v)
{
    return BFB_RoundShift64(v, 10);
}

// Where a format keeps pixel x's luma in a row: offset = x * step + first.
bool lumaLayout(SFBPixelFormat f, int32_t *step, int32_t *first)
{
    switch (f) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_YCBCR420_PLANAR:
        *step = 1;
        *first = 0;
        return true;
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_YVYU:
        *step = 2;
        *first = 0;
        return true;
    case SFB_FORMAT_UYVY:
        *step = 2;
        *first = 1;
        return true;
    default:
        return false;
    }
}

// Releases whatever the job still holds when it returns.
struct JobMemory {
    SFBAllocator *a;
    BFBEyeWork *work;
    SFBImage G{}, E{};
    void *tables = nullptr;
    // Until this is set, leaving the job frees and clears work's two column buffers, so on entry
    // they must not hold memory the job may not free.
    bool keepColumns = false;
    ~JobMemory()
    {
        BFB_FreeImage(a, &G);
        BFB_FreeImage(a, &E);
        a->ops->free(a, tables);
        if (!keepColumns) {
            a->ops->free(a, work->leftCols);
            a->ops->free(a, work->rightCols);
            work->leftCols = work->rightCols = nullptr;
        }
    }
};

// Fills G (W x Hg) from the eye box, turned so that the eye is upright. A
// reversed axis starts on the box's last column (row), not one beyond it: the
// crop then covers the box itself, maps back onto it without a pixel's shift,
// and a box touching the image's right or bottom edge never reads past it.
// Positions are clamped into the view all the same.
void fillCrop(const BFBImageView &view, const BFBRect &box, int32_t quadrant, int32_t step, int32_t first,
              SFBImage &G)
{
    const SFBImage &img = view.image;
    const int32_t vw = view.width ? view.width : img.width, vh = view.height ? view.height : img.height;
    const uint8_t *base = img.planes[0].data;
    const int64_t stride = img.planes[0].stride;
    const int32_t Hg = G.height, bx = box.x, by = box.y, bw = box.width, bh = box.height;
    auto col = [&](int64_t c) { return int64_t(std::clamp<int64_t>(view.originX + bx + c, 0, vw - 1)); };
    auto row = [&](int64_t r) { return int64_t(std::clamp<int64_t>(view.originY + by + r, 0, vh - 1)); };
    int64_t offsets[W];
    if (quadrant == 0 || quadrant == 180) {
        // Steps in 1/65536: a box 250 wide gives 2.5 per crop column, so column 99 reads box
        // column 247.
        const int64_t sx = (int64_t(bw) << 16) / W, sy = (int64_t(bh) << 16) / Hg;
        for (int32_t x = 0; x < W; ++x)
            offsets[x] = col((x * sx) >> 16) * step + first;
        for (int32_t y = 0; y < Hg; ++y) {
            // At 180 the rows are reversed but the columns are not; runJob maps centreX back
            // without mirroring and depends on this.
            const int64_t r = quadrant == 0 ? (y * sy) >> 16 : ((int64_t(bh - 1) << 16) - y * sy) >> 16;
            const uint8_t *src = base + row(r) * stride;
            uint8_t *out = G.planes[0].data + int64_t(y) * G.planes[0].stride;
            for (int32_t x = 0; x < W; ++x)
                out[x] = src[offsets[x]];
        }
        return;
    }
    // Quarter turns: G's rows run along the box's columns, its columns along the
    // box's rows, sampled nearest with halves rounded up.
    const int64_t colStart = quadrant == 90 ? int64_t(bw - 1) << 16 : 0;
    // Quadrant 90 walks the box's columns from right to left and its rows downward, -90 the other
    // way round. The mapping in runJob mirrors the same axes, so the two must change together.
    const int64_t colStep = quadrant == 90 ? -((int64_t(bw) << 16) / Hg) : (int64_t(bw) << 16) / Hg;
    const int64_t rowStart = quadrant == 90 ? 0 : int64_t(bh - 1) << 16;
    const int64_t rowStep = quadrant == 90 ? (int64_t(bh) << 16) / W : -((int64_t(bh) << 16) / W);
    for (int32_t x = 0; x < W; ++x)
        offsets[x] = row(BFB_RoundShift64(rowStart + x * rowStep, 16)) * stride;
    for (int32_t y = 0; y < Hg; ++y) {
        const int64_t c = col(BFB_RoundShift64(colStart + y * colStep, 16)) * step + first;
        uint8_t *out = G.planes[0].data + int64_t(y) * G.planes[0].stride;
        for (int32_t x = 0; x < W; ++x)
            out[x] = base[offsets[x] + c];
    }
}

// Topmost row of the brow: a local maximum of the row sums (window limited to
// G's rows) clearly brighter than the darkest row; 0 without one.
int32_t browLine(const int64_t *R, int32_t Hg, int32_t m)
{
    int32_t t = 0;
    for (int32_t i = m; i >= 11; --i) {
        // The darkest row must stay under 80 percent of this one: with R[m] = 8000, R[i] must
        // exceed 10000. Equal neighbours do not disqualify a row, and later, higher matches
        // replace t.
        bool top = 10 * R[m] < 8 * R[i];
        for (int32_t j = std::max(0, i - 10); top && j <= std::min(Hg - 1, i + 9); ++j)
            top = R[i] >= R[j];
        if (top)
            t = i;
    }
    return t;
}

// Left corner from the left sclera column, on the smoothed column sums S.
int32_t leftCorner(const int64_t *S, int32_t p)
{
    // The minimum q of the seven columns before p decides. For p = 30 the window is 23 to 29: a
    // minimum at 27 to 29 restarts from there, 26 is the centre and the corner, and 23 to 25 go on
    // to the finer walk. Both loops move left on each turn, so they end, at column 0 if nothing
    // stops them.
    for (;;) {
        if (p - 7 < 0)
            return 0;
        int32_t q = p - 7;
        for (int32_t x = p - 6; x <= p - 1; ++x)
            if (S[x] < S[q])
                q = x;
        if (q > p - 4) {
            p = q;
            continue;
        }
        if (q == p - 4)
            return q;
        for (;;) {
            if (q - 3 < 0)
                return 0;
            int32_t lm = q - 3;
            for (int32_t x = q - 2; x <= q - 1; ++x)
                if (S[x] < S[lm])
                    lm = x;
            if (S[q] < S[lm])
                return q;
            q = lm;
        }
    }
}

// Mirror of leftCorner with the window p to p + 6. A restart goes to q + 1, because the window
// includes p itself and restarting at q = p would loop forever. The finer walk moves on only to a
// strictly lower sum, while leftCorner also moves on an equal one.
int32_t rightCorner(const int64_t *S, int32_t p, int32_t w)
{
    for (;;) {
        if (p + 7 > w)
            return w - 1;
        int32_t q = p;
        for (int32_t x = p + 1; x <= p + 6; ++x)
            if (S[x] < S[q])
                q = x;
        if (q < p + 3) {
            p = q + 1;
            continue;
        }
        if (q == p + 3)
            return q;
        for (;;) {
            if (q + 4 > w)
                return w - 1;
            int32_t lm = q;
            for (int32_t x = q + 1; x <= q + 3; ++x)
                if (S[x] < S[lm])
                    lm = x;
            if (lm == q)
                return q;
            q = lm;
        }
    }
}

// Runs the stages in order: crop, row profile, cut below the brow, sclera columns, corners, iris,
// lids. A stage that finds nothing returns at once, and the numbers already stored in work or eye
// stay there.
SFBResult runJob(BFBEyeJob *job)
{
    if (!job->allocator || !job->view || !job->eyeBox || !job->eye || !job->work)
        return SFB_INVALID_ARGUMENT;
    SFBAllocator *a = job->allocator;
    BFBEyeWork *work = job->work;
    const BFBRect box = *job->eyeBox;
    const int32_t quadrant = job->quadrant;
    if (box.width <= 0 || box.height <= 0)
        return SFB_INVALID_ARGUMENT;
    int32_t step = 0, first = 0;
    if (!lumaLayout(job->view->image.format, &step, &first))
        return SFB_UNSUPPORTED_FORMAT;
    const SFBImage &img = job->view->image;
    if (!img.planes[0].data || img.width <= 0 || img.height <= 0)
        return SFB_INVALID_ARGUMENT;

    JobMemory mem{a, work};
    // Crop height in proportion to the box, rounded down to even: 200 x 120 gives 59, then 58. The
    // limit below bounds the allocations for an extremely narrow box.
    const int64_t Hg64 = ((((int64_t(box.height) * 1024) / box.width) * 100) >> 10) & ~int64_t(1);
    if (Hg64 > 100000)
        return SFB_INVALID_ARGUMENT;
    const int32_t Hg = int32_t(Hg64);
    SFBResult r = BFB_AllocGrayImage(a, &mem.G, W, Hg);
    if (r != SFB_OK)
        return r;
    fillCrop(*job->view, box, quadrant, step, first, mem.G);

    // Row sums, darkest row, brow line.
    mem.tables = a->ops->allocate(a, uint32_t(Hg + 3 * W + 256 + 8) * 8u);
    if (!mem.tables)
        return SFB_OUT_OF_MEMORY;
    int64_t *R = static_cast<int64_t *>(mem.tables);
    int64_t *K = R + Hg, *S = K + W, *D = S + W;
    int64_t *hist = D + W;
    for (int32_t y = 0; y < Hg; ++y) {
        const uint8_t *p = mem.G.planes[0].data + int64_t(y) * mem.G.planes[0].stride;
        int64_t s = 0;
        for (int32_t x = 0; x < W; ++x)
            s += p[x];
        R[y] = s;
    }
    // The darkest row is sought between two fifths and four fifths of the height: Hg = 58 gives lo
    // = 23 and n = 24, rows 23 to 46.
    const int32_t lo = (2 * Hg) / 5, n = Hg - lo - Hg / 5;
    if (n < 0)
        return SFB_NOTHING_TO_DO;
    int32_t m = lo;
    for (int32_t y = lo + 1; y < lo + n; ++y)
        if (R[y] < R[m])
            m = y;
    if (m <= 20)
        return SFB_NOTHING_TO_DO;
    const int32_t t = browLine(R, Hg, m);
    // The cut is limited so that a crop of 56 or more rows keeps at least 55; a shorter one is not
    // cut at the top. For Hg = 58 and t = 20, r0 is 2 and h is 58 - 1 - 2 = 55.
    const int32_t r0 = std::max(0, std::min(t, Hg - 56));
    const int32_t h = Hg - 1 - r0;
    if (h <= 0)
        return SFB_INVALID_ARGUMENT;

    const int64_t scale = (int64_t(box.width) * 1024) / 100;
    const int32_t span = int32_t(nearest10(scale * h)), off = int32_t(nearest10(scale * r0));
    // Where fillCrop reversed the box's axis (90 and 180), the rows cut off the crop's top lie at
    // the box's far end, so the origin stays. In the other two cases it moves by off.
    switch (quadrant) {
    case 90:
        work->x = box.x, work->y = box.y, work->width = span, work->height = box.height;
        break;
    case -90:
        work->x = box.x + off, work->y = box.y, work->width = span, work->height = box.height;
        break;
    case 180:
        work->x = box.x, work->y = box.y, work->width = box.width, work->height = span;
        break;
    default:
        work->x = box.x, work->y = box.y + off, work->width = box.width, work->height = span;
        break;
    }
    work->darkRow = std::max(3, m - r0);
    const BFBRect cut{0, r0, W, h};
    r = BFB_CropImage(a, &cut, &mem.G, &mem.E);
    if (r != SFB_OK)
        return r;
    BFB_FreeImage(a, &mem.G);

    // Sclera columns and eye corners.
    const SFBImage &E = mem.E;
    const int32_t w = W;
    work->leftCols = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(h) * 4u));
    work->rightCols = static_cast<int32_t *>(a->ops->allocate(a, uint32_t(h) * 4u));
    if (!work->leftCols || !work->rightCols)
        return SFB_OUT_OF_MEMORY;
    std::fill(hist, hist + 256, 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = E.planes[0].data + int64_t(y) * E.planes[0].stride;
        for (int32_t x = 0; x < w; ++x)
            ++hist[p[x]];
    }
    // L is the highest grey level with more than 14 pixels at or above it. With 10 pixels at 255,
    // 3 at 250 and 4 at 240 the count goes 10, 13, 17 and L is 240. Pixels from L up add nothing
    // to the column sums, so a small reflection does not lift its column.
    int32_t L = 0;
    int64_t total = 0;
    for (int32_t v = 255; v >= 1 && L == 0; --v) {
        total += hist[v];
        if (total > 14)
            L = v;
    }
    if (L == 0)
        return SFB_NOTHING_TO_DO;
    std::fill(K, K + w, 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *p = E.planes[0].data + int64_t(y) * E.planes[0].stride;
        for (int32_t x = 0; x < w; ++x)
            if (p[x] < L)
                K[x] += p[x];
    }
    for (int32_t x = 0; x < w; ++x) {
        int64_t s = 0;
        for (int32_t k = -2; k <= 2; ++k)
            s += K[std::clamp(x + k, 0, w - 1)];
        S[x] = s / 5;
    }
    for (int32_t x = 0; x < w; ++x) {
        // rr shrinks toward the borders so that x - rr + 1 and x + rr - 1 stay inside S. S[x] is
        // counted twice, which makes 2 x rr terms: D tells how far a column stands above the mean
        // around it.
        const int32_t rr = std::min({x, w - x, 10});
        if (rr <= 1) {
            D[x] = 0;
            continue;
        }
        int64_t s = S[x];
        for (int32_t k = -(rr - 1); k <= rr - 1; ++k)
            s += S[x + k];
        D[x] = S[x] - s / (2 * rr);
    }
    const SFBResult sclera = BFB_ScleraColumns(D, w, &work->leftSclera, &work->rightSclera);
    // Without two peaks the columns are -1 and rightCorner would read in front of S, so that case
    // leaves here. A pair lying too close also fails, but its corners are stored first.
    if (sclera != SFB_OK && work->leftSclera < 0)
        return sclera;
    work->leftCorner = leftCorner(S, work->leftSclera);
    work->rightCorner = rightCorner(S, work->rightSclera, w);
    if (sclera != SFB_OK)
        return sclera;

    // Iris.
    r = BFB_IrisFit(a, work, &E);
    if (r != SFB_OK)
        return r;
    // From here the column buffers stay with work for the caller to free, even if a later stage
    // returns early.
    mem.keepColumns = true;
    work->found = 1;
    const int64_t x = work->x, y = work->y, wr = work->width, hr = work->height;
    if (wr <= 0 || hr <= 0)
        return SFB_NOTHING_TO_DO;
    // Height of the cut box in crop units, where the width is 100: 200 x 110 gives 54. H2 swaps
    // the sides for quarter turns. An extreme shape can round to 0, so the one used as divisor is
    // tested below.
    const int64_t H1 = (((uint64_t(hr) * 1024) / uint64_t(wr)) * 100) >> 10;
    const int64_t H2 = (((uint64_t(wr) * 1024) / uint64_t(hr)) * 100) >> 10;
    const int64_t cx = work->centreX, cy = work->centreY, rad = work->radius;
    BFBEyeRecord &eye = *job->eye;
    if ((quadrant == 0 || quadrant == 180) ? H1 == 0 : H2 == 0)
        return SFB_NOTHING_TO_DO;
    // For a cut box of 200 x 110 with cx = 50, cy = 27 and rad = 10, the upright case gives the
    // centre 100 across and 110 x 27 / 54 = 55 down, and a radius of 20. Reversed crop axes are
    // undone by H1 - cy, H2 - cy or 100 - cx.
    switch (quadrant) {
    case 90:
        eye.centreX = int32_t(x + wr * (H2 - cy) / H2);
        eye.centreY = int32_t(y + hr * cx / 100);
        eye.radius = int32_t(wr * rad / H2);
        break;
    case -90:
        eye.centreX = int32_t(x + wr * cy / H2);
        eye.centreY = int32_t(y + hr * (100 - cx) / 100);
        eye.radius = int32_t(wr * rad / H2);
        break;
    case 180:
        eye.centreX = int32_t(x + wr * cx / 100);
        eye.centreY = int32_t(y + hr * (H1 - cy) / H1);
        eye.radius = int32_t(hr * rad / H1);
        break;
    default:
        eye.centreX = int32_t(x + wr * cx / 100);
        eye.centreY = int32_t(y + hr * cy / H1);
        eye.radius = int32_t(hr * rad / H1);
        break;
    }
    eye.x = work->x;
    eye.y = work->y;
    eye.width = work->width;
    eye.height = work->height;
    // Set before the lids are searched: a return further down leaves a found eye whose upperLimit
    // and lowerLimit this job has not written.
    eye.found = 1;

    // Lids.
    if (!BFB_ImageIsValid(&E))
        return SFB_INVALID_ARGUMENT;
    const int64_t longer = std::max(wr, hr);
    const int64_t k = 102400 / longer;
    int64_t ex, ey;
    switch (quadrant) {
    case 90:
        ex = eye.centreY - y, ey = x + wr - 1 - eye.centreX;
        break;
    case -90:
        ex = y + hr - 1 - eye.centreY, ey = eye.centreX - x;
        break;
    case 180:
        ex = eye.centreX - x, ey = y + hr - 1 - eye.centreY;
        break;
    default:
        ex = eye.centreX - x, ey = eye.centreY - y;
        break;
    }
    auto toCrop = [&](int64_t v, int32_t last) {
        int64_t s = nearest10(k * v);
        if (s < -512)
            s = 0;
        return std::min<int64_t>(s, last);
    };
    ex = toCrop(ex, w - 1);
    ey = toCrop(ey, h - 1);
    // d is the iris diameter in crop pixels: k = 512 and radius 20 give 21, so half is 10. The
    // band reaches 15 either side of the centre, or less where E ends sooner, so its square stays
    // inside E.
    const int64_t d = (k * eye.radius) / 512 + 1, half = d >> 1;
    const int64_t b = std::min({(half * 3) >> 1, ex, int64_t(w) - 1 - ex, ey, int64_t(h) - 1 - ey});
    if (b <= 0)
        return SFB_NOTHING_TO_DO;
    // Band sums of the vertical gradient, computed straight from E over the band
    // (the gradient is zero on E's border).
    auto V = [&](int64_t xx, int64_t yy) -> int64_t {
        if (xx < 1 || xx > w - 2 || yy < 1 || yy > h - 2)
            return 0;
        const uint8_t *up = E.planes[0].data + (yy - 1) * E.planes[0].stride;
        const uint8_t *dn = E.planes[0].data + (yy + 1) * E.planes[0].stride;
        return int64_t(dn[xx - 1]) + 2 * dn[xx] + dn[xx + 1] - up[xx - 1] - 2 * up[xx] - up[xx + 1];
    };
    std::vector<int64_t> P(size_t(2 * b + 1), 0);
    for (int64_t j = 0; j <= 2 * b; ++j)
        for (int64_t xx = ex - b; xx <= ex + b; ++xx)
            P[size_t(j)] += V(xx, ey - b + j);
    int64_t mU = INT64_MIN, tU = INT64_MAX, jU = 0, mL = INT64_MIN, tL = INT64_MAX, jL = 0;
    // The upper lid is the strongest change from bright to dark going down, above the centre row;
    // the lower lid is the strongest from dark to bright below it. tU and tL keep the weakest
    // change in each half as a noise floor.
    for (int64_t j = 1; j <= b - 1; ++j) {
        if (-P[size_t(j)] > mU)
            mU = -P[size_t(j)], jU = j;
        tU = std::min<int64_t>(tU, std::llabs(P[size_t(j)]));
    }
    for (int64_t j = b + 1; j <= 2 * b; ++j) {
        if (P[size_t(j)] > mL)
            mL = P[size_t(j)], jL = j;
        tL = std::min<int64_t>(tL, std::llabs(P[size_t(j)]));
    }
    // A peak must exceed five times the floor: 900 against 100 passes, 900 against 200 does not,
    // and the lid then falls back to the iris edge. The INT64_MAX tests come first because five
    // times that value would overflow.
    const bool upperFound = b >= 2 && tU != INT64_MAX && 5 * tU < mU;
    const bool lowerFound = tL != INT64_MAX && 5 * tL < mL;
    const int64_t upper = upperFound ? jU + (ey - b) + d / 16 : ey - half;
    const int64_t lower = lowerFound ? jL + (ey - b) : ey + half;
    const int64_t inv = (longer * 1024) / 100;
    int64_t U = nearest10(inv * upper), Lw = nearest10(inv * lower);
    switch (quadrant) {
    case 90:
        U = x + wr - 1 - U, Lw = x + wr - 1 - Lw;
        break;
    case -90:
        U += x, Lw += x;
        break;
    case 180:
        U = y + hr - 1 - U, Lw = y + hr - 1 - Lw;
        break;
    default:
        U += y, Lw += y;
        break;
    }
    eye.upperLimit = int32_t(U);
    eye.lowerLimit = int32_t(Lw);
    return SFB_OK;
}

} // namespace

// The distances are 84/256 and 140/256 of the width, 33 and 55 columns for w = 100. There main =
// 30 gives 63 to 85 on the right and 10 to 10 on the left, an empty range.
void BFB_PartnerSearch(int32_t main, int32_t w, int32_t ranges[4])
{
    const int32_t na = int32_t(BFB_RoundShift64(int64_t(w) * 84, 8)),
                  nc = int32_t(BFB_RoundShift64(int64_t(w) * 140, 8));
    ranges[0] = std::max(main - nc, 10);
    ranges[1] = std::max(main - na, 10);
    ranges[2] = std::min(main + na, w - 5);
    ranges[3] = std::min(main + nc, w - 5);
}

SFBResult BFB_ScleraColumns(const int64_t *D, int32_t w, int32_t *left, int32_t *right)
{
    *left = *right = -1;
    int32_t best = -1, second = -1;
    // These bounds keep the neighbours read inside D. best and second hold the two highest peaks;
    // on equal height the earlier one keeps its place.
    for (int32_t x = 10; x <= w - 11; ++x) {
        const int64_t v = D[x];
        if (!(v >= D[x - 3] && v >= D[x - 2] && v >= D[x - 1] && v >= D[x + 1] && v >= D[x + 2] &&
              v > -100000))
            continue;
        if (best < 0) {
            best = x;
        } else if (v > D[best]) {
            second = best;
            best = x;
        } else if (second < 0 || v > D[second]) {
            second = x;
        }
    }
    if (best < 0 || second < 0)
        return SFB_NOTHING_TO_DO;
    // Nearly equal peaks: the one nearer where a left sclera usually lies leads.
    int32_t main = best, other = second;
    // Less than 5 percent apart: 1000 against 960 differs by 40, below 50. For w = 100 the
    // expected places are 16 and 33, so a best at 70 gives way to a second at 20.
    if (std::llabs(D[second] - D[best]) < D[best] / 20) {
        const int32_t w6 = w / 6, w3 = w / 3;
        auto dist = [](int32_t a, int32_t b) { return std::abs(a - b); };
        if (dist(second, w6) < dist(best, w6) || dist(second, w3) < dist(best, w3) ||
            dist(second, w3) < dist(best, w6)) {
            main = second;
            other = best;
        }
    }
    // The partner: the strongest local maximum a third to a half of the crop away.
    int32_t ranges[4];
    BFB_PartnerSearch(main, w, ranges);
    auto search = [&](int32_t from, int32_t to) {
        int32_t winner = -1;
        if (from >= to)
            return winner;
        // Starting 10 below the first column's value lets that column win too. The threshold rises
        // with each winner, so the last one is the highest, the leftmost on a tie.
        int64_t threshold = D[from] - 10;
        for (int32_t x = from; x < to; ++x) {
            bool top = D[x] > threshold;
            for (int32_t k = -3; top && k <= 2; ++k)
                top = x + k < 0 || x + k >= w || D[x] >= D[x + k];
            if (top) {
                threshold = D[x];
                winner = x;
            }
        }
        return winner;
    };
    const int32_t leftWin = search(ranges[0], ranges[1]);
    const int32_t rightWin = search(ranges[2], ranges[3]);
    int32_t partner;
    if (leftWin >= 0 && rightWin >= 0)
        partner = D[rightWin] >= D[leftWin] ? rightWin : leftWin;
    else if (leftWin >= 0 || rightWin >= 0)
        partner = std::max(leftWin, rightWin);
    else
        partner = other;
    *left = std::min(main, partner);
    *right = std::max(main, partner);
    // left and right are set even when the pair is refused for lying closer than a quarter of the
    // width; runJob still takes the corners from them.
    return *right - *left < w / 4 ? SFB_NOTHING_TO_DO : SFB_OK;
}

// Angles are not wrapped: whatever lies outside -134 to 134 counts as 180, so 270 would not become
// -90. Pass an angle already within -180 to 180.
int32_t BFB_RollQuadrant(int32_t a)
{
    if (a >= -45 && a <= 45)
        return 0;
    if (a >= 46 && a <= 134)
        return 90;
    if (a >= -134 && a <= -46)
        return -90;
    return 180;
}

void BFB_FaceWorkerJob(BFBEyeJob *job)
{
    if (!job)
        return;
    job->result = runJob(job);
}
