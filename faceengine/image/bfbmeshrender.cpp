/*
 * Moves luma toward a target value through a template mesh, and finds the luma percentile of a
 * rectangle. BFB_RenderMeshTemplate limits the rows to those the landmarks reach, splits them into
 * bands and, on each row, has spanOf turn the triangles into column spans. The spans are sorted,
 * their gaps closed, and covered columns are mapped back into the template, sampled and passed to
 * blend. Bands share the image and the template but write different rows, and each has its own
 * slice of spanLists.
 */
#include "faceengine/image/bfbmeshrender.h"

#include <algorithm>
#include <cstring>

#include "base/rowbands.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// Bands of painted rows: at least this many rows each.
constexpr int32_t kBandRows = 16;

struct Span {
    uint32_t triangle;
    int32_t left, right;
};

// The row's crossing with a triangle's edge from a to b (D the triangle's x
// extent, xmin its smallest x), when there is one.
bool crossing(BFBPoint a, BFBPoint b, int32_t y, int64_t D, int64_t xmin, int32_t *x)
{
    // Zero for a horizontal edge or a triangle without width, where neither quotient below exists.
    const int64_t den = int64_t(b.y - a.y) * -D;
    if (den == 0)
        return false;
    // Both are Q10 fractions: t runs along the edge from a to b, u along the triangle's width from
    // xmin. For a = (0, 0), b = (10, 20), D = 10, xmin = 0 and row 10, den is -200, t and u are
    // 512, and x becomes 0 + (10 * 512 >> 10) = 5.
    const int64_t t = D * (a.y - y) * 1024 / den;
    const int64_t u = (int64_t(b.y - a.y) * (xmin - a.x) + int64_t(a.y - y) * (b.x - a.x)) * 1024 / den;
    if (t < 0 || t > 1024 || u < 0 || u > 1024)
        return false;
    *x = a.x + int32_t(BFB_RoundShift64(int64_t(b.x - a.x) * t, 10));
    return true;
}

// The triangle's span on row y; false when it has none inside the image.
bool spanOf(const BFBPoint c[3], int32_t y, int32_t width, int32_t *left, int32_t *right)
{
    // A row lying on a horizontal edge takes that edge's ends directly, because crossing rejects
    // such edges.
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool found = false;
    for (const auto &p : pairs)
        if (c[p[0]].y == y && c[p[1]].y == y) {
            *left = std::min(c[p[0]].x, c[p[1]].x);
            *right = std::max(c[p[0]].x, c[p[1]].x);
            found = true;
            break;
        }
    if (!found) {
        const int64_t xmin = std::min({c[0].x, c[1].x, c[2].x});
        const int64_t D = std::max({c[0].x, c[1].x, c[2].x}) - xmin;
        int32_t lo = INT32_MAX, hi = INT32_MIN, x = 0;
        // A row through a corner meets two edges at the same point; taking the minimum and maximum
        // absorbs the duplicate.
        for (int e = 0; e < 3; ++e)
            if (crossing(c[e], c[(e + 1) % 3], y, D, xmin, &x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                found = true;
            }
        *left = lo;
        *right = hi;
    }
    // A span wholly beside the image paints nothing (it would otherwise be
    // clamped onto the edge column).
    if (!found || *right < 0 || *left >= width)
        return false;
    *left = std::max(*left, 0);
    *right = std::min(*right, width - 1);
    return true;
}

// A read-only view of the template's plane 0; at does no bounds check, so the samplers limit their
// positions first.
struct Mask {
    const uint8_t *data;
    int32_t stride, width, height;
    int32_t at(int32_t x, int32_t y) const { return data[int64_t(y) * stride + x]; }
};

// Q10 bilinear sample at a Q10 position; the last column and row interpolate
// along the other axis only. False outside the template.
bool sampleQ10(const Mask &m, int64_t px, int64_t py, int32_t *out)
{
    const int64_t tx = px >> 10, ty = py >> 10;
    if (tx < 0 || ty < 0 || tx >= m.width || ty >= m.height)
        return false;
    const int32_t fx = int32_t(px & 1023), fy = int32_t(py & 1023);
    const int32_t x = int32_t(tx), y = int32_t(ty);
    const bool lastX = x == m.width - 1, lastY = y == m.height - 1;
    auto rowValue = [&](int32_t r) {
        return lastX ? m.at(x, r) : (m.at(x, r) * (1024 - fx) + m.at(x + 1, r) * fx) >> 10;
    };
    const int32_t top = rowValue(y);
    *out = lastY ? top : (top * (1024 - fy) + rowValue(y + 1) * fy) >> 10;
    return true;
}

// w is the effective weight in 256ths. With *p = 100, a = 20, sample 128 and L = 256, w is 128 and
// the result is (-80 * 128 + 25600) >> 8 = 60; a sample of 0 leaves the pixel unchanged.
inline void blend(uint8_t *p, int32_t sample, uint32_t L, int32_t a)
{
    const int32_t w = int32_t((uint32_t(sample) * L) >> 8);
    *p = uint8_t((((a - *p) * w) + (int32_t(*p) << 8)) >> 8);
}

} // namespace

