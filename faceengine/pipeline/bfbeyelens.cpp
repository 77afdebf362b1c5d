/*
 * Enlarges an eye in place by resampling a disc around it from a private copy, so pixels already
 * written are never read back as source. Each entry point derives an even radius and an aligned
 * centre, copies the square around the disc, and walks the disc, turning each position into a
 * source point for a bilinear sampler. The mapping lives in two offset tables for one quadrant,
 * with signs restored per position. For planar formats and NV12 the luma pass builds the tables
 * and must run first, since the chroma passes reuse them; the packed path builds its own and
 * writes luma and chroma together.
 */
#include "faceengine/pipeline/bfbeyelens.h"

#include <algorithm>
#include <cstring>

#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

namespace
{

// Floor square root for values that may exceed 64 bits, with zero and negatives giving 0. Small
// values go to the 64-bit routine. Larger ones are solved one binary digit at a time: b starts at
// the largest power of four not above v, and r collects the root while rest holds what is left.
int64_t isqrtWide(__int128 v)
{
    if (v <= 0)
        return 0;
    if (v <= __int128(INT64_MAX))
        return BFB_ISqrt64(int64_t(v));
    unsigned __int128 rest = static_cast<unsigned __int128>(v), r = 0;
    unsigned __int128 b = static_cast<unsigned __int128>(1) << 126;
    while (b > rest)
        b >>= 2;
    while (b != 0) {
        if (rest >= r + b) {
            rest -= r + b;
            r = (r >> 1) + b;
        } else {
            r >>= 1;
        }
        b >>= 2;
    }
    return int64_t(r);
}

// Levels outside 1..256 are pulled to the nearest end, so the table index stays within 0..255:
// level 0 reads entry 0 and level 300 reads entry 255.
int32_t levelIndex(int32_t level)
{
    return std::clamp(level, 1, 256) - 1;
}

// v / 8 rounded to nearest, halves away from zero.
inline int32_t eighth(int32_t v)
{
    return BFB_RoundShift(v, 3);
}

// Blends along x in the upper and lower rows, then along y between the two results. Each of the
// three steps rounds on its own, so merging them into one weighted sum could change output by a
// unit.
inline int32_t bilinear(int32_t a, int32_t b, int32_t c, int32_t e, int32_t fx, int32_t fy)
{
    const int32_t top = a + eighth((b - a) * fx);
    const int32_t bottom = c + eighth((e - c) * fx);
    return top + eighth((bottom - top) * fy);
}

// The disc and window of one call: centre (X, Y), radius r, and the quadrant's
// offset magnitudes (12 fraction bits), row |dy|, column |dx|.
struct Lens {
    int32_t r = 0, X = 0, Y = 0;
    int32_t *ox = nullptr, *oy = nullptr;
};

// The far edges are compared strictly because X + r is itself a pixel index: with width 640 and r
// = 10, X may run from 10 to 629. The sums are widened so that a large centre cannot overflow.
bool discInside(const SFBImage *image, int32_t X, int32_t Y, int32_t r)
{
    return X - r >= 0 && Y - r >= 0 && int64_t(X) + r < image->width && int64_t(Y) + r < image->height;
}

// Snaps the centre to a multiple of four across and of two down: centreX 103 becomes 104, 102
// becomes 100, and centreY 57 becomes 56. With an even r, X - r and Y - r are then even, so the
// window starts on a whole chroma pair and row. Every pass must use this same centre, or luma and
// chroma would drift apart.
void lensCentre(const BFBEyeRecord *eye, int32_t r, Lens *lens)
{
    lens->r = r;
    lens->X = (eye->centreX + 1) & ~3;
    lens->Y = eye->centreY & ~1;
}

// Fills the offset tables for every position of one quadrant inside the disc.
void fillOffsets(int32_t r, int32_t level, int32_t *ox, int32_t *oy)
{
    const int32_t n = r + 1;
    for (int32_t b = 0; b <= r; ++b)
        for (int32_t a = 0; a <= r; ++a) {
            int32_t &x = ox[b * n + a], &y = oy[b * n + a];
            x = y = 0;
            const int64_t q2 = int64_t(a) * a + int64_t(b) * b;
            // The centre would divide by zero below, and table corners beyond the rim are never
            // part of the disc; both keep offset 0.
            if (q2 == 0 || q2 > int64_t(r) * r)
                continue;
            // Shifting the squared distance by 24 bits before the root gives the distance with 12
            // fraction bits: a = 3, b = 4 gives d = 5 * 4096 = 20480.
            const int64_t d = BFB_ISqrt64(q2 << 24);
            const int64_t src = BFB_EyeLensSource(r, level, d);
            if (a != 0 && b != 0) {
                // Off the axes one ratio scales both components, which keeps the source on the
                // same ray. With d = 20480 and src = 10240, t is 2048, so (3, 4) maps to (6144,
                // 8192), which is 1.5 and 2 pixels. The cap at 4096 stops a source from lying
                // farther out than its output.
                const int64_t t = std::min<int64_t>((src * 4096) / d, 4096);
                x = int32_t(a * t);
                y = int32_t(b * t);
            } else {
                // On an axis the product is formed before the division, so no precision is lost to
                // a 12-bit ratio. The smaller of d and src plays the part of the cap.
                const int64_t s = std::min(d, src);
                x = int32_t((s * a * 4096) / d);
                y = int32_t((s * b * 4096) / d);
            }
        }
}

SFBResult makeTables(SFBAllocator *alloc, int32_t r, int32_t level, int32_t **ox, int32_t **oy)
{
    const uint64_t bytes = uint64_t(r + 1) * uint64_t(r + 1) * sizeof(int32_t);
    // The allocator takes a 32-bit byte count, so a larger table is refused here instead of being
    // cut short by the cast.
    if (bytes > 0xFFFFFFFFull)
        return SFB_OUT_OF_MEMORY;
    *ox = static_cast<int32_t *>(alloc->ops->allocate(alloc, uint32_t(bytes)));
    *oy = *ox ? static_cast<int32_t *>(alloc->ops->allocate(alloc, uint32_t(bytes))) : nullptr;
    // A failure of either allocation releases the first table and leaves both pointers null, so a
    // caller never holds half a pair.
    if (!*ox || !*oy) {
        alloc->ops->free(alloc, *ox);
        *ox = *oy = nullptr;
        return SFB_OUT_OF_MEMORY;
    }
    fillOffsets(r, level, *ox, *oy);
    return SFB_OK;
}

// Visits the disc positions in the passes' order: rows -(r-1), r-1, -(r-2), ...,
// -1, 1 left to right, then the middle row without the centre and without dx = r.
template <typename F> void visitDisc(int32_t r, F &&f)
{
    // The order matters for subsampled chroma, where several positions write the same sample and
    // the last one stays. Rows 2 and 3 below the centre share a 4:2:0 row; row 3 is visited first,
    // so row 2 decides. Within a row the right-hand position of a pair wins.
    const int64_t rr = int64_t(r) * r;
    for (int32_t k = r - 1; k >= 1; --k) {
        int32_t w = int32_t(BFB_ISqrt64(rr - int64_t(k) * k));
        // Settles w as the largest column offset still inside the circle, even if the root came
        // out low. For r = 5 and k = 3, w is 4, because 16 + 9 = 25 while 25 + 9 is too much.
        while (int64_t(w + 1) * (w + 1) + int64_t(k) * k <= rr)
            ++w;
        for (int32_t dy : {-k, k})
            for (int32_t dx = -w; dx <= w; ++dx)
                f(dx, dy);
    }
    for (int32_t dx = -r; dx <= -1; ++dx)
        f(dx, 0);
    for (int32_t dx = 1; dx <= r - 1; ++dx)
        f(dx, 0);
}

// The source point of a position, 12 fraction bits, in a window whose centre is (r, r).
inline void sourcePoint(const Lens &L, int32_t dx, int32_t dy, int32_t *sx, int32_t *sy)
{
    // The tables hold magnitudes for one quadrant, so the lookup uses absolute values and the sign
    // of dx and dy is put back afterwards. With r = 10, position (-3, 4) and offsets (6144, 8192),
    // the result is (34816, 49152), or pixel (8.5, 12) of the window.
    const int32_t n = L.r + 1;
    const int32_t a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy;
    const int32_t ox = L.ox[b * n + a], oy = L.oy[b * n + a];
    *sx = L.r * 4096 + (dx < 0 ? -ox : ox);
    *sy = L.r * 4096 + (dy < 0 ? -oy : oy);
}

// Copies a cols x rows window of one-byte samples starting at (x0, y0) of a plane
// (step bytes between samples of a row), with each coordinate held inside
// the plane so the samplers' neighbour reads stay in the copy.
void copyWindow(const uint8_t *plane, int32_t stride, int32_t planeW, int32_t planeH, int32_t x0, int32_t y0,
                int32_t cols, int32_t rows, int32_t step, int32_t group, uint8_t *out)
{
    for (int32_t j = 0; j < rows; ++j) {
        // Clamping repeats the plane's last row or column where the extra neighbour samples would
        // fall outside it, as happens when the disc touches the right or bottom edge.
        const uint8_t *src = plane + size_t(std::clamp(y0 + j, 0, planeH - 1)) * size_t(stride);
        uint8_t *dst = out + size_t(j) * size_t(cols) * size_t(group);
        for (int32_t i = 0; i < cols; ++i) {
            const int32_t x = std::clamp(x0 + i, 0, planeW - 1);
            std::memcpy(dst + size_t(i) * size_t(group), src + size_t(x) * size_t(step), size_t(group));
        }
    }
}

bool formatHasPlaneSupport(SFBPixelFormat f)
{
    return f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR || f == SFB_FORMAT_NV12 ||
           f == SFB_FORMAT_YCBCR420_PLANAR;
}

} // namespace

