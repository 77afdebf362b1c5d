#include "faceengine/pipeline/bfbteethlight.h"

#include <algorithm>

#include "faceengine/image/bfbyuvaccess.h"

namespace
{
// A pixel is skin-coloured when its red difference is above grey by this
// much and its blue difference under grey: skin, lips and the mouth, not the
// neutral whites of the eyes and the teeth, nor a grey or blue backdrop.
constexpr int kWarm = 4;
// Fewer skin-coloured pixels than this tell no light.
constexpr int64_t kFewest = 64;
} // namespace

int32_t BFB_FaceLight(const SFBImage *image, const BFBRect &face)
{
    BFBYuvAccess yuv;
    if (!image || !yuv.bind(image) || face.width <= 0 || face.height <= 0)
        return 0;
    // The middle three quarters of the box: the edges hold hair and backdrop.
    const int32_t x0 = std::max(0, face.x + face.width / 8), y0 = std::max(0, face.y + face.height / 8);
    const int32_t x1 = std::min(image->width, face.x + face.width - face.width / 8);
    const int32_t y1 = std::min(image->height, face.y + face.height - face.height / 8);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const int32_t step = std::max(1, std::max(x1 - x0, y1 - y0) / 200);
    int64_t histogram[256] = {}, count = 0;
    for (int32_t y = y0; y < y1; y += step) {
        const uint8_t *luma = yuv.lumaRow(y), *cb = yuv.cbRow(y), *cr = yuv.crRow(y);
        for (int32_t x = x0; x < x1; x += step)
            if (cr[yuv.crByte(x)] >= 128 + kWarm && cb[yuv.cbByte(x)] < 128) {
                ++histogram[luma[yuv.lumaByte(x)]];
                ++count;
            }
    }
    if (count < kFewest)
        return 0;
    int64_t under = 0;
    for (int32_t v = 0; v < 256; ++v)
        if ((under += histogram[v]) * 10 >= count * 9)
            return v;
    return 255;
}
