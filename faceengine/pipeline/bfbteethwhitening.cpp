// Teeth whitening: per face the mouth is cut upright along the eye line at the
// mouth search factor, the open part of the mouth found between the lips
// traced for the face, and that mark turned back, joined by the teeth between
// the landmarks' inner lips and grown into the lighter-than-lips pixels next
// to them and along their row, whole on the teeth marked and faded out past
// them over the photo's own edge width: the weight with which the mouth's Y, Cb and Cr move toward three
// whitening curves blended by the level (the luma's even across the teeth and sized to the mouth's light
// against its face's, the chroma's toward the white of the face's light as its eyes show it).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "faceengine/analysis/bfbboxblur.h"
#include "faceengine/analysis/bfblandmarkgeometry.h"
#include "faceengine/core/sfbdetect.h"
#include "faceengine/image/bfbimage.h"
#include "faceengine/image/bfbregion.h"
#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceengine/pipeline/bfblipsteps.h"
#include "faceengine/pipeline/bfbpipeline.h"
#include "faceengine/pipeline/bfbteethedge.h"
#include "faceengine/pipeline/bfbteethlight.h"
#include "faceengine/pipeline/bfbteethregion.h"
#include "faceengine/util/bfbmath.h"
#include "faceengine/util/bfbtables.h"

const uint8_t BFB_TeethCurveY[256] = {
    0,   0,   0,   1,   1,   1,   2,   2,   2,   3,   3,   3,   4,   4,   5,   6,   6,   7,   8,   8,
    9,   10,  11,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,  24,  25,  26,  28,  29,  30,  32,
    33,  35,  37,  38,  40,  41,  43,  45,  46,  48,  50,  51,  53,  55,  56,  58,  60,  62,  64,  65,
    67,  69,  71,  73,  75,  76,  78,  80,  82,  84,  86,  88,  90,  92,  93,  95,  97,  99,  101, 103,
    105, 107, 109, 111, 113, 114, 116, 118, 120, 122, 124, 126, 128, 130, 132, 133, 135, 137, 139, 141,
    143, 145, 146, 148, 150, 152, 154, 155, 157, 159, 161, 162, 164, 166, 167, 169, 171, 172, 174, 175,
    177, 179, 180, 182, 183, 185, 186, 188, 189, 190, 192, 193, 194, 196, 197, 198, 200, 201, 202, 203,
    204, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 223,
    224, 225, 226, 227, 227, 228, 229, 230, 230, 231, 232, 232, 233, 234, 234, 235, 235, 236, 237, 237,
    238, 238, 239, 239, 240, 240, 241, 241, 242, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246,
    246, 247, 247, 247, 247, 248, 248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 250, 251, 251, 251,
    251, 251, 251, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253, 253, 253, 253, 254, 254,
    254, 254, 254, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
};

const uint8_t BFB_TeethCurveCb[256] = {
    0,   1,   2,   3,   5,   6,   7,   8,   9,   10,  12,  13,  14,  15,  16,  17,  19,  20,  21,  22,
    23,  25,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,  37,  39,  40,  41,  42,  43,  44,  46,
    47,  48,  49,  50,  52,  53,  54,  55,  56,  58,  59,  60,  61,  62,  64,  65,  66,  67,  68,  70,
    71,  72,  73,  74,  76,  77,  78,  79,  80,  82,  83,  84,  85,  87,  88,  89,  90,  92,  93,  94,
    95,  96,  98,  99,  100, 101, 103, 104, 105, 107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 118,
    120, 121, 122, 123, 123, 124, 125, 126, 127, 127, 128, 129, 129, 129, 130, 130, 130, 131, 131, 131,
    131, 131, 132, 132, 132, 132, 132, 133, 133, 133, 134, 134, 135, 135, 136, 137, 137, 138, 139, 140,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180,
    181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200,
    201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220,
    221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
};

const uint8_t BFB_TeethCurveCr[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
    40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  55,  56,  57,  58,  59,  60,
    61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100,
    101, 102, 103, 104, 105, 106, 107, 108, 108, 109, 110, 111, 112, 113, 114, 114, 115, 116, 117, 117,
    118, 119, 120, 120, 121, 122, 122, 123, 123, 124, 125, 125, 126, 126, 127, 127, 128, 128, 129, 129,
    130, 130, 131, 131, 132, 133, 133, 134, 135, 135, 136, 137, 138, 139, 139, 140, 141, 142, 143, 144,
    145, 146, 147, 148, 149, 150, 151, 152, 153, 155, 156, 157, 158, 159, 160, 162, 163, 164, 165, 166,
    168, 169, 170, 171, 173, 174, 175, 176, 178, 179, 180, 181, 183, 184, 185, 186, 188, 189, 190, 191,
    192, 194, 195, 196, 197, 199, 200, 201, 202, 203, 204, 206, 207, 208, 209, 210, 211, 213, 214, 215,
    216, 217, 218, 220, 221, 222, 223, 224, 225, 226, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237,
    239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 250, 251, 252, 253, 254, 255,
};

void BFB_TeethLevelTable(const uint8_t curve[256], int32_t level, uint8_t lut[256])
{
    const int32_t a = 16 * level;
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = uint8_t((curve[i] * a + i * (4096 - a)) / 4096);
}

void BFB_TeethChromaTable(const uint8_t curve[256], int32_t level, uint8_t lut[256])
{
    BFB_TeethLevelTable(curve, level, lut);
    // The curves lift neutral chroma to a blue-green (Cb up, Cr down by about
    // five) and carry yellow teeth past grey: white teeth took a cold cast.
    // Each sample only goes toward neutral, never past it.
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = uint8_t(i < 128 ? std::clamp<int32_t>(lut[i], i, 128) : std::clamp<int32_t>(lut[i], 128, i));
}

