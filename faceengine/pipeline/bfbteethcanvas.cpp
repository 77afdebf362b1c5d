#include "faceengine/pipeline/bfbteethcanvas.h"

#include <cmath>

#include "faceengine/image/bfbimage.h"
#include "faceengine/pipeline/bfbteethregion.h"

namespace
{

inline uint8_t toward(int32_t v, const uint8_t lut[256], int32_t m)
{
    return uint8_t(std::clamp(v + (((lut[v] - v) * m) >> 8), 0, 255));
}

// A chroma pair moved by weight m toward the white along the line between
// them, by the share of its colour the two chroma curves take: each curve
// moving its channel alone turned a yellow tooth whose red lay near grey
// green, and a pink one blue. Both channels moved by one share keep the hue,
// so no tooth crosses grey into the opposite colour; a white off grey lies
// along the tooth's own colour (whiteInLight), so the share leaves that part
// of its colour.
inline void towardWhite(uint8_t &cb, uint8_t &cr, const BFBTeethTables &t, int32_t m)
{
    const int32_t u = cb - 128, v = cr - 128;
    if (m <= 0 || (u == 0 && v == 0))
        return;
    const double left = std::hypot(t.cb[cb] - 128, t.cr[cr] - 128) / std::hypot(u, v);
    const double share = std::clamp(1.0 - left, 0.0, 1.0) * m / 256.0;
    cb = uint8_t(std::clamp<long>(std::lround(cb - (u - t.whiteBlue) * share), 0, 255));
    cr = uint8_t(std::clamp<long>(std::lround(cr - (v - t.whiteRed) * share), 0, 255));
}

// The interleaved chroma of NV12 and the packed 4:2:2 pairs (with their luma):
// each chroma pair moved together (towardWhite) by the weight of its first luma
// pixel.
SFBResult applyDirect(SFBImage *image, const BFBRect &rect, const BFBTeethCanvas &canvas,
                      const BFBTeethTables &t)
{
    if (!BFB_ImageIsValid(image) || rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        int64_t(rect.x) + rect.width > image->width || int64_t(rect.y) + rect.height > image->height ||
        !canvas.image.planes[0].data)
        return SFB_INVALID_ARGUMENT;
    const int32_t x0 = rect.x & ~1, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    auto weight = [&](int32_t x, int32_t y) {
        return x < rect.x ? 0 : canvas.weight(x - rect.x, y - rect.y);
    };
    if (image->format == SFB_FORMAT_NV12) {
        const SFBPlane &C = image->planes[1];
        for (int32_t y = rect.y + (rect.y & 1); y < y1; y += 2) {
            uint8_t *p = C.data + int64_t(y / 2) * C.stride;
            for (int32_t x = x0; x < x1; x += 2) {
                towardWhite(p[x], p[x + 1], t, weight(x, y));
            }
        }
        return SFB_OK;
    }
    const bool yuyv = image->format == SFB_FORMAT_YUYV;
    const int iy = yuyv ? 0 : 1, icb = yuyv ? 1 : 0, icr = yuyv ? 3 : 2;
    const SFBPlane &P = image->planes[0];
    for (int32_t y = rect.y; y < y1; ++y) {
        uint8_t *row = P.data + int64_t(y) * P.stride;
        for (int32_t x = x0; x < x1; x += 2) {
            uint8_t *q = row + int64_t(x) * 2;
            const int32_t m0 = weight(x, y), m1 = x + 1 < x1 ? weight(x + 1, y) : 0;
            q[iy] = toward(q[iy], t.y, m0);
            q[iy + 2] = toward(q[iy + 2], t.y, m1);
            towardWhite(q[icb], q[icr], t, m0);
        }
    }
    return SFB_OK;
}

// The chroma planes of the planar formats: each pair moved together
// (towardWhite) by the weight of its first luma pixel.
SFBResult applyPlanarChroma(SFBImage *image, const BFBRect &rect, const BFBTeethCanvas &canvas,
                            const BFBTeethTables &t)
{
    const int32_t cs = image->format == SFB_FORMAT_YCBCR444_PLANAR ? 0 : 1;
    const int32_t rs = image->format == SFB_FORMAT_YCBCR420_PLANAR ? 1 : 0;
    const SFBPlane &B = image->planes[1], &R = image->planes[2];
    if (!B.data || !R.data)
        return SFB_INVALID_ARGUMENT;
    const int32_t x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    for (int32_t Y = (rect.y + (1 << rs) - 1) >> rs; (Y << rs) < y1; ++Y) {
        uint8_t *cb = B.data + int64_t(Y) * B.stride, *cr = R.data + int64_t(Y) * R.stride;
        for (int32_t X = (rect.x + (1 << cs) - 1) >> cs; (X << cs) < x1; ++X)
            towardWhite(cb[X], cr[X], t, canvas.weight((X << cs) - rect.x, (Y << rs) - rect.y));
    }
    return SFB_OK;
}

} // namespace