bool BFB_MakeupLumaLayout(SFBPixelFormat format, int32_t *step, int32_t *offset)
{
    switch (format) {
    case SFB_FORMAT_YUYV:
        *step = 2, *offset = 0;
        return true;
    case SFB_FORMAT_UYVY:
        *step = 2, *offset = 1;
        return true;
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_NV12:
    case SFB_FORMAT_NV21:
    case SFB_FORMAT_YCBCR420_PLANAR:
    case SFB_FORMAT_GREY:
        *step = 1, *offset = 0;
        return true;
    default:
        return false;
    }
}

SFBResult BFB_RenderMeshTemplate(SFBAllocator **allocatorRef, SFBImage *img, const BFBMakeupTemplate *T,
                                 const BFBPoint *L, uint8_t a, uint32_t strength)
{
    if (T->indexCount == 0 || T->triangleCount == 0)
        return SFB_NOTHING_TO_DO;
    int32_t step = 1, offset = 0;
    if (!BFB_MakeupLumaLayout(img->format, &step, &offset))
        return SFB_UNSUPPORTED_FORMAT;
    if (!T->indices || !T->triangles || !T->points || !BFB_ImageIsValid(&T->image))
        return SFB_NOTHING_TO_DO;
    const int32_t W = img->width, H = img->height;
    int32_t yTop = INT32_MAX, yBottom = INT32_MIN;
    // The indices are used unchecked, so L and T->points must both reach the largest one in the
    // list.
    for (uint32_t i = 0; i < T->indexCount; ++i) {
        yTop = std::min(yTop, L[T->indices[i]].y);
        yBottom = std::max(yBottom, L[T->indices[i]].y);
    }
    // Both ends are forced inside the image, so rows is at least 1 even when the mesh lies wholly
    // above or below it.
    yTop = std::clamp(yTop, 0, H - 1);
    yBottom = std::max(std::min(yBottom, H - 1), 0);
    SFBAllocator *alloc = *allocatorRef;
    const uint32_t n = T->triangleCount;
    // Each row is painted on its own: bands of rows run on threads, each band
    // with its own list of spans.
    const int32_t rows = yBottom - yTop + 1;
    const int32_t bands = std::clamp(rows / kBandRows, 1, lumetta::px::defaultThreadCount());
    // A triangle adds at most one span per row, so n entries per band are enough, reused from row
    // to row.
    auto *spanLists =
        static_cast<Span *>(alloc->ops->allocate(alloc, n * uint32_t(bands) * uint32_t(sizeof(Span))));
    if (!spanLists)
        return SFB_OUT_OF_MEMORY;
    std::memset(spanLists, 0, n * size_t(bands) * sizeof(Span));
    const Mask m{T->image.planes[0].data, T->image.planes[0].stride, T->image.width, T->image.height};
    // 24 bits keep the unsigned product in blend within 32 bits: 255 * 16777215 = 4278189825.
    const uint32_t level = strength & 0xFFFFFF;
    uint8_t *plane = img->planes[0].data + offset;
    const int32_t stride = img->planes[0].stride;
    // A triangle corner is a position in the index list, capped at the last entry; the index found
    // there picks the landmark and the template point together, so the two corner sets stay
    // matched.
    auto corners = [&](uint32_t t, BFBPoint c[3], BFBPoint tp[3]) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t pos = std::min<uint32_t>(T->triangles[3 * t + k], T->indexCount - 1u);
            c[k] = L[T->indices[pos]];
            tp[k] = T->points[T->indices[pos]];
        }
    };
    lumetta::px::runRowBands(rows, bands, kBandRows, [&](int band, int firstRow, int endRow) {
        Span *spans = spanLists + size_t(n) * size_t(band);
        for (int32_t y = yTop + firstRow; y < yTop + endRow; ++y) {
            uint32_t count = 0;
            for (uint32_t t = 0; t < n; ++t) {
                BFBPoint c[3], tp[3];
                corners(t, c, tp);
                int32_t left = 0, right = 0;
                if (spanOf(c, y, W, &left, &right))
                    spans[count++] = {t, left, right};
            }
            if (count == 0)
                continue;
            // Left to right, the wider first on a tie, so that narrower spans starting at the same
            // column are skipped below.
            std::sort(spans, spans + count, [](const Span &p, const Span &q) {
                return p.left != q.left ? p.left < q.left : p.right > q.right;
            });
            // Gaps between spans are painted with the mapping of the span reaching furthest.
            uint32_t far = 0;
            // For spans 10..20 and 25..30 the first is stretched to 25, so its mapping fills
            // columns 21 to 25 and the second paints 26..30. far then moves to the second, which
            // reaches further.
            for (uint32_t i = 1; i < count; ++i) {
                if (spans[i].left > spans[far].right)
                    spans[far].right = spans[i].left;
                if (spans[i].right > spans[far].right)
                    far = i;
            }
            uint8_t *row = plane + int64_t(y) * stride;
            // done is the last column handled on this row. Starting each span after it keeps a
            // pixel from being blended twice, which would move its luma too far.
            int32_t done = spans[0].left - 1;
            for (uint32_t i = 0; i < count; ++i) {
                const Span &s = spans[i];
                if (s.right <= done)
                    continue;
                BFBPoint c[3], tp[3];
                corners(s.triangle, c, tp);
                // One column has no width to divide by, so the template position comes from Q10
                // barycentric weights at that pixel. w2 is the remainder to 1024, which keeps the
                // sum of the weights exact after truncation, and the sign of det cancels, so
                // either corner order works.
                if (s.left == s.right) {
                    const int64_t det = int64_t(c[1].y - c[2].y) * (c[0].x - c[2].x) +
                                        int64_t(c[0].y - c[2].y) * (c[2].x - c[1].x);
                    if (det != 0) {
                        const int64_t x = s.right;
                        const int64_t w0 = ((int64_t(c[1].y - c[2].y) * (x - c[2].x) +
                                             int64_t(c[2].x - c[1].x) * (y - c[2].y)) *
                                            1024) /
                                           det;
                        const int64_t w1 = ((int64_t(c[2].y - c[0].y) * (x - c[2].x) +
                                             int64_t(c[0].x - c[2].x) * (y - c[2].y)) *
                                            1024) /
                                           det;
                        const int64_t w2 = 1024 - w0 - w1;
                        const int64_t px = w0 * tp[0].x + w1 * tp[1].x + w2 * tp[2].x;
                        const int64_t py = w0 * tp[0].y + w1 * tp[1].y + w2 * tp[2].y;
                        int32_t sample = 0;
                        if (sampleQ10(m, px, py, &sample))
                            blend(row + int64_t(x) * step, sample, level, a);
                    }
                } else {
                    // Positions at the two end columns are Q16; since the mapping is linear along
                    // a row, a constant step per column replaces a barycentric solution for each
                    // pixel.
                    int32_t ua = 0, va = 0, ub = 0, vb = 0;
                    BFB_TriangleBarycentric(c[0], c[1], c[2], tp[0], tp[1], tp[2], {s.left, y}, &ua, &va);
                    BFB_TriangleBarycentric(c[0], c[1], c[2], tp[0], tp[1], tp[2], {s.right, y}, &ub, &vb);
                    const int64_t du = (int64_t(ub) - ua) / (s.right - s.left);
                    const int64_t dv = (int64_t(vb) - va) / (s.right - s.left);
                    for (int32_t x = std::max(done + 1, s.left); x <= s.right; ++x) {
                        // Counted from s.left, not from the first painted column, so skipping
                        // columns already done does not shift the template.
                        const int64_t u = ua + (x - s.left) * du, v = va + (x - s.left) * dv;
                        // The four reads below touch column i0 + 1 and row j0 + 1, so a position
                        // needs a neighbour on both axes; other pixels stay as they are.
                        if (u < 0 || v < 0 || (u >> 16) >= m.width - 1 || (v >> 16) >= m.height - 1)
                            continue;
                        const int32_t i0 = int32_t(u >> 16), j0 = int32_t(v >> 16);
                        const int64_t fx = u & 0xFFFF, fy = v & 0xFFFF;
                        const int64_t top =
                            BFB_RoundShift64(m.at(i0 + 1, j0) * fx + m.at(i0, j0) * (65536 - fx), 16);
                        const int64_t bottom =
                            BFB_RoundShift64(m.at(i0 + 1, j0 + 1) * fx + m.at(i0, j0 + 1) * (65536 - fx), 16);
                        const int32_t sample =
                            uint8_t(BFB_RoundShift64(top * (65536 - fy) + bottom * fy, 16));
                        blend(row + int64_t(x) * step, sample, level, a);
                    }
                }
                done = s.right;
            }
        }
    });
    alloc->ops->free(alloc, spanLists);
    return SFB_OK;
}