namespace
{

// The teeth mask over a rectangle of the source reduced by b.
struct Canvas {
    SFBImage image;
    int32_t ox, oy; // top-left in reduced source pixels
    int32_t b, log2b;
    // The weight at full-resolution offset (dx, dy) from the canvas's corner:
    // the canvas value itself at b = 1, else the bilinear blend of the four
    // canvas values around the cell (the last column constant across, the last
    // row of cells blending the last two rows again), as the plane kernels do.
    int32_t weight(int32_t dx, int32_t dy) const
    {
        const uint8_t *g = image.planes[0].data;
        const int32_t cw = image.width, ch = image.height;
        if (b == 1)
            return g[int64_t(dy) * cw + dx];
        const int32_t j = dx >> log2b, top = std::min(dy >> log2b, ch - 2);
        const int32_t u = dx & (b - 1), v = dy - top * b;
        const int32_t tl = g[int64_t(top) * cw + j], bl = g[int64_t(top + 1) * cw + j];
        const int32_t tr = j + 1 < cw ? g[int64_t(top) * cw + j + 1] : tl;
        const int32_t br = j + 1 < cw ? g[int64_t(top + 1) * cw + j + 1] : bl;
        const int32_t across0 = (b - u) * tl + u * tr, across1 = (b - u) * bl + u * br;
        return std::clamp(((b - v) * across0 + v * across1) >> (2 * log2b), 0, 255);
    }
};

// Even lifts: whole from this share of the teeth's typical luma, none under this one.
constexpr double kWholeLift = 0.55, kDarkestLifted = 0.3;
// The levels over which a lift held past the curve's peak eases into white.
constexpr double kEase = 24;
// The most of a tooth's colour the light's white keeps.
constexpr double kMostKept = 0.5;

// How a face is lit: its light (BFB_FaceLight) and the light's colour
// (BFB_EyeWhiteColour).
struct FaceLight {
    int32_t luma = 0;
    BFBLightColour colour;
};

inline uint8_t toward(int32_t v, const uint8_t lut[256], int32_t m)
{
    return uint8_t(std::clamp(v + (((lut[v] - v) * m) >> 8), 0, 255));
}

struct Tables {
    uint8_t y[256], cb[256], cr[256];
    // The white the teeth are taken toward: its Cb and Cr differences from
    // grey (0, 0 in a neutral light).
    double whiteBlue = 0, whiteRed = 0;
};

// A chroma pair moved by weight m toward the white along the line between
// them, by the share of its colour the two chroma curves take: each curve
// moving its channel alone turned a yellow tooth whose red lay near grey
// green, and a pink one blue. Both channels moved by one share keep the hue,
// so no tooth crosses grey into the opposite colour; a white off grey lies
// along the tooth's own colour (whiteInLight), so the share leaves that part
// of its colour.
inline void towardWhite(uint8_t &cb, uint8_t &cr, const Tables &t, int32_t m)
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
SFBResult applyDirect(SFBImage *image, const BFBRect &rect, const Canvas &canvas, const Tables &t)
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
SFBResult applyPlanarChroma(SFBImage *image, const BFBRect &rect, const Canvas &canvas, const Tables &t)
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

// Puts the three curves into the image through the canvas: the luma through
// the plane kernels where they take it, the chroma pairs along their hue.
SFBResult applyCanvas(SFBImage *image, const Canvas &canvas, const Tables &t)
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
void markAt(Canvas &canvas, SFBImage &held, int32_t X, int32_t Y)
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

// Unmarks every speck of the marked cells (8-connected) smaller than a tooth
// can be: a sixteenth of the marked row's width across, squared. A light
// speck on the lips or at a mouth's corner passes the tooth test; whole as a
// tooth is, it would show as a white fleck.
void dropSpecks(SFBImage &held)
{
    const int32_t cw = held.width, ch = held.height;
    uint8_t *h = held.planes[0].data;
    int32_t left = cw, right = -1;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            if (h[int64_t(j) * cw + i] == 2)
                left = std::min(left, i), right = std::max(right, i);
    const int64_t across = (right - left + 1) / 16, least = across * across;
    if (least < 2)
        return;
    // Each component is found with its cells set to 3, then unmarked (0) or
    // kept (2).
    std::vector<int64_t> cells;
    for (int64_t start = 0; start < int64_t(cw) * ch; ++start) {
        if (h[start] != 2)
            continue;
        cells.assign(1, start);
        h[start] = 3;
        for (size_t k = 0; k < cells.size(); ++k) {
            const int32_t i0 = int32_t(cells[k] % cw), j0 = int32_t(cells[k] / cw);
            for (int32_t j = std::max(0, j0 - 1); j <= std::min(ch - 1, j0 + 1); ++j)
                for (int32_t i = std::max(0, i0 - 1); i <= std::min(cw - 1, i0 + 1); ++i)
                    if (h[int64_t(j) * cw + i] == 2) {
                        h[int64_t(j) * cw + i] = 3;
                        cells.push_back(int64_t(j) * cw + i);
                    }
        }
        const uint8_t keep = int64_t(cells.size()) >= least ? 2 : 0;
        for (int64_t c : cells)
            h[c] = keep;
    }
}

// The teeth's typical Y, Cb and Cr: each the median over the marked cells'
// middles in the image; luma -1 without a marked cell.
struct TypicalTooth {
    int32_t luma = -1, blue = 128, red = 128;
};
TypicalTooth typicalTooth(const SFBImage *image, const Canvas &canvas, const SFBImage &held)
{
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return {};
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    std::vector<uint8_t> lumas, blues, reds;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i)
            if (held.planes[0].data[int64_t(j) * cw + i] == 2) {
                int Y = 0, cb = 0, cr = 0;
                yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                         std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
                lumas.push_back(uint8_t(Y));
                blues.push_back(uint8_t(cb));
                reds.push_back(uint8_t(cr));
            }
    if (lumas.empty())
        return {};
    auto median = [](std::vector<uint8_t> &v) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
        return int32_t(v[v.size() / 2]);
    };
    return {median(lumas), median(blues), median(reds)};
}

// Keeps, in each canvas column, only the marked cells of the light run round
// the column's lightest: those at least three quarters of the way from the
// mouth's dark to that lightest, next to it or to each other. Only on faint
// teeth in a mark mostly dimmer than they are: the mark's light (its
// twentieth lightest cell) under four fifths of the face's and its typical
// cell under that three quarters level (the dark is the tenth darkest of
// the mark and its rim). On a blurry mouth barely open the opening traced
// and the cells grown round it hold far more than the thin, faint strip of
// teeth: the typical tooth read there was the gap's and lips' dim light, so
// the whole mark took the whole lift and a bright block lay over the gap
// and the lips. A clear mouth mostly teeth keeps its mark, a second row of
// teeth past a dark gap and its dim side teeth too.
void trimToTeeth(const SFBImage *image, const Canvas &canvas, SFBImage &held, int32_t faceLight)
{
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return;
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    uint8_t *h = held.planes[0].data;
    std::vector<uint8_t> cells(size_t(cw) * size_t(ch)), marked, around;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            if (h[int64_t(j) * cw + i] == 0)
                continue;
            int Y = 0, cb = 0, cr = 0;
            yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                     std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
            cells[size_t(j) * size_t(cw) + size_t(i)] = uint8_t(Y);
            around.push_back(uint8_t(Y));
            if (h[int64_t(j) * cw + i] == 2)
                marked.push_back(uint8_t(Y));
        }
    if (marked.size() < 8)
        return;
    auto nth = [](std::vector<uint8_t> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
        return int32_t(v[k]);
    };
    const int32_t dark = nth(around, around.size() / 10);
    const int32_t light = nth(marked, marked.size() - 1 - marked.size() / 20);
    const int32_t typical = nth(marked, marked.size() / 2);
    if (10 * light >= 8 * faceLight || 4 * (typical - dark) >= 3 * (light - dark))
        return;
    auto at = [&](int32_t i, int32_t j) { return int32_t(cells[size_t(j) * size_t(cw) + size_t(i)]); };
    auto isMarked = [&](int32_t i, int32_t j) { return h[int64_t(j) * cw + i] == 2; };
    for (int32_t i = 0; i < cw; ++i) {
        int32_t lightest = -1;
        for (int32_t j = 0; j < ch; ++j)
            if (isMarked(i, j) && (lightest < 0 || at(i, j) > at(i, lightest)))
                lightest = j;
        if (lightest < 0)
            continue;
        const int32_t least = dark + 3 * (at(i, lightest) - dark) / 4;
        int32_t j0 = lightest, j1 = lightest;
        while (j0 > 0 && isMarked(i, j0 - 1) && at(i, j0 - 1) >= least)
            --j0;
        while (j1 + 1 < ch && isMarked(i, j1 + 1) && at(i, j1 + 1) >= least)
            ++j1;
        for (int32_t j = 0; j < ch; ++j)
            if ((j < j0 || j > j1) && isMarked(i, j))
                h[int64_t(j) * cw + i] = 1;
    }
}

