// The iris's left edge is a step from bright sclera to dark iris, its right
// edge a step back to bright: both are measured on a few rows below the
// darkest row, followed up and down the crop while they stay strong, and a
// circle is fitted to every edge point by algebraic least squares.

#include <algorithm>
#include <climits>
#include <cstring>

#include "faceengine/pipeline/bfbeyejob.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// p(x + 1) + ... + p(x + k) - p(x - 1) - ... - p(x - k), positions clamped to the row.
int32_t edgeAt(const uint8_t *row, int32_t w, int32_t x, int32_t k)
{
    // A bright-to-dark step gives a negative sum, dark-to-bright a positive one, and a flat row 0.
    // For the row 200 200 200 50 50 50 with k = 2, column 2 gives 50 + 50 - 200 - 200 = -300. At
    // column 0 the left box reads the first pixel k times, so the border adds no step of its own.
    int32_t sum = 0;
    for (int32_t i = 1; i <= k; ++i)
        sum += row[std::min(x + i, w - 1)] - row[std::max(x - i, 0)];
    return sum;
}

// What one sampled row yields: the most negative response and its column on the left, the most
// positive and its column on the right. A column of -1 marks a row that could not be searched.
struct SampledRow {
    int32_t row, left, right, smallest, largest;
};

// Owns the blocks of one fit, so that each early return gives them back. A block must be stored in
// its slot as soon as it is allocated, and the allocator must outlive this object.
struct Held {
    SFBAllocator *a;
    void *blocks[3] = {nullptr, nullptr, nullptr};
    explicit Held(SFBAllocator *allocator) : a(allocator) {}
    ~Held()
    {
        for (void *b : blocks)
            a->ops->free(a, b);
    }
};

} // namespace

// Fills table[0 .. b - a - 1] with the responses of columns a to b - 1, so the caller provides b -
// a entries. A range reaching past the row's end is refused before the table is touched; the right
// trace relies on that as its check at the crop's right border.
SFBResult BFB_RowEdgeResponse(const uint8_t *row, const uint8_t *rowEnd, int32_t *table, int32_t a, int32_t b,
                              int32_t k)
{
    if (!row || !rowEnd || !table || rowEnd < row || rowEnd - row < b || a < 0 || b < a)
        return SFB_NOTHING_TO_DO;
    const int32_t w = int32_t(rowEnd - row);
    // One running sum moved a column at a time: the right box gains x + k + 1 and
    // loses x + 1, the left box (subtracted) gains x and loses x - k.
    int32_t sum = edgeAt(row, w, a, k);
    for (int32_t x = a; x < b; ++x) {
        table[x - a] = sum;
        sum +=
            row[std::min(x + k + 1, w - 1)] - row[std::min(x + 1, w - 1)] - row[x] + row[std::max(x - k, 0)];
    }
    return SFB_OK;
}

