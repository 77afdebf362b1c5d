/*
 * Resamples a block of output rows from the band image through the node grid. walkRow finds the
 * source position of each pixel by interpolating the nodes, down the cell first and then along the
 * row; taps turns that position into clamped band rows and columns, and blend mixes the four luma
 * samples found there. Chroma is copied without mixing. The format jobs differ in where samples
 * lie and which pixel supplies the chroma, and BFB_WarpJobFor picks among them. Only the target is
 * written, so blocks with separate rows share no output.
 */
#include "faceengine/analysis/bfbwarpjobs.h"

#include <algorithm>

namespace
{

// Rounds toward minus infinity, so -7 / 2 gives -4. Node differences can be negative, and only
// this rounding keeps the remainder in Axis within 0..s - 1.
inline int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Node spacing (8.8) of the image the grid was built for.
inline int64_t spacing(int32_t size, int32_t nodes)
{
    // Both lower bounds serve the divisions in walkRow: an image one pixel wide would otherwise
    // have a spacing of 0.
    const int64_t s = (int64_t(std::max(size, 1) - 1) * 256) / std::max(nodes - 3, 1);
    return std::max<int64_t>(s, 1);
}

// A coordinate interpolated between two nodes by the pixel's exact place in its
// cell: value = left + floor((right - left) x rx / s), carried from pixel to
// pixel as quotient and remainder, so an undisplaced grid gives every pixel its
// own position exactly (steps truncated per cell would fall up to a tenth of a
// pixel short and move chroma by a whole sample).
struct Axis {
    int64_t left = 0, q = 0, rem = 0, dq = 0, dr = 0;
    void enter(int64_t l, int64_t r, int64_t rx, int64_t s)
    {
        left = l;
        const int64_t d = r - l, num = d * rx;
        q = floorDiv(num, s);
        rem = num - q * s;
        dq = floorDiv(d * 256, s);
        dr = d * 256 - dq * s;
    }
    void step(int64_t s)
    {
        q += dq;
        rem += dr;
        // One carry is enough, since rem and dr are each below s.
        if (rem >= s) {
            rem -= s;
            ++q;
        }
    }
    int64_t value() const { return left + q; }
};

// Calls f(x, sourceX, sourceY) for x in [x0, x1) of output row y, positions 8.8.
template <class F> void walkRow(const BFBWarp *w, int32_t y, int32_t x0, int32_t x1, F &&f)
{
    const int32_t cols = w->columns, rows = w->rows;
    const int64_t sx = spacing(w->gridWidth > 0 ? w->gridWidth : w->baseWidth, cols);
    const int64_t sy = spacing(w->gridHeight > 0 ? w->gridHeight : w->baseHeight, rows);
    const int64_t Y256 = int64_t(y) * 256;
    // The clamp keeps node rows r + 1 and r + 2 inside the grid; a position past the last cell is
    // extrapolated from that cell through a larger ry.
    const int64_t r = std::clamp<int64_t>(floorDiv(Y256, sy), 0, rows - 3);
    const int64_t ry = Y256 - r * sy;
    // Node row 0 lies one spacing above the image, so cell r begins at node row r + 1; columns are
    // offset likewise.
    const int32_t *xu = w->xNodes + (r + 1) * cols, *xd = xu + cols;
    const int32_t *yu = w->yNodes + (r + 1) * cols, *yd = yu + cols;
    auto vert = [&](const int32_t *u, const int32_t *d, int64_t j) {
        return u[j] + floorDiv(int64_t(d[j] - u[j]) * ry, sy);
    };
    int64_t c = std::clamp<int64_t>(floorDiv(int64_t(x0) * 256, sx), 0, cols - 3);
    int64_t rx = int64_t(x0) * 256 - c * sx;
    int64_t lx = vert(xu, xd, c + 1), rxv = vert(xu, xd, c + 2);
    int64_t ly = vert(yu, yd, c + 1), ryv = vert(yu, yd, c + 2);
    Axis ax, ay;
    ax.enter(lx, rxv, rx, sx);
    ay.enter(ly, ryv, rx, sx);
    for (int32_t x = x0; x < x1; ++x) {
        f(x, ax.value(), ay.value());
        rx += 256;
        bool entered = false;
        // A loop and not a single test, because a cell narrower than one pixel can be passed
        // whole. The old right edge becomes the new left edge, so only one new node column is
        // interpolated per cell.
        while (rx >= sx && c < cols - 3) {
            rx -= sx;
            ++c;
            lx = rxv;
            ly = ryv;
            rxv = vert(xu, xd, c + 2);
            ryv = vert(yu, yd, c + 2);
            entered = true;
        }
        // Entering a cell recomputes quotient and remainder from the exact rx, as the slope
        // changes there; inside a cell the cheaper step is enough.
        if (entered) {
            ax.enter(lx, rxv, rx, sx);
            ay.enter(ly, ryv, rx, sx);
        } else {
            ax.step(sx);
            ay.step(sx);
        }
    }
}

// Band coordinates of a source position, its fractions and the tap rows and
// columns by the pair or the edge rule.
struct Taps {
    int32_t c, r, fx, fy, rowA, rowB, k0, k1;
};

template <bool Pair> inline Taps taps(int64_t X, int64_t Y, int32_t ox, int32_t oy, int32_t W, int32_t H)
{
    Taps t;
    // The shift rounds down and the mask keeps the matching fraction, also left of the image: X =
    // -128 gives column -1 with fraction 128. Subtracting the origin turns image positions into
    // band positions.
    t.c = int32_t(X >> 8) - ox;
    t.r = int32_t(Y >> 8) - oy;
    t.fx = int32_t(X & 255);
    t.fy = int32_t(Y & 255);
    const int32_t r0 = std::max(t.r, 0);
    if (r0 < H - 1) {
        t.rowA = r0;
        t.rowB = r0 + 1;
    } else {
        // With both taps on the last row the vertical difference is zero, so fy no longer matters.
        t.rowA = t.rowB = H - 1;
    }
    // For W = 100 and c = 99 the pair rule gives columns 98 and 99, the edge rule 99 and 99. The
    // outer bounds also hold for a band one column wide.
    if (Pair) {
        t.k0 = std::max(std::min(t.c, W - 2), 0);
        t.k1 = std::min(t.k0 + 1, W - 1);
    } else {
        const int32_t k = std::max(t.c, 0);
        t.k0 = std::min(k, W - 1);
        t.k1 = std::min(k + 1, W - 1);
    }
    return t;
}

// Here a and b are the left column's upper and lower samples, e and f the right's. Each mix stays
// between its two inputs, so the cast loses nothing. With a = 100, b = 200, e = f = 50, fy = 128
// and fx = 64, left is 150, right is 50 and the result 125.
inline uint8_t blend(int32_t a, int32_t b, int32_t e, int32_t f, int32_t fx, int32_t fy)
{
    const int32_t left = a + ((fy * (b - a)) >> 8), right = e + ((fy * (f - e)) >> 8);
    return uint8_t(left + (((right - left) * fx) >> 8));
}

// Luma of the taps from a plane whose luma samples lie `step` bytes apart from `offset`.
inline uint8_t lumaOf(const SFBPlane &p, const Taps &t, int step, int offset)
{
    const uint8_t *A = p.data + int64_t(t.rowA) * p.stride + offset,
                  *B = p.data + int64_t(t.rowB) * p.stride + offset;
    return blend(A[t.k0 * step], B[t.k0 * step], A[t.k1 * step], B[t.k1 * step], t.fx, t.fy);
}

inline uint8_t *rowOf(const SFBPlane &p, int64_t row)
{
    return p.data + row * p.stride;
}

// Packed 4:2:2: luma at byte 2x + lumaOffset, Cb and Cr of pixel pair x / 2 at cb and cr.
template <int LumaOffset, int Cb, int Cr> void packedJob(BFBWarpJob *job)
{
    const BFBWarp *w = job->warp;
    const SFBImage &band = *job->band;
    const SFBPlane &bp = band.planes[0], &tp = job->target->planes[0];
    const int32_t W = band.width, H = band.height, ox = w->bandX, oy = w->bandY;
    for (int32_t y = job->firstRow; y < job->endRow; ++y) {
        uint8_t *out = rowOf(tp, y);
        walkRow(w, y, job->firstColumn, job->endColumn, [&](int32_t x, int64_t X, int64_t Y) {
            const Taps t = taps<true>(X, Y, ox, oy, W, H);
            out[2 * x + LumaOffset] = lumaOf(bp, t, 2, LumaOffset);
            // k0 >> 1 selects the source group holding the left tap. Both pixels of an output pair
            // write its chroma, and the odd one, coming second, prevails.
            const uint8_t *src = rowOf(bp, t.rowA) + 4 * (t.k0 >> 1);
            uint8_t *pair = out + 4 * (x >> 1);
            pair[Cb] = src[Cb];
            pair[Cr] = src[Cr];
        });
    }
}

} // namespace