// The white a typical tooth (Y, Cb, Cr) is taken toward in a light of colour
// `light` once lifted to `lifted`: the light's colour at that luma, the part
// of it along the tooth's own colour, no more than half the tooth's colour.
// A tooth taken to grey in a warm light read blue-white beside the warm lips
// and skin round it, a patch pasted on; taken toward the light's own white it
// passes as a white tooth in that light. Only the tooth's own hue is kept, so
// no read of the light adds a colour the tooth lacks, and at least half its
// colour goes whatever the read.
void whiteInLight(Tables &t, const TypicalTooth &tooth, const BFBLightColour &light, int32_t lifted)
{
    const double tu = tooth.blue - 128, tv = tooth.red - 128, norm = std::hypot(tu, tv);
    if (tooth.luma < 0 || norm < 1)
        return;
    const double along = (light.blue * tu + light.red * tv) * lifted / norm;
    const double kept = std::clamp(along, 0.0, kMostKept * norm) / norm;
    t.whiteBlue = tu * kept;
    t.whiteRed = tv * kept;
}

// CIE L* of a grey of luma v (sRGB levels).
double greyLightness(double v)
{
    const double c = std::clamp(v, 0.0, 255.0) / 255;
    const double linear = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    return linear > 216.0 / 24389 ? 116 * std::cbrt(linear) - 16 : linear * 24389.0 / 27;
}

// The L* a grey of luma v gains per luma level.
double lightnessPerLevel(int32_t v)
{
    return (greyLightness(v + 1) - greyLightness(v - 1)) / 2;
}

} // namespace

void BFB_EvenTeethLift(uint8_t lut[256], int32_t typical, int32_t faceLight)
{
    if (typical <= 0 || typical > 255)
        return;
    // The mouth's light against its face's: under 1 in shade.
    const double light = faceLight > typical ? double(typical) / faceLight : 1.0;
    // The curve lifts mid-tones most: a typical tooth darker than that peak
    // would hand its smaller lift to the dim side teeth while the bright
    // front ones took the peak's, so everything under the peak takes it.
    int32_t top = typical;
    for (int32_t v = typical; v < 256; ++v)
        if (lut[v] - v > lut[top] - top)
            top = v;
    const double lift = (lut[top] - top) * light;
    // Each level takes the luma lift that gains as much L* as the typical
    // tooth's does: one lift in luma gave the darker side teeth visibly more
    // L* than the lighter front ones, as L* moves more per level in the dark.
    auto evenLift = [&](int32_t v) { return lift * lightnessPerLevel(typical) / lightnessPerLevel(v); };
    for (int32_t v = 0; v < top; ++v) {
        const double t =
            std::clamp((v - kDarkestLifted * typical) / ((kWholeLift - kDarkestLifted) * typical), 0.0, 1.0);
        lut[v] =
            uint8_t(std::clamp<int32_t>(v + int32_t(std::lround(evenLift(v) * t * t * (3 - 2 * t))), 0, 255));
    }
    // The levels from the peak up keep the peak's lift too, eased into white
    // over the last kEase levels, or their own lift in the same shade where
    // that is more: the curve's own lift falls past its peak, and the
    // brighter front teeth took visibly less than the side teeth round them.
    for (int32_t v = top; v < 256; ++v) {
        const double own = v + (lut[v] - v) * light, held = v + evenLift(v);
        const double eased =
            held <= 255 - kEase ? held : 255 - kEase * std::exp((255 - kEase - held) / kEase);
        lut[v] = uint8_t(std::clamp<long>(std::lround(std::max(own, eased)), 0, 255));
    }
}

