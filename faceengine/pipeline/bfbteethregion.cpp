/*
 * Moves samples of one image plane toward a curve in place, each by a weight out of 256. Both
 * kernels make all their checks before the first write, so a failing call leaves the plane as it
 * was. They differ in how a weight is found: one looks up the nearest mask entry in 16.16 fixed
 * point, the other interpolates between cell corners with running sums. The curve is indexed by
 * sample value, so it needs 256 entries.
 */
#include "faceengine/pipeline/bfbteethregion.h"

#include <algorithm>

#include "faceengine/image/bfbimage.h"
#include "faceengine/util/bfbmath.h"

namespace
{

// v / 65536 rounded to nearest, halves away from zero.
inline int32_t round16(int64_t v)
{
    // Taking one from a negative v sends its halves away from zero: -32768 gives t = -2 and then
    // -1, as 32768 gives 1 and then 1.
    const int64_t t = (v + (v < 0 ? -1 : 0)) >> 15;
    return int32_t((t + 1) >> 1);
}

bool rectInside(const SFBImage *image, const BFBRect *r)
{
    // Summed in 64 bits, so a large x plus width cannot overflow and pass.
    return r && r->x >= 0 && r->y >= 0 && r->width > 0 && r->height > 0 &&
           int64_t(r->x) + r->width <= image->width && int64_t(r->y) + r->height <= image->height;
}

// Column and row shifts of a plane of a format; false when not handled.
bool planeShifts(int32_t planeType, SFBPixelFormat f, int32_t *cs, int32_t *rs)
{
    *cs = *rs = 0;
    if (planeType == 0)
        return f == SFB_FORMAT_YCBCR444_PLANAR || f == SFB_FORMAT_YCBCR422_PLANAR || f == SFB_FORMAT_NV12 ||
               f == SFB_FORMAT_YCBCR420_PLANAR;
    if (planeType != 1 && planeType != 2)
        return false;
    if (f == SFB_FORMAT_YCBCR444_PLANAR)
        return true;
    if (f == SFB_FORMAT_YCBCR422_PLANAR) {
        *cs = 1;
        return true;
    }
    if (f == SFB_FORMAT_YCBCR420_PLANAR) {
        *cs = *rs = 1;
        return true;
    }
    // NV12 chroma ends here: its Cb and Cr alternate in one plane, and the kernels step one byte
    // per sample.
    return false;
}

// The value moved by a weighted difference; the move stays between the value
// and its target, so it needs no wrap (an 8-bit move would wrap beyond 127).
inline uint8_t moved(int32_t p, int32_t amount)
{
    return uint8_t(std::clamp(p + amount, 0, 255));
}

} // namespace

SFBResult BFB_TeethRegionA(int32_t planeType, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                           const uint8_t *mask, int32_t maskWidth, int32_t maskHeight)
{
    if (!BFB_ImageIsValid(image) || !rectInside(image, rect) || !curve || !mask || maskWidth < 1 ||
        maskHeight < 1 || rect->width < 2 || rect->height < 2)
        return SFB_INVALID_ARGUMENT;
    int32_t cs, rs;
    if (!planeShifts(planeType, image->format, &cs, &rs))
        return SFB_UNSUPPORTED_FORMAT;
    const SFBPlane &P = image->planes[planeType];
    if (!P.data)
        return SFB_INVALID_ARGUMENT;
    const int32_t w = rect->width, h = rect->height;
    // Held to whole pixel pairs even at full resolution, so luma and chroma cover the same pixels:
    // x = 5 and width 7 give luma columns 4 to 9 and halved chroma columns 2 to 4.
    const int32_t px = cs ? rect->x / 2 : rect->x & ~1, py = rs ? rect->y / 2 : rect->y & ~1;
    const int32_t cols = cs ? w / 2 : w & ~1, rows = rs ? h / 2 : h & ~1;
    // Ten mask entries over 20 columns put column 19 at 9.5, which rounds to 10 and is held at 9
    // below.
    const int64_t colStep = int64_t(maskWidth) * 65536 / w;
    // Spread over h - 1 steps so that row h - 1 lands on the mask's last row; a height of 1 would
    // divide by zero.
    const int64_t rowStep = (int64_t(maskHeight) * 65536 - 65535) / (h - 1);
    for (int32_t j = 0; j < rows; ++j) {
        uint8_t *p = P.data + size_t(py + j) * size_t(P.stride) + size_t(px);
        // Positions are held inside the mask (the last column can round one past it).
        const int32_t my = std::min(round16(j * rowStep) << rs, maskHeight - 1);
        const uint8_t *m = mask + size_t(my) * size_t(maskWidth);
        for (int32_t i = 0; i < cols; ++i) {
            const int32_t wgt = m[std::min(round16(i * colStep) << cs, maskWidth - 1)];
            const int32_t v = p[i];
            // floor(w (curve - v) / 256)
            p[i] = moved(v, (wgt * (curve[v] - v)) >> 8);
        }
    }
    return SFB_OK;
}