void BFB_WarpJob_YUYV(BFBWarpJob *job)
{
    packedJob<0, 1, 3>(job);
}

void BFB_WarpJob_UYVY(BFBWarpJob *job)
{
    packedJob<1, 0, 2>(job);
}

void BFB_WarpJob_I422(BFBWarpJob *job)
{
    const BFBWarp *w = job->warp;
    const SFBImage &band = *job->band;
    SFBImage &target = *job->target;
    const int32_t W = band.width, H = band.height, ox = w->bandX, oy = w->bandY;
    // The last whole chroma column; for an odd W = 7 it is 2, and luma column 6, which would halve
    // to 3, is held there.
    const int32_t lastC = std::max(W / 2 - 1, 0);
    for (int32_t y = job->firstRow; y < job->endRow; ++y) {
        uint8_t *out = rowOf(target.planes[0], y), *u = rowOf(target.planes[1], y),
                *v = rowOf(target.planes[2], y);
        walkRow(w, y, job->firstColumn, job->endColumn, [&](int32_t x, int64_t X, int64_t Y) {
            const Taps t = taps<false>(X, Y, ox, oy, W, H);
            out[x] = lumaOf(band.planes[0], t, 1, 0);
            if (!(x & 1)) {
                const int32_t cc = std::min(std::max(t.c, 0) >> 1, lastC);
                // Chroma has full height in 4:2:2, so the luma tap row serves unhalved.
                u[x >> 1] = rowOf(band.planes[1], t.rowA)[cc];
                v[x >> 1] = rowOf(band.planes[2], t.rowA)[cc];
            }
        });
    }
}