namespace
{

// The weights of every pixel under the canvas: whole on the teeth marked,
// fading out past their rim over the photo's own edge width
// (BFB_TeethEdgeWidth), none a width beyond it. The marked cells blurred twice
// over that width, doubled and held at 255, give the fade, so a soft mouth's
// whitened teeth pass into its lips as its teeth do in the photo and a sharp
// one keeps a crisp rim, where the cells' own rim laid a block with a hard
// edge over a soft mouth. Every marked tooth is whole, however small or
// narrow: a mark softened over a share of the mouth's size left a small tooth
// apart from the row, or the narrow end of it, at two thirds of the lift. With
// lightest over dark and a `follow` over 0 (in 256ths), that share of each
// weight is scaled by the share by which the pixel's luma stands above dark
// of its column's light above dark: the lightest marked pixel within the edge
// width across, so a side tooth in shade is measured against itself and not
// against the lit front teeth, which left it a fraction of their lift. Past
// the rim a pixel about as light as the teeth of its column (from three
// quarters of their light above dark up), joined to a marked pixel as light
// through such pixels and fallen from its light by under an eighth of the
// mark's contrast, takes the mark faded over three edge widths instead, in
// those shares: where the mark stops on a flat stretch of the photo (a lit
// lower lip, or the teeth past the inner lip the landmarks laid across
// them), no edge of the photo hides the lift's fall, and over the one edge
// width it read as a light patch with a hard rim; the edge width, read at
// the half-steepness points of the teeth's sharper edges, is about a third
// of the span over which their light rises. Every weight is then scaled by
// `strength` (in 256ths).
// The curves are put in through those weights.
SFBResult applyAlongEdges(BFBCore *core, const Canvas &marked, const SFBImage &held, int32_t mostWidth,
                          const Tables &t, int32_t dark, int32_t lightest, int32_t follow, int32_t strength)
{
    SFBImage *image = &core->image;
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return SFB_UNSUPPORTED_FORMAT;
    const int32_t b = marked.b, x0 = marked.ox * b, y0 = marked.oy * b;
    const int32_t cw = marked.image.width, ch = marked.image.height;
    Canvas fine{};
    fine.b = 1;
    // The kernels address chroma pairs from an even corner.
    fine.ox = x0 & ~1;
    fine.oy = y0 & ~1;
    const int32_t fw = std::min(image->width - fine.ox, cw * b + (x0 - fine.ox));
    const int32_t fh = std::min(image->height - fine.oy, ch * b + (y0 - fine.oy));
    if (fw < 3 || fh < 3)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *al = core->allocator;
    SFBImage fade{}, wide{};
    // flatFrom: for a marked pixel as light as the teeth its luma, for a
    // pixel past the mark on a flat stretch joined to it the luma of the
    // marked pixel it was reached from; 0 elsewhere.
    std::vector<uint8_t> luma, flatFrom;
    std::vector<int32_t> columnLight;
    // How far pixel (i, j) stands above dark in 256ths of its column's light
    // above dark, from three quarters of it up (as light as the teeth).
    auto flatShare = [&](int32_t i, int32_t j) {
        const int32_t span = std::max(dark + 1, columnLight[size_t(i)]) - dark;
        const int32_t below = span - std::clamp(luma[size_t(j) * size_t(fw) + size_t(i)] - dark, 0, span);
        return std::clamp(256 * (span - 4 * below) / span, 0, 256);
    };
    // In 256ths, how little pixel n (j * fw + i) has fallen from the luma
    // `from`: whole at it or above, none an eighth of the mark's contrast under it.
    auto fallFrom = [&](int32_t from, int32_t n) {
        const int32_t contrast = std::max(1, lightest - dark);
        return std::clamp(256 * (contrast - 8 * (from - luma[size_t(n)])) / contrast, 0, 256);
    };
    SFBResult r = BFB_AllocGrayImage(al, &fine.image, fw, fh);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &fade, fw, fh);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &wide, fw, fh);
    if (r == SFB_OK) {
        // The marked cells at full size, and the photo's luma under them.
        luma.assign(size_t(fw) * size_t(fh), 0);
        for (int32_t j = 0; j < fh; ++j) {
            uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            const uint8_t *row = yuv.lumaRow(fine.oy + j);
            const int32_t dy = fine.oy + j - y0;
            for (int32_t i = 0; i < fw; ++i) {
                const int32_t dx = fine.ox + i - x0;
                luma[size_t(j) * size_t(fw) + size_t(i)] = row[yuv.lumaByte(fine.ox + i)];
                const bool in = dx >= 0 && dy >= 0 && dx < cw * b && dy < ch * b;
                f[i] = in && held.planes[0].data[int64_t(dy / b) * cw + dx / b] == 2 ? 255 : 0;
            }
        }
        const int32_t width = BFB_TeethEdgeWidth(luma.data(), fade.planes[0].data, fw, fh, b, mostWidth);
        // Each column's light: the lightest marked pixel within the edge width
        // of it across (the mark's light where none lies so near).
        std::vector<int32_t> own(size_t(fw), -1);
        for (int32_t j = 0; j < fh; ++j) {
            const uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            for (int32_t i = 0; i < fw; ++i)
                if (f[i])
                    own[size_t(i)] =
                        std::max<int32_t>(own[size_t(i)], luma[size_t(j) * size_t(fw) + size_t(i)]);
        }
        const int32_t across = std::max(width, 2 * b);
        columnLight.assign(size_t(fw), lightest);
        for (int32_t i = 0; i < fw; ++i) {
            int32_t most = -1;
            for (int32_t k = std::max(0, i - across); k <= std::min(fw - 1, i + across); ++k)
                most = std::max(most, own[size_t(k)]);
            if (most >= 0)
                columnLight[size_t(i)] = most;
        }
        // Two box means of the width's side fade a step over about the width
        // (a tent twice as wide, steepest in its middle); the cells' own
        // steps are smoothed at least.
        const int32_t smaller = std::min(fw, fh), most = smaller - 1 + (smaller & 1);
        const uint32_t side = uint32_t(std::min(std::max(b + 1, width) | 1, most));
        const uint32_t wideSide = uint32_t(std::min((3 * std::max(b + 1, width)) | 1, most));
        for (int32_t j = 0; j < fh; ++j)
            std::memcpy(wide.planes[0].data + int64_t(j) * wide.planes[0].stride,
                        fade.planes[0].data + int64_t(j) * fade.planes[0].stride, size_t(fw));
        // The pixels as light as the teeth joined to the mark through such
        // pixels within the wide fade's reach, none darker than the marked
        // pixel as light as the teeth it was reached from by an eighth of the
        // mark's contrast: a light patch of skin or lip past a darker stretch
        // lies behind a photo's edge, not on a flat, and so does a pixel past
        // the rim of a sharp tooth.
        flatFrom.assign(size_t(fw) * size_t(fh), 0);
        std::vector<int32_t> front, next;
        for (int32_t j = 0; j < fh; ++j)
            for (int32_t i = 0; i < fw; ++i)
                if (fade.planes[0].data[int64_t(j) * fade.planes[0].stride + i] && flatShare(i, j) > 0) {
                    front.push_back(j * fw + i);
                    flatFrom[size_t(j) * size_t(fw) + size_t(i)] = luma[size_t(j) * size_t(fw) + size_t(i)];
                }
        for (uint32_t step = 0; step < wideSide && !front.empty() && lightest > dark; ++step) {
            next.clear();
            for (int32_t k : front)
                for (const int32_t d : {-1, 1, -fw, fw}) {
                    const int32_t n = k + d, i = n % fw, j = n / fw;
                    if (n < 0 || n >= fw * fh || (d == -1 && i == fw - 1) || (d == 1 && i == 0) ||
                        flatFrom[size_t(n)] || fade.planes[0].data[int64_t(j) * fade.planes[0].stride + i] ||
                        flatShare(i, j) == 0 || fallFrom(flatFrom[size_t(k)], n) == 0)
                        continue;
                    flatFrom[size_t(n)] = flatFrom[size_t(k)];
                    next.push_back(n);
                }
            front.swap(next);
        }
        for (int pass = 0; pass < 2 && r == SFB_OK && side >= 3; ++pass)
            r = BFB_BoxBlur(core, &fade, nullptr, side);
        for (int pass = 0; pass < 2 && r == SFB_OK && wideSide >= 3; ++pass)
            r = BFB_BoxBlur(core, &wide, nullptr, wideSide);
    }
    if (r == SFB_OK) {
        for (int32_t j = 0; j < fh; ++j) {
            uint8_t *m = fine.image.planes[0].data + int64_t(j) * fine.image.planes[0].stride;
            const uint8_t *f = fade.planes[0].data + int64_t(j) * fade.planes[0].stride;
            const uint8_t *g = wide.planes[0].data + int64_t(j) * wide.planes[0].stride;
            const int32_t dy = fine.oy + j - y0;
            for (int32_t i = 0; i < fw; ++i) {
                const int32_t dx = fine.ox + i - x0;
                const bool in = dx >= 0 && dy >= 0 && dx < cw * b && dy < ch * b;
                int32_t v = in ? std::min(2 * f[i], 255) : 0;
                if (const uint8_t from = in ? flatFrom[size_t(j) * size_t(fw) + size_t(i)] : 0)
                    v = std::max(v, std::min(2 * g[i], 255) *
                                        std::min(flatShare(i, j), fallFrom(from, j * fw + i)) / 256);
                if (lightest > dark && follow > 0) {
                    const int32_t span = std::max(dark + 1, columnLight[size_t(i)]) - dark,
                                  below = span - std::clamp(luma[size_t(j) * size_t(fw) + size_t(i)] - dark,
                                                            0, span);
                    v = v * (256 * span - follow * below) / (256 * span);
                }
                v = v * strength / 256;
                m[i] = uint8_t(v);
            }
        }
        r = applyCanvas(image, fine, t);
    }
    BFB_FreeImage(al, &fine.image);
    BFB_FreeImage(al, &fade);
    BFB_FreeImage(al, &wide);
    return r;
}

// The mark's dark (the tenth darkest of its cells and their rim) and light
// (its twentieth lightest marked cell); both 0 without marked cells.
void markContrast(const SFBImage *image, const Canvas &canvas, const SFBImage &held, int32_t &dark,
                  int32_t &lightest)
{
    dark = lightest = 0;
    BFBYuvAccess yuv;
    if (!yuv.bind(image))
        return;
    const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
    std::vector<uint8_t> around, marked;
    for (int32_t j = 0; j < ch; ++j)
        for (int32_t i = 0; i < cw; ++i) {
            const uint8_t h = held.planes[0].data[int64_t(j) * cw + i];
            if (h == 0)
                continue;
            int Y = 0, cb = 0, cr = 0;
            yuv.read(std::min(image->width - 1, (canvas.ox + i) * b + b / 2),
                     std::min(image->height - 1, (canvas.oy + j) * b + b / 2), Y, cb, cr);
            around.push_back(uint8_t(Y));
            if (h == 2)
                marked.push_back(uint8_t(Y));
        }
    if (marked.empty())
        return;
    auto nth = [](std::vector<uint8_t> &v, size_t k) {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(k), v.end());
        return int32_t(v[k]);
    };
    dark = nth(around, around.size() / 10);
    lightest = nth(marked, marked.size() - 1 - marked.size() / 20);
}