void BFB_SampleLuma(const BFBEyeSample *s)
{
    // The top 12-bit fraction is cut to eighths: x = 34816 gives column 8 and fx = 68 - 64 = 4,
    // half a pixel. The right and lower neighbours are read even when their weight is 0, so the
    // copy needs one spare column and row.
    const int32_t xi = s->x >> 12, yi = s->y >> 12;
    const int32_t fx = (s->x >> 9) - 8 * xi, fy = (s->y >> 9) - 8 * yi;
    const uint8_t *r0 = s->source + size_t(yi) * size_t(s->stride) + xi;
    const uint8_t *r1 = r0 + s->stride;
    *s->destination = uint8_t(bilinear(r0[0], r0[1], r1[0], r1[1], fx, fy));
}

void BFB_SampleChroma(const BFBEyeSample *s)
{
    // The position is in luma pixels, so one extra bit of shift halves it to the chroma grid: x =
    // 34816, luma column 8.5, gives pair 4 and fx = 2, that is 4.25. Neighbours lie two bytes
    // apart because Cb and Cr alternate.
    const int32_t xi = s->x >> 13, yi = s->y >> 13;
    const int32_t fx = (s->x >> 10) & 7, fy = (s->y >> 10) & 7;
    const uint8_t *r0 = s->source + size_t(yi) * size_t(s->stride) + 2 * size_t(xi);
    const uint8_t *r1 = r0 + s->stride;
    for (int c = 0; c < 2; ++c)
        s->destination[c] = uint8_t(bilinear(r0[c], r0[c + 2], r1[c], r1[c + 2], fx, fy));
}