SFBResult BFB_TeethRegionB(int32_t planeType, SFBImage *image, const BFBRect *rect, const uint8_t *curve,
                           const uint8_t *grid, int32_t len, int32_t gridRows)
{
    if (!BFB_ImageIsValid(image) || !rectInside(image, rect) || !curve || !grid || len < 2 || gridRows < 2 ||
        rect->width < 2 || rect->height < 2)
        return SFB_INVALID_ARGUMENT;
    int32_t cs, rs;
    if (!planeShifts(planeType, image->format, &cs, &rs))
        return SFB_UNSUPPORTED_FORMAT;
    // Columns left over by the division stay untouched: width 100 with len 8 gives cells of 12 and
    // leaves 4.
    const int32_t h = rect->width / len;
    if (h < 1 || int64_t(rect->x) + int64_t(len) * h > image->width ||
        int64_t(rect->y) + int64_t(gridRows) * h > image->height)
        return SFB_INVALID_ARGUMENT;
    const SFBPlane &P = image->planes[planeType];
    if (!P.data)
        return SFB_INVALID_ARGUMENT;
    // Differences kept in 16 bits: a strong curve moves a value by more than 127.
    int32_t d[256];
    for (int v = 0; v < 256; ++v)
        d[v] = curve[v] - v;
    const int l = BFB_Log2Floor(uint32_t(h));
    const int32_t cellCols = h >> cs, cellRows = h >> rs;
    const int32_t px = rect->x >> cs, py = rect->y >> rs;
    for (int32_t k = 0; k < gridRows; ++k) {
        // The last row of cells has no grid row below it and reuses the pair above, which keeps
        // the reads inside the grid.
        const int32_t top = std::min(k, gridRows - 2), bottom = top + 1;
        const uint8_t *gt = grid + size_t(top) * size_t(len), *gb = grid + size_t(bottom) * size_t(len);
        for (int32_t j = 0; j < len; ++j) {
            const int64_t tl = gt[j], bl = gb[j];
            // The last column has no right neighbour, so its weight stays level across the cell.
            const int64_t tr = j + 1 < len ? gt[j + 1] : tl, br = j + 1 < len ? gb[j + 1] : bl;
            const int64_t dt = tr - tl, db = br - bl;
            // G is the weight times h * h, E its step per column, F the step from a row's end to
            // the next row's start. With h = 4 and corners 0, 64 over 128, 64, the first luma row
            // weighs 0, 16, 32, 48 and the second starts at 32.
            int64_t G = int64_t(h) * h * tl, E = h * dt, F = (bl - tl - h * dt) * h;
            for (int32_t row = 0; row < cellRows; ++row) {
                uint8_t *p =
                    P.data + size_t(py + k * cellRows + row) * size_t(P.stride) + size_t(px + j * cellCols);
                for (int32_t col = 0; col < cellCols; ++col) {
                    const int64_t weight = G >> (2 * l);
                    p[col] = moved(p[col], int32_t((d[p[col]] * weight) >> 8));
                    G += E;
                }
                // G must take F before F is updated for the following row.
                G += F;
                F += h * (dt - db);
                E += db - dt;
            }
        }
    }
    return SFB_OK;
}