// The mark kept to the teeth of a faint, blurry mouth (trimToTeeth), the
// marked cells' specks dropped (dropSpecks) and the curves applied
// through the marked canvas (applyAlongEdges); every
// tooth's luma lifted as the typical tooth's is (BFB_EvenTeethLift). R, the
// canvas's margin, bounds the edge width.
SFBResult liftAndApply(BFBCore *core, const Canvas &canvas, SFBImage &held, int32_t R, const Tables &curves,
                       const FaceLight &light)
{
    trimToTeeth(&core->image, canvas, held, light.luma);
    dropSpecks(held);
    Tables t = curves;
    const TypicalTooth tooth = typicalTooth(&core->image, canvas, held);
    BFB_EvenTeethLift(t.y, tooth.luma, light.luma);
    if (tooth.luma >= 0)
        whiteInLight(t, tooth, light.colour, t.y[tooth.luma]);
    // The kernels need a canvas of at least 2 x 2.
    if (canvas.image.width < 2 || canvas.image.height < 2)
        return SFB_NOTHING_TO_DO;
    // Faint teeth (the mark's light under four fifths of the face's) whose
    // light stands above the mouth's dark by less than the lift they take
    // are a blurred mouth: one lift over the whole mark raised its dim rim
    // and the lips' colour caught in it as much as the teeth, and laid a
    // flat light patch over the blur. There each pixel takes the share of
    // the weight by which it stands above that dark (whole from its part of
    // the row's light up), so the lift follows the blur's own falloff. The share grows
    // from none, where the lift is three quarters of that standing, to
    // whole, where it is the standing or more, so the slider moves from one
    // to the other without a step. A mark whose typical tooth stands under
    // an eighth above the dark is such a blurred strip at any light. Teeth
    // as light as the face keep one even lift, their dim side teeth too.
    //
    // On every mouth the typical tooth's lift is at most one and a half times
    // the mark's contrast (its light above its dark): the weights are scaled
    // down by that share. A soft mouth whose teeth stood a few levels above
    // their surround took the whole lift of some sixty levels and read as a
    // bright blob pasted on; a clear mouth's contrast lies far above its lift
    // and it keeps the lift whole.
    int32_t dark = 0, lightest = 0, follow = 0, strength = 256;
    markContrast(&core->image, canvas, held, dark, lightest);
    const bool faint = 10 * lightest < 8 * light.luma || 8 * (tooth.luma - dark) < tooth.luma;
    if (tooth.luma >= 0 && lightest > dark) {
        const int32_t lift = t.y[tooth.luma] - tooth.luma;
        if (faint)
            follow = std::clamp(256 * (4 * lift - 3 * (lightest - dark)) / (lightest - dark), 0, 256);
        if (lift > 0)
            strength = std::clamp(256 * 3 * (lightest - dark) / (2 * lift), 0, 256);
    }
    return applyAlongEdges(core, canvas, held, std::max(1, 2 * R * canvas.b), t, dark, lightest, follow,
                           strength);
}

