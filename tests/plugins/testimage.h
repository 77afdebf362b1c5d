#ifndef LUMETTA_TESTS_PLUGINS_TESTIMAGE_H
#define LUMETTA_TESTS_PLUGINS_TESTIMAGE_H

// Small images the plug-in tests make themselves: interleaved 8- or 16-bit
// pixels in either channel order, three or four channels, rows padded so that
// stride handling is exercised, set and read as encoded R, G, B in 0..1.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/pixelview.h"

namespace lumetta::test
{

struct TestImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    bool sixteenBit = false;
    bool rgbOrder = false;
    std::ptrdiff_t stride = 0;
    std::vector<std::uint8_t> bytes;

    TestImage() = default;
    TestImage(int w, int h, int ch = 3, bool sixteen = false, bool rgb = false, int padding = 4)
        : width(w), height(h), channels(ch), sixteenBit(sixteen), rgbOrder(rgb)
    {
        stride = static_cast<std::ptrdiff_t>(w) * ch * (sixteen ? 2 : 1) + padding;
        stride = (stride + 3) & ~std::ptrdiff_t(3);
        bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
        // Padding and the fourth channel hold a pattern that nothing may change.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    }

    std::uint8_t *data() { return bytes.data(); }
    float maxCode() const { return sixteenBit ? 65535.0f : 255.0f; }
    int index(int x, int c) const
    {
        const int logical = (c == 0) ? (rgbOrder ? 0 : 2) : (c == 2 ? (rgbOrder ? 2 : 0) : c);
        return x * channels + logical;
    }

    void set(int x, int y, float r, float g, float b)
    {
        const float v[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            const float code = std::round(std::clamp(v[c], 0.0f, 1.0f) * maxCode());
            const size_t i = static_cast<size_t>(index(x, c));
            if (sixteenBit)
                reinterpret_cast<std::uint16_t *>(bytes.data() +
                                                  static_cast<size_t>(stride) * static_cast<size_t>(y))[i] =
                    static_cast<std::uint16_t>(code);
            else
                bytes[static_cast<size_t>(stride) * static_cast<size_t>(y) + i] =
                    static_cast<std::uint8_t>(code);
        }
    }

    float get(int x, int y, int c) const
    {
        const size_t i = static_cast<size_t>(index(x, c));
        if (sixteenBit)
            return reinterpret_cast<const std::uint16_t *>(bytes.data() + static_cast<size_t>(stride) *
                                                                              static_cast<size_t>(y))[i] /
                   65535.0f;
        return bytes[static_cast<size_t>(stride) * static_cast<size_t>(y) + i] / 255.0f;
    }

    template <typename F> void fill(F &&f)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float r, g, b;
                f(x, y, r, g, b);
                set(x, y, r, g, b);
            }
    }

    // Mean encoded luma.
    double meanLuma() const
    {
        double s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s += 0.2126 * get(x, y, 0) + 0.7152 * get(x, y, 1) + 0.0722 * get(x, y, 2);
        return s / (static_cast<double>(width) * height);
    }

    double meanChannel(int c) const
    {
        double s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s += get(x, y, c);
        return s / (static_cast<double>(width) * height);
    }

    // Largest difference of any sample, in 0..1 units.
    double maxDifference(const TestImage &o) const
    {
        double d = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    d = std::max(d, static_cast<double>(std::fabs(get(x, y, c) - o.get(x, y, c))));
        return d;
    }
};

// A deterministic hash to [0, 1) for texture and noise.
inline float hash01(int x, int y, int seed = 0)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

// A photo-like scene: sky gradient, a grey wall with texture, a skin-coloured
// disc, saturated and dull patches, deep shadows. brightness scales linear
// light (0.35 is about 1.5 EV under).
inline void scene(int x, int y, int w, int h, float brightness, float &r, float &g, float &b)
{
    auto lin = [](float e) { return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f); };
    auto enc = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    };
    const float fx = static_cast<float>(x) / static_cast<float>(w),
                fy = static_cast<float>(y) / static_cast<float>(h);
    float er, eg, eb;
    if (fy < 0.3f) { // sky
        er = 0.45f + 0.2f * fy;
        eg = 0.62f + 0.15f * fy;
        eb = 0.88f - 0.1f * fy;
    } else if (fx < 0.5f) { // textured wall
        const float t = 0.55f + 0.15f * std::sin(fx * 40.0f) * std::sin(fy * 30.0f) + 0.05f * hash01(x, y);
        er = t;
        eg = t * 0.97f;
        eb = t * 0.92f;
    } else { // shadowed foliage and earth
        const float t = 0.25f + 0.2f * fy + 0.05f * hash01(x, y, 3);
        er = t * 0.7f;
        eg = t * 1.05f;
        eb = t * 0.5f;
    }
    const float dx = fx - 0.3f, dy = fy - 0.6f;
    if (dx * dx + dy * dy < 0.015f) { // a face-like skin disc
        er = 0.87f;
        eg = 0.67f;
        eb = 0.55f;
    }
    if (fx > 0.8f && fy > 0.8f) { // a red patch
        er = 0.8f;
        eg = 0.15f;
        eb = 0.12f;
    }
    r = enc(lin(er) * brightness);
    g = enc(lin(eg) * brightness);
    b = enc(lin(eb) * brightness);
}

// The kernels' view of a whole test image.
inline px::PixelView kernelView(TestImage &img)
{
    px::PixelView v;
    v.data = img.data();
    v.width = img.width;
    v.height = img.height;
    v.stride = img.stride;
    v.channels = img.channels;
    v.sixteenBit = img.sixteenBit;
    v.rgbOrder = img.rgbOrder;
    return v;
}

} // namespace lumetta::test

#endif