// Solves the normal equations of x*x + y*y = 2*cx*x + 2*cy*y + c by Cramer's rule, with c removed
// by centring on the mean. The points are x, y pairs. The outputs are written only on success.
bool BFB_FitCircle(const int32_t *pts, int64_t N, int32_t *centreX, int32_t *centreY, int32_t *radius)
{
    if (!pts || N < 3)
        return false;
    int64_t sx = 0, sy = 0;
    for (int64_t i = 0; i < N; ++i) {
        sx += pts[2 * i];
        sy += pts[2 * i + 1];
    }
    // The mean is kept in 128ths of a pixel, so the integer division loses little. The factor
    // appears twice in both the numerators and the determinant below, and cancels there.
    const int64_t mx = 128 * sx / N, my = 128 * sy / N;
    int64_t Sxu = 0, Sxv = 0, Syu = 0, Syv = 0, Squ = 0, Sqv = 0;
    for (int64_t i = 0; i < N; ++i) {
        const int64_t x = pts[2 * i], yy = pts[2 * i + 1];
        const int64_t u = 128 * x - mx, v = 128 * yy - my, q = x * x + yy * yy;
        Sxu += x * u;
        Sxv += x * v;
        Syu += yy * u;
        Syv += yy * v;
        Squ += q * u;
        Sqv += q * v;
    }
    // Products in 128 bits: they stay exact where 64 bits would, and a wide crop cannot overflow.
    const __int128 det = __int128(Syv) * Sxu - __int128(Syu) * Sxv;
    if (det == 0)
        return false;
    // The halved sums account for the 2 in 2*cx and 2*cy. For (0,1), (1,0), (2,1), (1,2): Sxu =
    // Syv = 256, the cross sums are 0 and Squ = Sqv = 512, so det and nx are 65536, ny is -65536,
    // and the centre is (1, 1).
    const __int128 nx = __int128(Syv) * (Squ >> 1) - __int128(Syu) * (Sqv >> 1);
    const __int128 ny = __int128(Sxv) * (Squ >> 1) - __int128(Sxu) * (Sqv >> 1);
    const int32_t cx = int32_t(int64_t(nx / det));
    const int32_t cy = int32_t(int64_t(ny / -det));
    int64_t spread = 0;
    // The radius is the root of the mean squared distance to the centre already cut to whole
    // pixels, not the constant term of the equations.
    for (int64_t i = 0; i < N; ++i) {
        const int64_t dx = pts[2 * i] - cx, dy = pts[2 * i + 1] - cy;
        spread += dx * dx + dy * dy;
    }
    *centreX = cx;
    *centreY = cy;
    *radius = int32_t(BFB_ISqrt(uint32_t(std::min<int64_t>(spread / N, UINT32_MAX))));
    return true;
}

