#include "faceengine/analysis/bfbtoningkernel.h"

#include <algorithm>

#include "base/rowbands.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/util/bfbmath.h"

namespace
{

constexpr int32_t kChunk = 1024; // columns of weights computed at a time (a multiple of 8)

struct Grid {
    const uint8_t *mask;
    int32_t maskWidth, maskHeight;
    int32_t x0, y0, nx, ny, t, s;
};

// The bilinear weights of row y (relative to the region) for the region
// columns [xa, xb); the last cell column (and the last cell row) of a region at
// least two cells wide (tall) holds its mask column (row).
void weightRow(const Grid &g, int32_t y, int32_t xa, int32_t xb, uint8_t *out)
{
    const int32_t j = y >> g.s, py = y & (g.t - 1);
    const int32_t r0 = std::min((g.y0 >> g.s) + j, g.maskHeight - 1);
    const int32_t r1 = g.ny >= 2 && j == g.ny - 1 ? r0 : std::min(r0 + 1, g.maskHeight - 1);
    const uint8_t *M0 = g.mask + size_t(r0) * size_t(g.maskWidth);
    const uint8_t *M1 = g.mask + size_t(r1) * size_t(g.maskWidth);
    const int32_t shift = 2 * g.s;
    int32_t x = xa;
    while (x < xb) {
        const int32_t i = x >> g.s, px = x & (g.t - 1);
        const int32_t c0 = std::min((g.x0 >> g.s) + i, g.maskWidth - 1);
        const int32_t c1 = g.nx >= 2 && i == g.nx - 1 ? c0 : std::min(c0 + 1, g.maskWidth - 1);
        const int32_t m00 = M0[c0], m01 = M0[c1], m10 = M1[c0], m11 = M1[c1];
        const int32_t left = g.t * m00 + py * (m10 - m00);
        const int32_t right = g.t * m01 + py * (m11 - m01);
        const int32_t step = right - left;
        int32_t acc = g.t * left + px * step;
        const int32_t end = std::min(xb, (i + 1) << g.s);
        for (; x < end; ++x, acc += step)
            out[x - xa] = uint8_t(acc >> shift);
    }
}

// True when every mask cell the weights of row y, columns [xa, xb) are made
// from is 0: those weights are all 0 and the row's pixels there keep their values.
bool cellsClear(const Grid &g, int32_t y, int32_t xa, int32_t xb)
{
    const int32_t j = y >> g.s;
    const int32_t r0 = std::min((g.y0 >> g.s) + j, g.maskHeight - 1);
    const int32_t r1 = std::min(r0 + 1, g.maskHeight - 1);
    const int32_t c0 = std::min((g.x0 >> g.s) + (xa >> g.s), g.maskWidth - 1);
    const int32_t c1 = std::min((g.x0 >> g.s) + ((xb - 1) >> g.s) + 1, g.maskWidth - 1);
    for (int32_t r : {r0, r1}) {
        const uint8_t *M = g.mask + size_t(r) * size_t(g.maskWidth);
        for (int32_t c = c0; c <= c1; ++c)
            if (M[c])
                return false;
    }
    return true;
}

inline uint8_t gated(uint8_t w, uint8_t gate)
{
    return uint8_t((w * (gate + 1)) >> 8);
}

// Each weight scaled by the gate of the chroma covering its pixel, read before
// any sample of the chunk is toned.
void gateWeights(const BFBYuvAccess &px, const uint8_t *gate, int32_t X, int32_t Y, int32_t n, bool pairs,
                 uint8_t *w0, uint8_t *w1)
{
    const uint8_t *B = px.cbRow(Y) + px.cbByte(X), *R = px.crRow(Y) + px.crByte(X);
    const int cs = px.chromaStep;
    if (px.hShift == 0) {
        for (int32_t k = 0; k < n; ++k)
            w0[k] = gated(w0[k], gate[B[k * cs] * 256 + R[k * cs]]);
        return;
    }
    for (int32_t k = 0; k < n / 2; ++k) {
        const uint8_t g = gate[B[k * cs] * 256 + R[k * cs]];
        w0[2 * k] = gated(w0[2 * k], g);
        w0[2 * k + 1] = gated(w0[2 * k + 1], g);
        if (pairs) {
            w1[2 * k] = gated(w1[2 * k], g);
            w1[2 * k + 1] = gated(w1[2 * k + 1], g);
        }
    }
}

inline uint8_t tone(uint8_t v, const int16_t *d, int32_t w)
{
    return uint8_t(v + ((d[v] * w) >> 8));
}

} // namespace