int32_t BFB_EyeLensRadius(int32_t size, int32_t level)
{
    // The quotient is twice the radius, so adding 1 and halving rounds to nearest; the final + 1
    // and mask lift an odd radius to the next even one. A quotient of 49 becomes 25 and then 26,
    // and size 0 gives 0, which callers test for.
    const uint32_t F = uint32_t(BFB_EyeRadiusFactor[levelIndex(level)]);
    const uint32_t r = ((((F * uint32_t(size)) / 20480) + 1) >> 1) + 1;
    return int32_t(r & ~1u);
}

int64_t BFB_EyeLensSource(int32_t r, int32_t level, int64_t d)
{
    // The mapping is the lower arc of a circle whose centre and radius are table values scaled by
    // r: the source distance is Ay minus the arc's half-height at d. The squares are taken in 128
    // bits, as they can outgrow 64. Where d lies beyond the circle's width the root is 0 and the
    // result is Ay; fillOffsets applies the cap at d.
    const int32_t i = levelIndex(level);
    const int64_t Ax = int64_t(r) * BFB_EyeArcCentreX[i];
    const int64_t Ay = int64_t(r) * BFB_EyeArcCentreY[i];
    const int64_t Ar = int64_t(r) * BFB_EyeArcRadius[i];
    const __int128 K = __int128(Ar) * Ar - __int128(d - Ax) * (d - Ax);
    return Ay - isqrtWide(K);
}