// The teeth between the landmarks' inner lips (from the outer corners 32 and
// 38 along the inner points 62..64 and 67..65): the pixels coloured as teeth
// are, lighter than the lips and no redder (under warm light teeth carry
// nearly the lips' red; the redder gums and tongue and the dark gap are left
// out), the lips' colour read between the outer and the inner lips.
class LandmarkTeeth
{
  public:
    // False without usable points or lips.
    bool learn(const SFBImage *image, const BFBPoint *L, uint32_t count)
    {
        if (!L || count < 68 || !m_yuv.bind(image))
            return false;
        m_L = L;
        const int32_t Ws = image->width, Hs = image->height;
        x0 = Ws, y0 = Hs, x1 = -1, y1 = -1;
        for (int k : kOuter) {
            if (L[k].x == 0 && L[k].y == 0)
                return false;
            x0 = std::min(x0, L[k].x), x1 = std::max(x1, L[k].x);
            y0 = std::min(y0, L[k].y), y1 = std::max(y1, L[k].y);
        }
        for (int k : kInner)
            if (L[k].x == 0 && L[k].y == 0)
                return false;
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(Ws - 1, x1), y1 = std::min(Hs - 1, y1);
        if (x1 - x0 < 4 || y1 - y0 < 2)
            return false;
        std::vector<uint8_t> lumas, reds, blues, skinReds;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const bool lips = inside(kOuter, 12, x, y);
                if (lips && inside(kInner, 8, x, y))
                    continue;
                int Y = 0, cb = 0, cr = 0;
                m_yuv.read(x, y, Y, cb, cr);
                if (!lips) {
                    skinReds.push_back(uint8_t(cr));
                    continue;
                }
                lumas.push_back(uint8_t(Y));
                reds.push_back(uint8_t(cr));
                blues.push_back(uint8_t(cb));
            }
        if (lumas.size() < 8)
            return false;
        m_lipLuma = median(lumas);
        m_lipRed = median(reds);
        m_lipBlue = median(blues);
        // The lips no redder than the skin round them (by an eighth): a blur
        // or the light has given the whole mouth one colour.
        if (skinReds.size() >= 8)
            m_colourless = 8 * (m_lipRed - 128) <= 9 * (median(skinReds) - 128);
        return true;
    }

    // Whether pixel (x, y) of the image lies inside the landmarks' inner lips.
    bool betweenInnerLips(int32_t x, int32_t y) const
    {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && inside(kInner, 8, x, y);
    }

    // Whether pixel (x, y) of the image is a tooth's: lighter than the lips by
    // a tenth, and under nine tenths of their red or at most three quarters
    // of it for its luma (a pink light gives lit teeth nearly the lips' red,
    // the darker lips hold more of it for their light); by its light alone
    // where the lips are no redder than the skin round them.
    bool at(int32_t x, int32_t y) const
    {
        if (!betweenInnerLips(x, y))
            return false;
        int Y = 0, cb = 0, cr = 0;
        m_yuv.read(x, y, Y, cb, cr);
        return 10 * Y > 11 * m_lipLuma && (m_colourless || 10 * (cr - 128) <= 9 * (m_lipRed - 128) ||
                                           redRatio(Y, cr) <= kMostTeethRatio);
    }

    // Marks the teeth on the canvas (its pixels' middles read in the image);
    // how many were marked. Learns the teeth's red for their luma, their hue
    // and their row from them. A pale gum passes the tooth test: a pixel hued
    // as the lips are is marked only where it lies no higher than the teeth
    // of the teeth's own hue in its column (or in their row beyond them).
    int32_t mark(Canvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs)
    {
        const int32_t b = canvas.b;
        struct Found {
            int32_t i, j, y;
            int cb, cr;
        };
        std::vector<Found> found;
        std::vector<int32_t> ratios;
        std::vector<uint8_t> lumas, reds, blues;
        for (int32_t j = std::max(0, y0 / b - canvas.oy);
             j <= std::min(canvas.image.height - 1, y1 / b - canvas.oy); ++j)
            for (int32_t i = std::max(0, x0 / b - canvas.ox);
                 i <= std::min(canvas.image.width - 1, x1 / b - canvas.ox); ++i) {
                const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                              y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
                if (at(x, y)) {
                    int Y = 0, cb = 0, cr = 0;
                    m_yuv.read(x, y, Y, cb, cr);
                    ratios.push_back(redRatio(Y, cr));
                    lumas.push_back(uint8_t(Y));
                    reds.push_back(uint8_t(cr));
                    blues.push_back(uint8_t(cb));
                    found.push_back({i, j, y, cb, cr});
                }
            }
        if (found.empty())
            return 0;
        std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
        m_teethRatio = std::min<int32_t>(kMostTeethRatio, ratios[ratios.size() / 2]);
        m_teethLuma = median(lumas);
        m_teethRed = median(reds);
        m_teethBlue = median(blues);
        // Each canvas column's highest and lowest tooth of the teeth's own hue.
        m_spans.assign(size_t(canvas.image.width), {Hs, -1});
        m_spanOx = canvas.ox;
        m_spanB = b;
        for (const Found &f : found)
            if (!lipHued(f.cb, f.cr)) {
                auto &span = m_spans[size_t(f.i)];
                span = {std::min(span.first, f.y), std::max(span.second, f.y)};
            }
        learnRow(m_spans, canvas);
        int32_t marked = 0;
        for (const Found &f : found)
            if (!m_row || !lipHued(f.cb, f.cr) || inColumn((canvas.ox + f.i) * b + b / 2, f.y)) {
                markAt(canvas, held, f.i, f.j);
                ++marked;
            }
        return marked;
    }

    // Grows the teeth marked on the canvas into the cells next to them, inside
    // the inner lips, lighter than the lips whatever their red: a side tooth
    // in warm light or softened into the lips carries their red, failed the
    // tooth test and was left dull beside white front teeth. The dark gap
    // and the lips themselves are no lighter than the lips; a pale gum is,
    // and is hued as the lips are: a pixel of the lips' hue is grown into only
    // where it lies no higher than the teeth of the teeth's own hue in its
    // column, or in their row where its column holds none (a side tooth in
    // warm light). A tooth
    // in the shade of a mouth's corner may be darker than the lips and was
    // left dull: it is grown into too where it holds under half the lips' red
    // for its luma (light and shade scale both, so the lips in shade keep
    // theirs) and has at least half their luma (the mouth's dark gap has less).
    // A side tooth about as light as the lips in a soft photo is blurred into
    // them and carries part of their red: it is grown into where it has nine
    // tenths of their luma and up to three quarters of their red for it, or
    // more where the teeth found carry more (a pink light): up to halfway
    // from the teeth's red to the lips'. A dim side tooth as light and as red
    // as the lips is grown into where it lies in the row of the teeth found
    // (inTheRow). A tooth in the shade of the mouth apart from the teeth
    // found, past the dark gap (a lower canine), touches no tooth to grow
    // from and was left dull, its column's lift behind the rest: every such
    // cell (inShade) is marked and grown from as well.
    void grow(Canvas &canvas, SFBImage &held, int32_t Ws, int32_t Hs) const
    {
        const int32_t cw = canvas.image.width, ch = canvas.image.height, b = canvas.b;
        std::vector<int32_t> queue;
        for (int32_t j = 0; j < ch; ++j)
            for (int32_t i = 0; i < cw; ++i) {
                if (held.planes[0].data[int64_t(j) * cw + i] != 2) {
                    const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                                  y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
                    if (!inShade(x, y))
                        continue;
                    markAt(canvas, held, i, j);
                }
                queue.push_back(j * cw + i);
            }
        for (size_t k = 0; k < queue.size(); ++k) {
            const int32_t i0 = queue[k] % cw, j0 = queue[k] / cw;
            for (const auto &d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int32_t i = i0 + d.first, j = j0 + d.second;
                if (i < 0 || j < 0 || i >= cw || j >= ch || held.planes[0].data[int64_t(j) * cw + i] == 2)
                    continue;
                const int32_t x = std::min(Ws - 1, (canvas.ox + i) * b + b / 2),
                              y = std::min(Hs - 1, (canvas.oy + j) * b + b / 2);
                if (!lighterThanLips(x, y) && !inTheRow(x, y) && !paleInColourlessLips(x, y))
                    continue;
                markAt(canvas, held, i, j);
                queue.push_back(j * cw + i);
            }
        }
    }

    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1; // the outer lips' box in the image

  private:
    // The row the teeth found lie along, when their columns cover a third of
    // the mouth's width or more: the line through the middles of their
    // columns (least squares) and half their columns' typical height round
    // it. A few teeth glimpsed in a mouth barely open make no row, however
    // far apart the stray pixels taken for teeth at the mouth's corners lie.
    void learnRow(const std::vector<std::pair<int32_t, int32_t>> &spans, const Canvas &canvas)
    {
        m_row = false;
        const int32_t b = canvas.b;
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        std::vector<int32_t> heights;
        for (size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].second < spans[i].first)
                continue;
            const int32_t x = (canvas.ox + int32_t(i)) * b + b / 2;
            const double y = (spans[i].first + spans[i].second) / 2.0;
            n += 1, sx += x, sy += y, sxx += double(x) * x, sxy += x * y;
            heights.push_back(spans[i].second - spans[i].first + b);
        }
        const double d = n * sxx - sx * sx;
        if (n < 3 || d <= 0 || 3 * n * b < x1 - x0)
            return;
        m_rowSlope = (n * sxy - sx * sy) / d;
        m_rowAt0 = (sy - m_rowSlope * sx) / n;
        std::nth_element(heights.begin(), heights.begin() + ptrdiff_t(heights.size() / 2), heights.end());
        m_rowHalf = heights[heights.size() / 2] / 2.0;
        m_row = true;
    }
    // Whether pixel (x, y) continues the row of teeth found: inside the inner
    // lips, within the row, lighter than the dark gaps between teeth (two
    // thirds of the teeth's typical luma), nine tenths as light as the lips
    // at least and at most a little redder than they are for its luma. A dim
    // side tooth of a soft mouth carries the lips' colour and light, so no
    // colour rule tells it from them; lying in the row of the teeth between
    // the inner lips, it is a tooth.
    bool inTheRow(int32_t x, int32_t y) const
    {
        if (!m_row || !betweenInnerLips(x, y) || !inBand(x, y))
            return false;
        int Y = 0, cb = 0, cr = 0;
        m_yuv.read(x, y, Y, cb, cr);
        return 3 * Y >= 2 * m_teethLuma && 10 * Y >= 9 * m_lipLuma && redRatio(Y, cr) <= kMostRowRatio;
    }
    // Whether pixel (x, y) is a tooth in the shade of the mouth, apart from
    // the teeth found: inside the inner lips, as light as the lips at least
    // (the dark gap is darker) and with at most half their red for its luma
    // (the tongue and the lips in shade keep theirs); a pixel hued as the
    // lips (a greyish tooth in shade can be) only where a pale gum cannot
    // lie: no higher than the teeth in its column (inColumn) or than the
    // top of their row.
    bool inShade(int32_t x, int32_t y) const
    {
        if (!betweenInnerLips(x, y) || m_lipRed <= 128)
            return false;
        int Y = 0, cb = 0, cr = 0;
        m_yuv.read(x, y, Y, cb, cr);
        return Y >= m_lipLuma && 2 * redRatio(Y, cr) <= 1024 &&
               (!m_row || !lipHued(cb, cr) || inColumn(x, y) || y >= m_rowAt0 + m_rowSlope * x - m_rowHalf);
    }
    // A pixel in the row up to an eighth redder than the lips for its luma is
    // taken: the blur of a soft photo lends a side tooth their red.
    static constexpr int32_t kMostRowRatio = 1152;
    // Whether pixel (x, y) lies within the row's band.
    bool inBand(int32_t x, int32_t y) const { return std::abs(y - (m_rowAt0 + m_rowSlope * x)) <= m_rowHalf; }
    // Whether a chroma's hue lies nearer the lips' than the teeth found's (a
    // pale pink gum's; a neutral chroma has no hue).
    bool lipHued(int cb, int cr) const
    {
        const double u = cb - 128, v = cr - 128, norm = std::hypot(u, v);
        const double lu = m_lipBlue - 128, lv = m_lipRed - 128, tu = m_teethBlue - 128, tv = m_teethRed - 128;
        const double lips = std::hypot(lu, lv), teeth = std::hypot(tu, tv);
        if (norm < 4 || lips < 4 || teeth < 2)
            return false;
        return (u * lu + v * lv) / lips > (u * tu + v * tv) / teeth;
    }
    // Whether a pixel lies no higher than the top of the teeth of the teeth's
    // own hue found in its column (a gum shows above the upper teeth; below
    // them lie the lower teeth), or in their row where its column holds none
    // (a side tooth).
    bool inColumn(int32_t x, int32_t y) const
    {
        const int32_t i = x / m_spanB - m_spanOx;
        if (i < 0 || size_t(i) >= m_spans.size() || m_spans[size_t(i)].second < m_spans[size_t(i)].first)
            return inBand(x, y);
        return y >= m_spans[size_t(i)].first - m_spanB;
    }
    int m_teethRed = 128, m_teethBlue = 128;
    std::vector<std::pair<int32_t, int32_t>> m_spans;
    int32_t m_spanOx = 0, m_spanB = 1;
    bool m_row = false;
    double m_rowAt0 = 0, m_rowSlope = 0, m_rowHalf = 0; // the row's middle: y = at0 + slope x
    int m_teethLuma = 0;                                // the teeth found's median luma
    // Whether pixel (x, y) lies within the outer lips of a mouth of one
    // colour and is lighter than its lips by a tenth: in a blurred mouth the
    // points of the inner lips can lie across the teeth, whose light part
    // then lies between them and the outer lips.
    bool paleInColourlessLips(int32_t x, int32_t y) const
    {
        if (!m_colourless || x < x0 || x > x1 || y < y0 || y > y1 || !inside(kOuter, 12, x, y) ||
            !aboveInnerLips(x, y))
            return false;
        int Y = 0, cb = 0, cr = 0;
        m_yuv.read(x, y, Y, cb, cr);
        return 10 * Y > 11 * m_lipLuma;
    }
    // Whether pixel (x, y) lies above the upper inner lip (points 32, 62,
    // 63, 64, 38, joined by straight lines).
    bool aboveInnerLips(int32_t x, int32_t y) const
    {
        for (int k = 0; k < 4; ++k) {
            const BFBPoint a = m_L[kInner[k]], c = m_L[kInner[k + 1]];
            if (x < std::min(a.x, c.x) || x > std::max(a.x, c.x) || a.x == c.x)
                continue;
            return y < a.y + double(c.y - a.y) * (x - a.x) / (c.x - a.x);
        }
        return false;
    }
    bool lighterThanLips(int32_t x, int32_t y) const
    {
        if (!betweenInnerLips(x, y))
            return false;
        int Y = 0, cb = 0, cr = 0;
        m_yuv.read(x, y, Y, cb, cr);
        if (10 * Y > 11 * m_lipLuma)
            return !m_row || !lipHued(cb, cr) || inColumn(x, y);
        if (m_lipRed <= 128)
            return false;
        const int64_t red = int64_t(cr - 128) * m_lipLuma, lipRed = int64_t(m_lipRed - 128) * Y;
        // As light as the lips, a pixel is a tooth's when its red for its luma
        // lies nearer the teeth's than the lips' (and at most three quarters
        // of the lips'): a pink light gives the teeth much of the lips' red,
        // and the teeth found in it tell how much.
        const int64_t nearer = std::max<int64_t>(768, (1024 + m_teethRatio) / 2);
        if (10 * Y >= 9 * m_lipLuma && 1024 * red <= nearer * lipRed)
            return true;
        return 2 * Y >= m_lipLuma && 2 * red <= lipRed;
    }
    // A pixel's red for its luma against the lips', in 1024ths; 0 when the
    // lips are no redder than grey.
    int32_t redRatio(int Y, int cr) const
    {
        if (m_lipRed <= 128)
            return 0;
        return int32_t(int64_t(cr - 128) * m_lipLuma * 1024 / (int64_t(m_lipRed - 128) * std::max(Y, 1)));
    }
    // The teeth's red is held at three quarters of the lips' at most, so a
    // pixel with seven eighths of the lips' red or more is never taken.
    static constexpr int32_t kMostTeethRatio = 768;
    static constexpr int kInner[8] = {32, 62, 63, 64, 38, 67, 66, 65};
    static constexpr int kOuter[12] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    bool inside(const int *ring, int n, double x, double y) const
    {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const BFBPoint a = m_L[ring[i]], c = m_L[ring[j]];
            if ((a.y > y) != (c.y > y) && x < a.x + (c.x - a.x) * (y - a.y) / double(c.y - a.y))
                in = !in;
        }
        return in;
    }
    static int median(std::vector<uint8_t> &v)
    {
        std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
        return int(v[v.size() / 2]);
    }
    BFBYuvAccess m_yuv;
    const BFBPoint *m_L = nullptr;
    int m_lipLuma = 0, m_lipRed = 128, m_lipBlue = 128;
    // The lips carry no red of their own against the skin (learn): their
    // colour tells no tooth from them, the tooth test's light alone does.
    bool m_colourless = false;
    // The teeth's red for their luma against the lips' (redRatio): the median
    // over the pixels the tooth test marked, half the lips' until then.
    int32_t m_teethRatio = 512;
};