// Finds a starting edge on each side, traces both, then fits. The column tables need an entry for
// each row of the crop. SFB_OK alone does not promise a circle: radius and centre are written only
// at the very end, and a trace that stops early leaves them as they were.
SFBResult BFB_IrisFit(SFBAllocator *allocator, BFBEyeWork *work, const SFBImage *E)
{
    if (!allocator || !work || !E || !E->planes[0].data || !work->leftCols || !work->rightCols)
        return SFB_INVALID_ARGUMENT;
    const int32_t w = E->width, h = E->height;
    const int64_t stride = E->planes[0].stride;
    const uint8_t *plane = E->planes[0].data;
    const int32_t hc = int32_t((9u * uint32_t(h)) / 10u);
    if (hc < work->darkRow - 3)
        return SFB_NOTHING_TO_DO;
    const int32_t step = std::max(5, w / 20);
    SampledRow rows[6];
    int count = 0;
    // With w = 120, h = 60 and darkRow = 30, the step is 6 and the limit 54, so rows 27, 33, 39,
    // 45 and 51 are sampled.
    for (int32_t y = work->darkRow - 3; count < 6 && y <= hc; y += step)
        rows[count++].row = y;
    if (count == 0 || rows[0].row < 0)
        return SFB_NOTHING_TO_DO;

    const int32_t x0 = work->leftSclera, x1 = work->rightSclera;
    // INT_MAX is tested before 1 is added to x1, which would otherwise overflow. The span runs
    // from x0 to x1 inclusive and must lie within the row.
    const bool usable = !(x0 < 0 || (x1 < INT_MAX && x1 + 1 < x0) || x1 == INT_MAX || x1 + 1 > w);
    const int32_t n = usable ? x1 + 1 - x0 : 0;
    Held held(allocator);
    auto *buffer = static_cast<uint8_t *>(allocator->ops->allocate(allocator, uint32_t(std::max(w, 1))));
    held.blocks[0] = buffer;
    auto *resp = static_cast<int32_t *>(allocator->ops->allocate(allocator, uint32_t(std::max(n, 1)) * 4u));
    held.blocks[1] = resp;
    // Both blocks are already held here, so when only one allocation fails the other is still
    // released.
    if (!buffer || !resp)
        return SFB_OUT_OF_MEMORY;

    SFBResult lastStatus = SFB_OK;
    for (int r = 0; r < count; ++r) {
        SampledRow &s = rows[r];
        std::memcpy(buffer, plane + s.row * stride, size_t(w));
        if (!usable) {
            s.left = s.right = -1;
            s.smallest = INT_MAX;
            s.largest = INT_MIN;
            lastStatus = SFB_NOTHING_TO_DO;
            continue;
        }
        for (int32_t i = 0; i < n; ++i)
            resp[i] = edgeAt(buffer, w, x0 + i, 5);
        // The left edge is sought only in the first fifth of the span and the right edge only from
        // four fifths on: for n = 50, offsets 0 to 9 and 40 to 49. Equal responses keep the
        // leftmost column.
        int32_t il = 0;
        if (n / 5 > 1)
            for (int32_t i = 1; i < n / 5; ++i)
                if (resp[i] < resp[il])
                    il = i;
        int32_t ir = (4 * n) / 5;
        for (int32_t i = ir + 1; i < n; ++i)
            if (resp[i] > resp[ir])
                ir = i;
        s.left = x0 + il;
        s.right = x0 + ir;
        s.smallest = resp[il];
        s.largest = resp[ir];
        lastStatus = SFB_OK;
    }
    // Each side picks its strongest row independently, so the two traces may start on different
    // rows.
    int lr = 0, rr = 0;
    for (int r = 1; r < count; ++r) {
        if (rows[r].smallest < rows[lr].smallest)
            lr = r;
        if (rows[r].largest > rows[rr].largest)
            rr = r;
    }
    if (rows[lr].left == -1 || rows[rr].right == -1)
        return SFB_NOTHING_TO_DO;
    const int32_t minL = rows[lr].smallest, maxR = rows[rr].largest;
    // Rows without a step from bright to dark (or back) have no iris edge to
    // trace: a flat crop must not give a circle.
    if (minL >= 0 || maxR <= 0)
        return SFB_NOTHING_TO_DO;
    // Clearing waits until both edges are known to exist; the returns above leave the tables
    // untouched. From here -1 means that no edge was traced on that row.
    for (int32_t y = 0; y < h; ++y)
        work->leftCols[y] = work->rightCols[y] = -1;
    const int32_t leftRow = rows[lr].row, rightRow = rows[rr].row;
    work->leftCols[leftRow] = rows[lr].left;
    work->rightCols[rightRow] = rows[rr].right;
    work->leftTop = work->leftBottom = leftRow;
    work->rightTop = work->rightBottom = rightRow;

    const uint8_t *const rowAt0 = plane;
    auto rowPtr = [&](int32_t y) { return rowAt0 + y * stride; };
    // One step of the left trace on row y from column c: the weakest of the three
    // neighbouring responses (ties to the left); false when the trace runs off.
    auto leftStep = [&](int32_t y, int32_t &c, int32_t &best) {
        // All three columns tried, c - 1 to c + 1, must lie inside the row. The edge can therefore
        // shift by at most one column from one row to the next.
        if (c <= 0 || c + 2 > w)
            return false;
        const uint8_t *p = rowPtr(y);
        int32_t pick = c - 1;
        best = edgeAt(p, w, c - 1, 5);
        for (int32_t x = c; x <= c + 1; ++x) {
            const int32_t v = edgeAt(p, w, x, 5);
            if (v < best) {
                best = v;
                pick = x;
            }
        }
        c = pick;
        work->leftCols[y] = c;
        return true;
    };
    int32_t table[3];
    auto rightStep = [&](int32_t y, int32_t &c, int32_t &best, SFBResult &code) {
        if (c < 1) {
            code = SFB_NOTHING_TO_DO;
            return false;
        }
        code = BFB_RowEdgeResponse(rowPtr(y), rowPtr(y) + w, table, c - 1, c + 2, 4);
        if (code != SFB_OK)
            return false;
        int pick = 0;
        for (int i = 1; i < 3; ++i)
            if (table[i] > table[pick])
                pick = i;
        best = table[pick];
        c = c - 1 + pick;
        work->rightCols[y] = c;
        return true;
    };

    // Left edge upwards, then downwards.
    int32_t y = leftRow - 1, c = rows[lr].left, best = 0;
    if (y < 0)
        return lastStatus;
    // The trace goes on while the response stays stronger than a quarter of the starting one: from
    // minL = -400 it stops at the first row giving -100 or weaker, or at row 0. That last row's
    // column is stored too.
    for (;;) {
        if (!leftStep(y, c, best))
            return SFB_NOTHING_TO_DO;
        if (y == 0 || best >= (minL >> 2))
            break;
        --y;
    }
    work->leftTop = y;
    // The downward trace starts again from the starting row's column, not from where the upward
    // one ended.
    y = leftRow + 1;
    c = rows[lr].left;
    if (y >= h)
        return SFB_OK;
    for (;;) {
        if (!leftStep(y, c, best))
            return SFB_NOTHING_TO_DO;
        if (!(best < (minL >> 2) && y + 1 < h))
            break;
        ++y;
    }
    work->leftBottom = y;

    // Right edge upwards, then downwards.
    SFBResult code = SFB_OK;
    y = rightRow - 1;
    c = rows[rr].right;
    if (y < 0)
        return SFB_OK;
    // Mirrors the left trace with the signs turned: it follows the largest response and stops once
    // that is no more than a quarter of maxR.
    for (;;) {
        if (!rightStep(y, c, best, code))
            return code;
        if (y == 0 || best <= (maxR >> 2))
            break;
        --y;
    }
    work->rightTop = y;
    y = rightRow + 1;
    c = rows[rr].right;
    if (y >= h)
        return SFB_OK;
    for (;;) {
        if (!rightStep(y, c, best, code))
            return code;
        if (!(best > (maxR >> 2) && y + 1 < h))
            break;
        ++y;
    }
    work->rightBottom = y;

    // Each row gives at most one point a side, and a point takes two 32-bit values, hence 8 bytes.
    const int64_t capacity =
        int64_t(work->leftBottom - work->leftTop) + int64_t(work->rightBottom - work->rightTop);
    auto *pts = static_cast<int32_t *>(
        allocator->ops->allocate(allocator, uint32_t(std::max<int64_t>(capacity, 1)) * 8u));
    held.blocks[2] = pts;
    if (!pts)
        return SFB_OUT_OF_MEMORY;
    int64_t N = 0;
    // The top row is included and the bottom row is not, which is the count the capacity was
    // computed from.
    for (int32_t r = work->leftTop; r < work->leftBottom; ++r)
        if (work->leftCols[r] != -1) {
            pts[2 * N] = work->leftCols[r];
            pts[2 * N + 1] = r;
            ++N;
        }
    for (int32_t r = work->rightTop; r < work->rightBottom; ++r)
        if (work->rightCols[r] != -1) {
            pts[2 * N] = work->rightCols[r];
            pts[2 * N + 1] = r;
            ++N;
        }
    if (N < 3)
        return SFB_OK;

    int32_t cx = 0, cy = 0, radius = 0;
    if (!BFB_FitCircle(pts, N, &cx, &cy, &radius))
        return SFB_OK; // every point on one line: no circle
    work->radius = radius;
    // Only the centre is clamped, to the crop's width and the traced rows. The radius stays as
    // measured from the fitted centre.
    work->centreX = std::clamp(cx, 0, w);
    work->centreY = std::clamp(cy, std::min(work->leftTop, work->rightTop),
                               std::max(work->leftBottom, work->rightBottom));
    return SFB_OK;
}