SFBResult BFB_EnlargeEyePlane(int32_t plane, SFBAllocator *alloc, SFBImage *image, const BFBEyeRecord *eye,
                              int32_t level, int32_t **offsetsX, int32_t **offsetsY)
{
    if (!alloc || !image || !eye || !offsetsX || !offsetsY || plane < 0 || plane > 2)
        return SFB_INVALID_ARGUMENT;
    const SFBPixelFormat f = image->format;
    if (!formatHasPlaneSupport(f) || (plane > 0 && f == SFB_FORMAT_NV12))
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t r = BFB_EyeLensRadius(eye->radius, level);
    Lens L;
    lensCentre(eye, r, &L);
    // A zero radius counts as success with nothing done, and the tables stay as they were passed
    // in.
    if (r == 0)
        return SFB_OK;
    if (!discInside(image, L.X, L.Y, r) || !image->planes[plane].data)
        return SFB_INVALID_ARGUMENT;
    // These shifts are the plane's subsampling: none for luma and 4:4:4, columns only for 4:2:2,
    // both directions for 4:2:0. Plane sizes round up, so an odd width of 641 has 321 chroma
    // columns.
    const int32_t sx = plane == 0 ? 0 : (f == SFB_FORMAT_YCBCR444_PLANAR ? 0 : 1);
    const int32_t sy = plane == 0 ? 0 : (f == SFB_FORMAT_YCBCR420_PLANAR ? 1 : 0);
    const int32_t planeW = (image->width + (1 << sx) - 1) >> sx,
                  planeH = (image->height + (1 << sy) - 1) >> sy;
    // The window and one more column and row for the samplers' neighbours.
    const int32_t cols = ((2 * r) >> sx) + 2, rows = ((2 * r) >> sy) + 2;
    auto *window = static_cast<uint8_t *>(alloc->ops->allocate(alloc, uint32_t(cols) * uint32_t(rows)));
    if (!window)
        return SFB_OUT_OF_MEMORY;
    // Tables passed in must come from the same radius and level, because they are indexed with a
    // row length of r + 1. If either one is null, both are made anew.
    const bool made = !*offsetsX || !*offsetsY;
    if (made) {
        const SFBResult t = makeTables(alloc, r, level, offsetsX, offsetsY);
        if (t != SFB_OK) {
            alloc->ops->free(alloc, window);
            return t;
        }
    }
    L.ox = *offsetsX;
    L.oy = *offsetsY;
    const SFBPlane &P = image->planes[plane];
    const int32_t x0 = (L.X - r) >> sx, y0 = (L.Y - r) >> sy;
    copyWindow(P.data, P.stride, planeW, planeH, x0, y0, cols, rows, 1, 1, window);
    BFBEyeSample s{nullptr, window, cols, 0, 0};
    visitDisc(r, [&](int32_t dx, int32_t dy) {
        int32_t px, py;
        sourcePoint(L, dx, dy, &px, &py);
        // The tables are in luma pixels; shifting the window position scales it to this plane and
        // keeps 12 fraction bits. That works because the window's origin was halved exactly.
        s.x = px >> sx;
        s.y = py >> sy;
        s.destination = P.data + size_t((L.Y + dy) >> sy) * size_t(P.stride) + size_t((L.X + dx) >> sx);
        BFB_SampleLuma(&s);
    });
    alloc->ops->free(alloc, window);
    return SFB_OK;
}

SFBResult BFB_EnlargeEyeLuma(SFBAllocator *alloc, SFBImage *image, const BFBEyeRecord *eye, int32_t level,
                             int32_t **offsetsX, int32_t **offsetsY)
{
    // The outputs are cleared before anything can fail, and are null again on any failure, so a
    // caller has tables to free only after success.
    if (!offsetsX || !offsetsY)
        return SFB_INVALID_ARGUMENT;
    *offsetsX = *offsetsY = nullptr;
    if (!image || !formatHasPlaneSupport(image->format))
        return SFB_UNSUPPORTED_FORMAT;
    const SFBResult r = BFB_EnlargeEyePlane(0, alloc, image, eye, level, offsetsX, offsetsY);
    if (r != SFB_OK && alloc) {
        alloc->ops->free(alloc, *offsetsX);
        alloc->ops->free(alloc, *offsetsY);
        *offsetsX = *offsetsY = nullptr;
    }
    return r;
}

