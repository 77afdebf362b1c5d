#include "faceengine/pipeline/bfbteethlight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/image/bfbyuvaccess.h"
#include "faceengine/util/bfbmath.h"

namespace
{
// A pixel is skin-coloured when its red difference is above grey by this
// much and its blue difference under grey: skin, lips and the mouth, not the
// neutral whites of the eyes and the teeth, nor a grey or blue backdrop.
constexpr int kWarm = 4;
// Fewer skin-coloured pixels than this tell no light.
constexpr int64_t kFewest = 64;

// Calls visit(Y, Cb - 128, Cr - 128) for the skin-coloured pixels of the
// middle three quarters of the face box (the edges hold hair and backdrop),
// at most about 200 x 200 of them; false when that box is empty.
template <typename Visit>
bool visitSkin(const BFBYuvAccess &yuv, const SFBImage *image, const BFBRect &face, Visit visit)
{
    const int32_t x0 = std::max(0, face.x + face.width / 8), y0 = std::max(0, face.y + face.height / 8);
    const int32_t x1 = std::min(image->width, face.x + face.width - face.width / 8);
    const int32_t y1 = std::min(image->height, face.y + face.height - face.height / 8);
    if (x1 <= x0 || y1 <= y0)
        return false;
    const int32_t step = std::max(1, std::max(x1 - x0, y1 - y0) / 200);
    for (int32_t y = y0; y < y1; y += step) {
        const uint8_t *luma = yuv.lumaRow(y), *cb = yuv.cbRow(y), *cr = yuv.crRow(y);
        for (int32_t x = x0; x < x1; x += step) {
            const int u = cb[yuv.cbByte(x)] - 128, v = cr[yuv.crByte(x)] - 128;
            if (v >= kWarm && u < 0)
                visit(int(luma[yuv.lumaByte(x)]), u, v);
        }
    }
    return true;
}
} // namespace

int32_t BFB_FaceLight(const SFBImage *image, const BFBRect &face)
{
    BFBYuvAccess yuv;
    if (!image || !yuv.bind(image) || face.width <= 0 || face.height <= 0)
        return 0;
    int64_t histogram[256] = {}, count = 0;
    if (!visitSkin(yuv, image, face, [&](int Y, int, int) {
            ++histogram[Y];
            ++count;
        }))
        return 0;
    if (count < kFewest)
        return 0;
    int64_t under = 0;
    for (int32_t v = 0; v < 256; ++v)
        if ((under += histogram[v]) * 10 >= count * 9)
            return v;
    return 255;
}

namespace
{
// The whites of the eyes hold less than this share of the skin's colour per
// luma; a read holding more has read the lids or the skin round the eye.
constexpr double kWhiteOfSkin = 0.75;
// Fewer whites than this in the two openings tell no light.
constexpr size_t kFewestWhites = 24;

struct Sample {
    int Y, u, v;
};

double medianOf(std::vector<double> &v)
{
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The skin's median luma and colour per luma in the middle of the face box;
// false with too few skin pixels.
bool skinColour(const BFBYuvAccess &yuv, const SFBImage *image, const BFBRect &face, double &luma,
                double &blue, double &red)
{
    std::vector<double> lumas, blues, reds;
    const bool boxed = visitSkin(yuv, image, face, [&](int Y, int u, int v) {
        if (Y > 0) {
            lumas.push_back(Y);
            blues.push_back(double(u) / Y);
            reds.push_back(double(v) / Y);
        }
    });
    if (!boxed)
        return false;
    if (int64_t(lumas.size()) < kFewest)
        return false;
    luma = medianOf(lumas);
    blue = medianOf(blues);
    red = medianOf(reds);
    return true;
}
} // namespace

BFBLightColour BFB_EyeWhiteColour(const SFBImage *image, const BFBRect &face, const BFBPoint *L,
                                  uint32_t count)
{
    BFBYuvAccess yuv;
    double skinLuma = 0, skinBlue = 0, skinRed = 0;
    if (!image || !L || count < 24 || !yuv.bind(image) || face.width <= 0 || face.height <= 0 ||
        !skinColour(yuv, image, face, skinLuma, skinBlue, skinRed))
        return {};
    std::vector<Sample> opening;
    for (int first : {12, 18}) {
        const BFBPoint *ring = L + first;
        int32_t x0 = image->width, y0 = image->height, x1 = -1, y1 = -1;
        for (int k = 0; k < 6; ++k) {
            if (ring[k].x == 0 && ring[k].y == 0)
                return {};
            x0 = std::min(x0, ring[k].x), x1 = std::max(x1, ring[k].x);
            y0 = std::min(y0, ring[k].y), y1 = std::max(y1, ring[k].y);
        }
        x0 = std::max(0, x0), y0 = std::max(0, y0);
        x1 = std::min(image->width - 1, x1), y1 = std::min(image->height - 1, y1);
        // At most about 100 pixels across an opening are read.
        const int32_t step = std::max(1, (x1 - x0) / 100);
        for (int32_t y = y0; y <= y1; y += step) {
            const uint8_t *l = yuv.lumaRow(y), *cb = yuv.cbRow(y), *cr = yuv.crRow(y);
            for (int32_t x = x0; x <= x1; x += step)
                if (BFB_InsideRing(ring, 6, x + 0.5, y + 0.5))
                    opening.push_back({l[yuv.lumaByte(x)], cb[yuv.cbByte(x)] - 128, cr[yuv.crByte(x)] - 128});
        }
    }
    if (opening.size() < kFewestWhites)
        return {};
    std::vector<int> lumas;
    for (const Sample &s : opening)
        lumas.push_back(s.Y);
    std::nth_element(lumas.begin(), lumas.begin() + ptrdiff_t(lumas.size() * 7 / 10), lumas.end());
    const int lighter = lumas[lumas.size() * 7 / 10];
    const double skin = std::hypot(skinBlue, skinRed);
    // The openings' lighter pixels, least coloured per luma first.
    std::vector<std::pair<double, Sample>> lit;
    for (const Sample &s : opening)
        if (s.Y >= lighter && s.Y > 0)
            lit.push_back({std::hypot(s.u, s.v) / s.Y, s});
    const size_t whites = lit.size() / 4;
    if (whites < kFewestWhites)
        return {};
    std::nth_element(lit.begin(), lit.begin() + ptrdiff_t(whites), lit.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<double> whiteLumas, blues, reds, colours;
    for (size_t k = 0; k < whites; ++k) {
        const Sample &s = lit[k].second;
        whiteLumas.push_back(s.Y);
        blues.push_back(double(s.u) / s.Y);
        reds.push_back(double(s.v) / s.Y);
        colours.push_back(lit[k].first);
    }
    if (medianOf(colours) >= kWhiteOfSkin * skin || 2 * medianOf(whiteLumas) < skinLuma)
        return {};
    return {std::min(0.0, medianOf(blues)), std::max(0.0, medianOf(reds))};
}