// BFB_RenderMeshTemplate dereferences its pointers without these tests, so callers with possibly
// missing data enter here.
SFBResult BFB_RenderMeshChecked(SFBAllocator **allocatorRef, SFBImage *image, const BFBMakeupTemplate *record,
                                const BFBPoint *landmarks, uint8_t a, uint32_t strength)
{
    if (!allocatorRef || !*allocatorRef || !image || !BFB_ImageIsValid(image) || !record || !landmarks)
        return SFB_NOTHING_TO_DO;
    return BFB_RenderMeshTemplate(allocatorRef, image, record, landmarks, a, strength);
}

SFBResult BFB_LumaPercentile(SFBAllocator *allocator, const SFBImage *image, const BFBRect *r,
                             uint32_t percent, uint8_t *level)
{
    if (!image || !BFB_ImageIsValid(image) || !image->planes[0].data || !image->planes[0].stride || !r ||
        !level || r->x < 0 || r->y < 0 || r->width <= 0 || r->height <= 0 ||
        int64_t(r->x) + r->width > image->width || int64_t(r->y) + r->height > image->height)
        return SFB_INVALID_ARGUMENT;
    int32_t step = 1, offset = 0;
    if (!BFB_MakeupLumaLayout(image->format, &step, &offset))
        return SFB_UNSUPPORTED_FORMAT;
    // Room for 256 counters of 4 bytes, one per luma value.
    auto *H = static_cast<uint32_t *>(allocator->ops->allocate(allocator, 1024));
    if (!H)
        return SFB_OUT_OF_MEMORY;
    std::memset(H, 0, 1024);
    for (int32_t y = r->y; y < r->y + r->height; ++y) {
        const uint8_t *p = image->planes[0].data + int64_t(y) * image->planes[0].stride + offset;
        for (int32_t x = r->x; x < r->x + r->width; ++x)
            ++H[p[int64_t(x) * step]];
    }
    // n is percent times the area, compared with below * 100 to avoid a division. For 10 x 10
    // pixels and 25 percent n is 2500; if the 25th darkest pixel has value 39, below reaches 25 at
    // k = 40 and d is 40.
    const uint32_t n = percent * uint32_t(r->width) * uint32_t(r->height);
    uint8_t d = 0;
    if (n != 0) {
        uint64_t below = 0;
        d = 255;
        for (uint32_t k = 1; k < 255; ++k) {
            below += H[k - 1];
            if (below * 100 >= n) {
                d = uint8_t(k);
                break;
            }
        }
    }
    allocator->ops->free(allocator, H);
    *level = d;
    return SFB_OK;
}