SFBResult BFB_EnlargeEye_Planar(SFBAllocator *alloc, SFBImage *image, const BFBEyeRecord *eye, int32_t level)
{
    // NV12 is turned away before the luma pass, which would accept it and rewrite the luma before
    // the chroma pass refused the format.
    if (image && image->format == SFB_FORMAT_NV12)
        return SFB_UNSUPPORTED_FORMAT;
    int32_t *ox = nullptr, *oy = nullptr;
    SFBResult r = BFB_EnlargeEyeLuma(alloc, image, eye, level, &ox, &oy);
    // Null tables after a success mean the radius was 0, so there is no chroma work either.
    if (r == SFB_OK && ox) {
        r = BFB_EnlargeEyePlane(1, alloc, image, eye, level, &ox, &oy);
        if (r == SFB_OK)
            r = BFB_EnlargeEyePlane(2, alloc, image, eye, level, &ox, &oy);
    }
    if (alloc) {
        alloc->ops->free(alloc, ox);
        alloc->ops->free(alloc, oy);
    }
    return r;
}

SFBResult BFB_EnlargeEye_NV12(SFBAllocator *alloc, SFBImage *image, const BFBEyeRecord *eye, int32_t level)
{
    if (!alloc || !image || !eye)
        return SFB_INVALID_ARGUMENT;
    if (image->format != SFB_FORMAT_NV12)
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t r = BFB_EyeLensRadius(eye->radius, level);
    if (r == 0)
        return SFB_INVALID_ARGUMENT;
    int32_t *ox = nullptr, *oy = nullptr;
    SFBResult res = BFB_EnlargeEyeLuma(alloc, image, eye, level, &ox, &oy);
    // Success here also means the disc lies inside the image, which the chroma code below relies
    // on: its window start cannot be negative, so only the upper ends are clamped.
    if (res != SFB_OK)
        return res;
    Lens L;
    lensCentre(eye, r, &L);
    L.ox = ox;
    L.oy = oy;
    // r + 1 pairs and rows of the window, and one more of each for the neighbours.
    const int32_t pairs = r + 2, rows = r + 2;
    auto *window = static_cast<uint8_t *>(alloc->ops->allocate(alloc, uint32_t(pairs) * 2u * uint32_t(rows)));
    if (!window) {
        res = SFB_OUT_OF_MEMORY;
    } else {
        const SFBPlane &P = image->planes[1];
        const int32_t pairW = (image->width + 1) / 2, chromaH = (image->height + 1) / 2;
        // Pair columns and rows are whole: X - r is even.
        uint8_t *wp = window;
        for (int32_t j = 0; j < rows; ++j) {
            const uint8_t *src = P.data + size_t(std::min((L.Y - r) / 2 + j, chromaH - 1)) * size_t(P.stride);
            for (int32_t i = 0; i < pairs; ++i, wp += 2) {
                const int32_t pc = std::min((L.X - r) / 2 + i, pairW - 1);
                wp[0] = src[2 * pc];
                wp[1] = src[2 * pc + 1];
            }
        }
        BFBEyeSample s{nullptr, window, 2 * pairs, 0, 0};
        visitDisc(r, [&](int32_t dx, int32_t dy) {
            sourcePoint(L, dx, dy, &s.x, &s.y);
            // Masking the lowest bit lands on the pair's Cb byte: with X = 100, dx = 2 and dx = 3
            // both write bytes 102 and 103, and the later visit stays.
            s.destination = P.data + size_t((L.Y + dy) / 2) * size_t(P.stride) + size_t((L.X + dx) & ~1);
            BFB_SampleChroma(&s);
        });
        alloc->ops->free(alloc, window);
    }
    alloc->ops->free(alloc, ox);
    alloc->ops->free(alloc, oy);
    return res;
}