// The landmarks' mouth when the lip trace found none (a trace needs a lip gap
// its search can tell; on many open mouths it finds none and the teeth were
// left as they were): the landmarks' teeth marked on a canvas reduced by b,
// then softened and applied as the traced mark is. 97 without usable points or
// without a tooth-coloured pixel.
SFBResult whitenByLandmarks(BFBCore *core, const BFBFaceEntry &e, const Tables &t, const FaceLight &faceLight)
{
    SFBImage *image = &core->image;
    LandmarkTeeth teeth;
    if (!teeth.learn(image, e.face.landmarks, e.face.landmarkCount))
        return SFB_NOTHING_TO_DO;
    const int32_t Ws = image->width, Hs = image->height;
    const int32_t b = BFB_MouthSearchFactor(Ws, Hs);
    const int32_t rw = (teeth.x1 - teeth.x0) / b + 1, rh = (teeth.y1 - teeth.y0) / b + 1;
    const int32_t R = std::max(5, BFB_RoundShift(int32_t(int64_t(std::max(rw, rh)) * 1024 / 18), 10)) | 1;
    Canvas canvas{};
    canvas.b = b;
    canvas.log2b = BFB_Log2Floor(uint32_t(b));
    canvas.ox = std::max(0, teeth.x0 / b - 2 * R);
    canvas.oy = std::max(0, teeth.y0 / b - 2 * R);
    const int32_t cw = std::min(Ws / b - canvas.ox, rw + 4 * R),
                  ch = std::min(Hs / b - canvas.oy, rh + 4 * R);
    if (cw < 2 || ch < 2)
        return SFB_NOTHING_TO_DO;
    SFBAllocator *al = core->allocator;
    SFBImage held{};
    SFBResult r = BFB_AllocGrayImage(al, &canvas.image, cw, ch);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &held, cw, ch);
    if (r == SFB_OK) {
        std::memset(canvas.image.planes[0].data, 0, size_t(cw) * size_t(ch));
        std::memset(held.planes[0].data, 0, size_t(cw) * size_t(ch));
        if (teeth.mark(canvas, held, Ws, Hs)) {
            teeth.grow(canvas, held, Ws, Hs);
            r = liftAndApply(core, canvas, held, R, t, faceLight);
        } else {
            r = SFB_NOTHING_TO_DO;
        }
    }
    BFB_FreeImage(al, &canvas.image);
    BFB_FreeImage(al, &held);
    return r;
}

