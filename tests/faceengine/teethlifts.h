#pragma once
// What the teeth whitening tests share: the rig's face given the portrait's
// inner lips, a picture's planes to compare against after a step, a softened
// picture, the opening's rows, each pixel's L* lift from whitening and a
// mouth repainted in one colour.

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceengine/pipeline/bfblipsteps.h"
#include "portraitrig.h"

namespace
{

// The face of the rig takes the portrait's inner lips (60..67 of the 68 points)
// in the engine's slots: 62..64 the upper ones and 65..67 the lower ones, each
// from the image-left corner. Without a lip trace the teeth are found between them.
inline void giveInnerLips(PortraitRig &r, const SyntheticPortrait &p)
{
    const int inner[6][2] = {{62, 61}, {63, 62}, {64, 63}, {65, 67}, {66, 66}, {67, 65}};
    for (const auto &k : inner)
        r.rig.landmarks[0][size_t(k[0])] = p.points(0)[size_t(k[1])];
}

// CIE L*, b* and (when asked) a* of an engine pixel (full-range YCbCr), for
// the photographer's view.
inline void labOf(int Y, int Cb, int Cr, double &L, double &bStar, double *aStar = nullptr)
{
    const double r = std::clamp(Y + 1.402 * (Cr - 128), 0.0, 255.0) / 255;
    const double g = std::clamp(Y - 0.344136 * (Cb - 128) - 0.714136 * (Cr - 128), 0.0, 255.0) / 255;
    const double b = std::clamp(Y + 1.772 * (Cb - 128), 0.0, 255.0) / 255;
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double R = lin(r), G = lin(g), B = lin(b);
    const double y = 0.2126 * R + 0.7152 * G + 0.0722 * B, z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.089;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    L = 116 * f(y) - 16;
    bStar = 200 * (f(y) - f(z));
    if (aStar)
        *aStar = 500 * (f((0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047) - f(y));
}

// Every pixel's Y, Cb and Cr in turn, to compare against after a step.
template <typename Planes> std::vector<int> ycbcrOf(Planes &img, int w, int h)
{
    std::vector<int> out(size_t(w * h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x) * 3;
            out[i] = img.luma(x, y);
            out[i + 1] = img.cb(x, y);
            out[i + 2] = img.cr(x, y);
        }
    return out;
}

// Pixels (R, G, B) softened as a soft photo is: two box means of side
// 2 * radius + 1, across then down, each channel alone.
inline std::vector<uint8_t> softened(std::vector<uint8_t> out, int w, int h, int radius)
{
    std::vector<uint8_t> tmp(out.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int across = 0; across < 2; ++across) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        int sum = 0, n = 0;
                        for (int k = -radius; k <= radius; ++k) {
                            const int u = across ? x + k : x, v = across ? y : y + k;
                            if (u < 0 || v < 0 || u >= w || v >= h)
                                continue;
                            sum += out[size_t(v * w + u) * 3 + size_t(c)];
                            ++n;
                        }
                        tmp[size_t(y * w + x) * 3 + size_t(c)] = uint8_t((sum + n / 2) / n);
                    }
            out.swap(tmp);
        }
    }
    return out;
}

// Each column's top and bottom row of the portrait's mouth opening (h and -1
// in a column it does not reach).
inline void openingRows(const SyntheticPortrait &p, std::vector<int> &top, std::vector<int> &bottom)
{
    const int w = p.width(), h = p.height();
    top.assign(size_t(w), h);
    bottom.assign(size_t(w), -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (p.masks().opening[size_t(y * w + x)])
                top[size_t(x)] = std::min(top[size_t(x)], y),
                bottom[size_t(x)] = std::max(bottom[size_t(x)], y);
}

// Each pixel's L* lift when the rig's w x h picture is whitened at `level`
// as its face stands (the picture's Y, Cb and Cr before into `before`); empty
// when the step fails.
inline std::vector<double> whitenedLifts(PortraitRig &r, int w, int h, int level, std::vector<int> &before)
{
    before = ycbcrOf(r.rig.img, w, h);
    r.rig.core()->teethLevel = level;
    if (BFB_TeethWhitening(r.rig.core()) != SFB_OK)
        return {};
    std::vector<double> lifts(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            double L0, b0, L1, b1;
            labOf(before[i * 3], before[i * 3 + 1], before[i * 3 + 2], L0, b0);
            labOf(r.rig.img.luma(x, y), r.rig.img.cb(x, y), r.rig.img.cr(x, y), L1, b1);
            lifts[i] = L1 - L0;
        }
    return lifts;
}

// The portrait's lips' median luma outside its mouth's opening (over
// lipPixels pixels) and the opening's top and bottom rows.
struct MouthRows {
    double lipLuma = 0;
    size_t lipPixels = 0;
    int top = 0, bottom = -1;
};

MouthRows mouthRowsOf(const SyntheticPortrait &p)
{
    const int w = p.width(), h = p.height();
    const std::vector<uint8_t> &opening = p.masks().opening, &lips = p.masks().lips;
    const std::vector<uint8_t> rgb = p.rgb();
    std::vector<double> lipLumas;
    MouthRows out;
    out.top = h;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t *c = &rgb[size_t(i) * 3];
        if (lips[size_t(i)] && !opening[size_t(i)])
            lipLumas.push_back(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
        if (opening[size_t(i)])
            out.top = std::min(out.top, i / w), out.bottom = std::max(out.bottom, i / w);
    }
    out.lipPixels = lipLumas.size();
    if (!lipLumas.empty()) {
        std::nth_element(lipLumas.begin(), lipLumas.begin() + ptrdiff_t(lipLumas.size() / 2), lipLumas.end());
        out.lipLuma = lipLumas[lipLumas.size() / 2];
    }
    return out;
}

// Every pixel of `rgb` repainted in one warm chroma (a mouth blurred into one
// colour with its face) at the luma lumaAt(index, own luma) gives it.
template <typename LumaAt> void paintOneColour(std::vector<uint8_t> &rgb, const LumaAt &lumaAt)
{
    const double cb = -15, cr = 26;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        uint8_t *c = &rgb[i * 3];
        const double Y = lumaAt(int(i), 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
        const double v[3] = {Y + 1.402 * cr, Y - 0.344136 * cb - 0.714136 * cr, Y + 1.772 * cb};
        for (int k = 0; k < 3; ++k)
            c[k] = uint8_t(std::clamp(std::lround(v[k]), 0L, 255L));
    }
}

} // namespace