namespace
{

template <int LumaByte, int ChromaByte>
inline void sampleLensPacked(uint8_t *out, const uint8_t *copy, int32_t s, int32_t x, int32_t y,
                             int32_t parity)
{
    const int32_t xi = x >> 12, yi = y >> 12;
    const int32_t fx = (x >> 9) & 7, fy = (y >> 9) & 7;
    const uint8_t *r0 = copy + size_t(yi) * size_t(s);
    const uint8_t *r1 = r0 + s;
    // Luma neighbours are two bytes apart, while equal chroma bytes are four apart, in adjoining
    // pairs. For YUYV with xi = 9 and parity 1, luma reads bytes 18 and 20 and chroma reads 19 and
    // 23.
    const int32_t l = 2 * xi + LumaByte;
    out[LumaByte] = uint8_t(bilinear(r0[l], r0[l + 2], r1[l], r1[l + 2], fx, fy));
    const int32_t j = 2 * ((xi & ~1) + (parity & 1)) + ChromaByte;
    out[ChromaByte] = uint8_t(bilinear(r0[j], r0[j + 4], r1[j], r1[j + 4], fx, fy));
}

} // namespace

void BFB_SampleLens_YUYV(uint8_t *out, const uint8_t *copy, int32_t stride, int32_t x, int32_t y,
                         int32_t parity)
{
    sampleLensPacked<0, 1>(out, copy, stride, x, y, parity);
}

void BFB_SampleLens_UYVY(uint8_t *out, const uint8_t *copy, int32_t stride, int32_t x, int32_t y,
                         int32_t parity)
{
    sampleLensPacked<1, 0>(out, copy, stride, x, y, parity);
}

SFBResult BFB_EnlargeEye_Packed422(SFBAllocator *alloc, SFBImage *image, const BFBEyeRecord *eye,
                                   int32_t level)
{
    if (!alloc || !image || !eye)
        return SFB_INVALID_ARGUMENT;
    void (*sample)(uint8_t *, const uint8_t *, int32_t, int32_t, int32_t, int32_t);
    if (image->format == SFB_FORMAT_YUYV)
        sample = BFB_SampleLens_YUYV;
    else if (image->format == SFB_FORMAT_UYVY)
        sample = BFB_SampleLens_UYVY;
    else
        return SFB_INVALID_ARGUMENT;
    const int32_t R = BFB_EyeLensRadius(eye->radius, level);
    Lens L;
    lensCentre(eye, R, &L);
    if (R == 0)
        return SFB_OK;
    if (!discInside(image, L.X, L.Y, R))
        return SFB_INVALID_ARGUMENT;
    // 2R + 2 pixels of 2R + 1 rows and two more pixels and a row for the
    // neighbours of the samplers (whole pairs: X - R is even).
    const int32_t pixels = 2 * R + 4, rows = 2 * R + 2, stride = 2 * pixels;
    auto *copy = static_cast<uint8_t *>(alloc->ops->allocate(alloc, uint32_t(stride) * uint32_t(rows)));
    int32_t *ox = nullptr, *oy = nullptr;
    // A missing copy is folded into the same result as a table failure, so one exit serves both.
    const SFBResult t = copy ? makeTables(alloc, R, level, &ox, &oy) : SFB_OUT_OF_MEMORY;
    if (t != SFB_OK) {
        alloc->ops->free(alloc, copy);
        return t;
    }
    L.ox = ox;
    L.oy = oy;
    const SFBPlane &P = image->planes[0];
    const int32_t pairW = (image->width + 1) / 2;
    for (int32_t j = 0; j < rows; ++j) {
        const uint8_t *src = P.data + size_t(std::min(L.Y - R + j, image->height - 1)) * size_t(P.stride);
        for (int32_t i = 0; i < pixels / 2; ++i) {
            const int32_t pc = std::min((L.X - R) / 2 + i, pairW - 1);
            // Whole four-byte pairs are copied, so the copy keeps the image's byte order and pixel
            // 0 of the copy starts a pair.
            std::memcpy(copy + size_t(j) * size_t(stride) + 4 * size_t(i), src + 4 * size_t(pc), 4);
        }
    }
    visitDisc(R, [&](int32_t dx, int32_t dy) {
        int32_t px, py;
        sourcePoint(L, dx, dy, &px, &py);
        uint8_t *out = P.data + size_t(L.Y + dy) * size_t(P.stride) + 2 * size_t(L.X + dx);
        // X is a multiple of four, so dx & 1 is also the output column's parity, for negative dx
        // too; it picks which chroma byte this pixel owns.
        sample(out, copy, stride, px, py, dx & 1);
    });
    alloc->ops->free(alloc, copy);
    alloc->ops->free(alloc, ox);
    alloc->ops->free(alloc, oy);
    return SFB_OK;
}