// Puts the three curves into the image through the canvas: the luma through
// the plane kernels where they take it, the chroma pairs along their hue.
SFBResult BFB_ApplyTeethCanvas(SFBImage *image, const BFBTeethCanvas &canvas, const BFBTeethTables &t)
{
    const int32_t b = canvas.b, cw = canvas.image.width, ch = canvas.image.height;
    const BFBRect rect{canvas.ox * b, canvas.oy * b, cw * b, ch * b};
    const uint8_t *mask = canvas.image.planes[0].data;
    auto luma = [&]() {
        return b == 1 ? BFB_TeethRegionA(0, image, &rect, t.y, mask, cw, ch)
                      : BFB_TeethRegionB(0, image, &rect, t.y, mask, cw, ch);
    };
    switch (image->format) {
    case SFB_FORMAT_YCBCR444_PLANAR:
    case SFB_FORMAT_YCBCR422_PLANAR:
    case SFB_FORMAT_YCBCR420_PLANAR: {
        const SFBResult r = luma();
        return r != SFB_OK ? r : applyPlanarChroma(image, rect, canvas, t);
    }
    case SFB_FORMAT_NV12: {
        const SFBResult r = luma();
        return r != SFB_OK ? r : applyDirect(image, rect, canvas, t);
    }
    case SFB_FORMAT_YUYV:
    case SFB_FORMAT_UYVY:
        return applyDirect(image, rect, canvas, t);
    default:
        return SFB_UNSUPPORTED_FORMAT;
    }
}

// Marks canvas pixel (X, Y) as teeth: 255 in the canvas, 2 in `held` and at
// least 1 round it there (the rim round the teeth).
void BFB_MarkTeethCell(BFBTeethCanvas &canvas, SFBImage &held, int32_t X, int32_t Y)
{
    const int32_t cw = canvas.image.width, ch = canvas.image.height;
    if (X < 0 || X >= cw || Y < 0 || Y >= ch)
        return;
    canvas.image.planes[0].data[int64_t(Y) * cw + X] = 255;
    for (int32_t y = std::max(0, Y - 1); y <= std::min(ch - 1, Y + 1); ++y)
        for (int32_t x = std::max(0, X - 1); x <= std::min(cw - 1, X + 1); ++x) {
            uint8_t &h = held.planes[0].data[int64_t(y) * cw + x];
            h = std::max<uint8_t>(h, x == X && y == Y ? 2 : 1);
        }
}

void BFB_CarryTeethCell(BFBTeethCanvas &canvas, SFBImage &held, int32_t X, int32_t Y, uint8_t weight)
{
    const int32_t cw = canvas.image.width, ch = canvas.image.height;
    if (X < 0 || X >= cw || Y < 0 || Y >= ch || held.planes[0].data[int64_t(Y) * cw + X] == 2)
        return;
    canvas.image.planes[0].data[int64_t(Y) * cw + X] = weight;
    held.planes[0].data[int64_t(Y) * cw + X] |= kTeethCarried;
}