SFBResult BFB_ToningKernel(SFBImage *image, const BFBRect *rect, uint8_t *curveY, uint8_t *curveCb,
                           uint8_t *curveCr, const uint8_t *mask, int32_t maskWidth, int32_t maskHeight,
                           const uint8_t *chromaGate)
{
    BFBYuvAccess px;
    if (!image)
        return SFB_INVALID_ARGUMENT;
    const SFBPixelFormat f = image->format;
    if (f != SFB_FORMAT_YCBCR444_PLANAR && f != SFB_FORMAT_YUYV && f != SFB_FORMAT_UYVY &&
        f != SFB_FORMAT_YCBCR422_PLANAR && f != SFB_FORMAT_NV12 && f != SFB_FORMAT_YCBCR420_PLANAR)
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t W = image->width, H = image->height;
    if (W <= 0 || H <= 0 || !px.bind(image) || !rect || !mask || maskWidth <= 0 || maskHeight <= 0 ||
        !curveY || !curveCb || !curveCr)
        return SFB_INVALID_ARGUMENT;
    for (int p = 0; p < SFB_FormatPlaneCount(f); ++p)
        if (!image->planes[p].data || image->planes[p].stride <= 0)
            return SFB_INVALID_ARGUMENT;
    const uint32_t ratio = uint32_t(W) / uint32_t(maskWidth);
    int32_t s = 0;
    while ((1u << s) < ratio)
        ++s;
    const int32_t t = 1 << s;
    const int32_t x0 = rect->x & ~7, y0 = rect->y & ~7;
    const int32_t x1 = std::min(int32_t((int64_t(rect->x) + rect->width + 1) & ~int64_t(7)), W & ~7);
    const int32_t y1 = std::min(int32_t((int64_t(rect->y) + rect->height + 1) & ~int64_t(7)), H & ~7);
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0)
        return SFB_INVALID_ARGUMENT;
    const Grid g{mask, maskWidth, maskHeight, x0, y0, (x1 - x0) >> s, (y1 - y0) >> s, t, s};
    if (g.nx == 0 || g.ny == 0)
        return SFB_INVALID_ARGUMENT;
    // The interleaved pairs are only toned on the 8-pixel cell grid; refuse
    // before any plane changes rather than leave luma toned alone.
    if (f == SFB_FORMAT_NV12 && ratio != 8)
        return SFB_INVALID_ARGUMENT;

    int16_t d[3][256];
    uint8_t *curves[3] = {curveY, curveCb, curveCr};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            d[c][v] = int16_t(curves[c][v] - v);
            curves[c][v] = uint8_t(d[c][v]);
        }
    const int16_t *dY = d[0], *dB = d[1], *dR = d[2];

    const int32_t width = g.nx << s, height = g.ny << s;
    const bool pairs = SFB_FormatFamily(f) == 3; // two luma rows per chroma row
    const int32_t rowStep = pairs ? 2 : 1;
    // Each step of rows reads and writes only its own luma and chroma rows, so
    // bands of steps run on threads with the same result as one after another.
    lumetta::px::forEachRowBand(
        size_t(height / rowStep),
        [&](size_t firstStep, size_t endStep) {
            uint8_t w0[kChunk], w1[kChunk];
            for (int32_t y = int32_t(firstStep) * rowStep; y < int32_t(endStep) * rowStep; y += rowStep) {
                for (int32_t xa = 0; xa < width; xa += kChunk) {
                    const int32_t xb = std::min(width, xa + kChunk), n = xb - xa;
                    const int32_t X = x0 + xa, Y = y0 + y;
                    if (cellsClear(g, y, xa, xb) && (!pairs || cellsClear(g, y + 1, xa, xb)))
                        continue;
                    weightRow(g, y, xa, xb, w0);
                    if (pairs)
                        weightRow(g, y + 1, xa, xb, w1);
                    if (chromaGate)
                        gateWeights(px, chromaGate, X, Y, n, pairs, w0, w1);
                    for (int r = 0; r < (pairs ? 2 : 1); ++r) {
                        const uint8_t *w = r ? w1 : w0;
                        uint8_t *L = px.lumaRow(Y + r) + px.lumaByte(X);
                        const int step = px.lumaStep;
                        for (int32_t k = 0; k < n; ++k)
                            L[k * step] = tone(L[k * step], dY, w[k]);
                    }
                    switch (f) {
                    case SFB_FORMAT_YCBCR444_PLANAR: {
                        uint8_t *B = px.cbRow(Y) + X, *R = px.crRow(Y) + X;
                        for (int32_t k = 0; k < n; ++k) {
                            B[k] = tone(B[k], dB, w0[k]);
                            R[k] = tone(R[k], dR, w0[k]);
                        }
                        break;
                    }
                    case SFB_FORMAT_YCBCR422_PLANAR:
                    case SFB_FORMAT_YCBCR420_PLANAR:
                    case SFB_FORMAT_NV12:
                    case SFB_FORMAT_YUYV:
                    case SFB_FORMAT_UYVY: {
                        uint8_t *B = px.cbRow(Y) + px.cbByte(X), *R = px.crRow(Y) + px.crByte(X);
                        const int cs = px.chromaStep;
                        for (int32_t k = 0; k < n / 2; ++k) {
                            const int32_t w =
                                pairs ? (w0[2 * k] + w0[2 * k + 1] + w1[2 * k] + w1[2 * k + 1]) >> 2
                                      : (w0[2 * k] + w0[2 * k + 1]) >> 1;
                            B[k * cs] = tone(B[k * cs], dB, w);
                            R[k * cs] = tone(R[k * cs], dR, w);
                        }
                        break;
                    }
                    default:
                        break;
                    }
                }
            }
        },
        16);
    return SFB_OK;
}