void BFB_WarpJob_I420(BFBWarpJob *job)
{
    const BFBWarp *w = job->warp;
    const SFBImage &band = *job->band;
    SFBImage &target = *job->target;
    const int32_t W = band.width, H = band.height, ox = w->bandX, oy = w->bandY;
    const int32_t lastC = std::max(W / 2 - 1, 0), lastR = std::max(H / 2 - 1, 0);
    // Rows go in pairs because two luma rows share one chroma row. firstRow must be even, or y >>
    // 1 would pair the wrong rows.
    for (int32_t y = job->firstRow; y < job->endRow; y += 2) {
        uint8_t *out = rowOf(target.planes[0], y), *u = rowOf(target.planes[1], y >> 1),
                *v = rowOf(target.planes[2], y >> 1);
        walkRow(w, y, job->firstColumn, job->endColumn, [&](int32_t x, int64_t X, int64_t Y) {
            const Taps t = taps<false>(X, Y, ox, oy, W, H);
            out[x] = lumaOf(band.planes[0], t, 1, 0);
            if (!(x & 1)) {
                const int32_t cr = std::min(std::max(t.r, 0) >> 1, lastR);
                const int32_t cc = std::min(std::max(t.c, 0) >> 1, lastC);
                u[x >> 1] = rowOf(band.planes[1], cr)[cc];
                v[x >> 1] = rowOf(band.planes[2], cr)[cc];
            }
        });
        // The second row of the pair needs luma only, and is absent when the block ends after an
        // odd number of rows.
        if (y + 1 < job->endRow)
            BFB_WarpLumaRow(w, &band, y + 1, job->firstColumn, job->endColumn,
                            rowOf(target.planes[0], y + 1));
    }
}

void BFB_WarpJob_NV12(BFBWarpJob *job)
{
    const BFBWarp *w = job->warp;
    const SFBImage &band = *job->band;
    SFBImage &target = *job->target;
    const int32_t W = band.width, H = band.height, ox = w->bandX, oy = w->bandY;
    const int32_t lastR = std::max(H / 2 - 1, 0), lastPair = (W - 1) & ~1;
    for (int32_t y = job->firstRow; y < job->endRow; y += 2) {
        uint8_t *out = rowOf(target.planes[0], y), *uv = rowOf(target.planes[1], y >> 1);
        walkRow(w, y, job->firstColumn, job->endColumn, [&](int32_t x, int64_t X, int64_t Y) {
            const Taps t = taps<true>(X, Y, ox, oy, W, H);
            out[x] = lumaOf(band.planes[0], t, 1, 0);
            if (!(x & 1)) {
                // Cb and Cr alternate, so the even column at or below t.c is the byte offset of
                // the pair. The upper bound is 98 for W = 100, and a negative column is raised to
                // 0.
                const uint8_t *src = rowOf(band.planes[1], std::min(t.rowA >> 1, lastR)) +
                                     std::max(std::min(t.c & ~1, lastPair), 0);
                uv[x] = src[0];
                uv[x + 1] = src[1];
            }
        });
        if (y + 1 < job->endRow)
            BFB_WarpLumaRow(w, &band, y + 1, job->firstColumn, job->endColumn,
                            rowOf(target.planes[0], y + 1));
    }
}

// destinationRow is indexed by the absolute column, so it must point at column 0 of the row and
// not at firstColumn.
void BFB_WarpLumaRow(const BFBWarp *w, const SFBImage *band, int32_t row, int32_t firstColumn,
                     int32_t endColumn, uint8_t *destinationRow)
{
    const int32_t W = band->width, H = band->height, ox = w->bandX, oy = w->bandY;
    walkRow(w, row, firstColumn, endColumn, [&](int32_t x, int64_t X, int64_t Y) {
        destinationRow[x] = lumaOf(band->planes[0], taps<true>(X, Y, ox, oy, W, H), 1, 0);
    });
}

BFBWarpJobRoutine BFB_WarpJobFor(SFBPixelFormat format)
{
    switch (format) {
    case SFB_FORMAT_YUYV:
        return BFB_WarpJob_YUYV;
    case SFB_FORMAT_UYVY:
        return BFB_WarpJob_UYVY;
    case SFB_FORMAT_YCBCR422_PLANAR:
        return BFB_WarpJob_I422;
    case SFB_FORMAT_YCBCR420_PLANAR:
        return BFB_WarpJob_I420;
    case SFB_FORMAT_NV12:
        return BFB_WarpJob_NV12;
    // NV21 and planar 4:4:4 end up here too, so callers must test for null.
    default:
        return nullptr;
    }
}