// One face: 0 whitened; 97 nothing to whiten; else a failure that ends the step.
SFBResult whitenFace(BFBCore *core, const BFBFaceEntry &e, const Tables &t)
{
    SFBImage *image = &core->image;
    const int32_t Ws = image->width, Hs = image->height;
    const BFBFaceData *d = BFB_FindFaceEntry(core, e.face.id);
    BFBFace f = e.face;
    const int32_t sx = int32_t(uint32_t(Ws) * 1024u / std::max(1u, core->analysisWidth));
    const int32_t sy = int32_t(uint32_t(Hs) * 1024u / std::max(1u, core->analysisHeight));
    BFB_MakeCoreFace(&e.face, &f, sx, sy);
    if (!BFB_CheckRect(&f.rect, &f.leftEyeBox, &f.rightEyeBox, Ws, Hs))
        return SFB_INVALID_ARGUMENT;
    const FaceLight faceLight{BFB_FaceLight(image, f.rect),
                              BFB_EyeWhiteColour(image, f.rect, e.face.landmarks, e.face.landmarkCount)};
    const BFBLipTrace *trace = d ? &d->lipTrace : nullptr;
    if (!trace || trace->contourValid != 1 || !trace->limits[0] || !trace->limits[1] || !trace->limits[2] ||
        trace->columnStart >= trace->columnEnd)
        return whitenByLandmarks(core, e, t, faceLight);
    auto empty = [](const BFBRect &r) { return r.width == 0 || r.height == 0; };
    if (!e.active || empty(f.leftEyeBox) || empty(f.rightEyeBox))
        return SFB_INVALID_ARGUMENT;
    if (image->format != SFB_FORMAT_YCBCR444_PLANAR && image->format != SFB_FORMAT_YCBCR422_PLANAR &&
        image->format != SFB_FORMAT_YCBCR420_PLANAR && image->format != SFB_FORMAT_NV12 &&
        image->format != SFB_FORMAT_YUYV && image->format != SFB_FORMAT_UYVY)
        return SFB_UNSUPPORTED_FORMAT;

    const int32_t b = BFB_MouthSearchFactor(Ws, Hs);
    int32_t A = 0;
    BFB_EyeLineAngle(&f.leftEyeBox, &f.rightEyeBox, f.angle, &A, nullptr);
    if (A >= -7 && A <= 7)
        A = 0;
    int32_t centre[2], size[2];
    if (!BFB_MouthBoxFromEyes(&f.rect, &f.leftEyeBox, &f.rightEyeBox, A, centre, size))
        return SFB_NOTHING_TO_DO;
    auto reduce = [b](int32_t v) { return BFB_RoundShift(int32_t(int64_t(v) * 1024 / b), 10); };
    const int32_t cx = reduce(centre[0]), cy = reduce(centre[1]), mw = reduce(size[0]), mh = reduce(size[1]);
    const int32_t faceWidth = reduce(f.rect.width);
    if (mw <= 0 || mh <= 0)
        return SFB_NOTHING_TO_DO;
    // The turned mouth must lie in the image.
    const int k = ((362 - A) % 360 + 360) % 360 / 5;
    const int32_t c = std::abs(BFB_CosTable5Percent[k]), s = std::abs(BFB_SinTable5Percent[k]);
    const int32_t ew = (mw * c + mh * s) / 100, eh = (mw * s + mh * c) / 100;
    const int32_t left = cx - (mw * c + mh * s) / 200, top = cy - (mw * s + mh * c) / 200;
    if (left < 0 || top < 0 || int64_t(ew - 1 + left) * b >= Ws || int64_t(eh - 1 + top) * b >= Hs)
        return SFB_NOTHING_TO_DO;

    SFBAllocator *al = core->allocator;
    auto *mark = static_cast<uint8_t *>(al->ops->allocate(al, uint32_t(mw) * uint32_t(mh)));
    if (!mark)
        return SFB_OUT_OF_MEMORY;
    uint8_t *luma = nullptr, *cr = nullptr;
    const BFBPoint pc{cx, cy}, ps{mw, mh};
    SFBResult r = BFB_CropRegionYUV(&al, image, &pc, &ps, A, b, &luma, &cr);
    if (r == SFB_OK)
        r = BFB_MouthContour(al, faceWidth, mw, mh, luma, cr, trace, mark, nullptr, nullptr);
    al->ops->free(al, luma);
    al->ops->free(al, cr);
    uint8_t *turned = nullptr;
    int32_t rw = 0, rh = 0;
    if (r == SFB_OK)
        r = BFB_RotateGray(al, mark, mw, mh, -A, &turned, &rw, &rh);
    al->ops->free(al, mark);
    if (r != SFB_OK) {
        al->ops->free(al, turned);
        return r;
    }
    const int32_t rx = cx - rw / 2, ry = cy - rh / 2;
    const int32_t R = std::max(5, BFB_RoundShift(int32_t(int64_t(std::max(rw, rh)) * 1024 / 18), 10)) | 1;
    Canvas canvas{};
    canvas.b = b;
    canvas.log2b = BFB_Log2Floor(uint32_t(b));
    canvas.ox = std::max(0, rx - 2 * R);
    canvas.oy = std::max(0, ry - 2 * R);
    const int32_t cw = std::min(Ws / b - canvas.ox, rw + 4 * R),
                  ch = std::min(Hs / b - canvas.oy, rh + 4 * R);
    SFBImage held{};
    r = BFB_AllocGrayImage(al, &canvas.image, cw, ch);
    if (r == SFB_OK)
        r = BFB_AllocGrayImage(al, &held, cw, ch);
    if (r == SFB_OK) {
        uint8_t *g = canvas.image.planes[0].data, *h = held.planes[0].data;
        std::memset(g, 0, size_t(cw) * size_t(ch));
        std::memset(h, 0, size_t(cw) * size_t(ch));
        for (int32_t j = 0; j < rh; ++j)
            for (int32_t i = 0; i < rw; ++i)
                if (turned[int64_t(j) * rw + i])
                    markAt(canvas, held, rx - canvas.ox + i, ry - canvas.oy + j);
        // The trace marks the opening it found, which often stops short of the
        // side teeth: the landmarks' teeth join it, so every visible tooth is
        // whitened alike.
        LandmarkTeeth teeth;
        if (teeth.learn(image, e.face.landmarks, e.face.landmarkCount)) {
            teeth.mark(canvas, held, Ws, Hs);
            teeth.grow(canvas, held, Ws, Hs);
        }
    }
    al->ops->free(al, turned);
    if (r == SFB_OK)
        r = liftAndApply(core, canvas, held, R, t, faceLight);
    BFB_FreeImage(al, &canvas.image);
    BFB_FreeImage(al, &held);
    return r;
}

} // namespace

SFBResult BFB_TeethWhitening(BFBCore *core)
{
    const int32_t L = core->teethLevel;
    if (L == 0 || core->entryCount <= 0 || !core->entries)
        return SFB_NOTHING_TO_DO;
    Tables t;
    BFB_TeethLevelTable(BFB_TeethCurveY, L, t.y);
    BFB_TeethChromaTable(BFB_TeethCurveCb, L, t.cb);
    BFB_TeethChromaTable(BFB_TeethCurveCr, L, t.cr);
    SFBResult result = SFB_NOTHING_TO_DO;
    for (int32_t i = 0; i < core->entryCount; ++i) {
        const BFBFaceEntry &e = core->entries[i];
        if (e.face.size == BFB_FACE_ENTRY_SIZE)
            continue; // a region entry of skin smoothing, not a face
        const SFBResult r = whitenFace(core, e, t);
        if (r == SFB_OK)
            result = SFB_OK;
        else if (r != SFB_NOTHING_TO_DO)
            return r;
    }
    return result;
}
