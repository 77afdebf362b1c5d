/*
 * Finishes a developed 16-bit R, G, B image: shadows are lifted, a contrast table is built and
 * looked up, and detail is sharpened. Nothing is kept between calls. Strides count bytes, not
 * samples, so rows are reached through a byte pointer. The lift and the lookup overwrite the
 * image; sharpening writes to a second one.
 */
#include "plugins/rawengine/rawfinish.h"

#include <algorithm>
#include <cmath>

namespace RawFinish
{

void fillLight(uint16_t *pixels, size_t width, size_t stride, size_t firstRow, size_t endRow, double amount,
               double range)
{
    const double strength = std::clamp(amount, 0.0, 100.0) / 100.0;
    const double r = std::clamp(range, 0.01, 1.0);
    if (strength <= 0.0)
        return;
    for (size_t y = firstRow; y < endRow; ++y) {
        uint16_t *p = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(pixels) + y * stride);
        for (size_t x = 0; x < width; ++x, p += 3) {
            const double lum = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 65535.0;
            // Black would divide by zero at the gain below.
            if (lum >= r || lum <= 0.0)
                continue;
            const double t = lum / r;
            // Lift most in the middle of the shadows, nothing at black or at the range.
            const double lifted = lum + strength * r * t * (1.0 - t) * (1.0 - t) * 1.5;
            // At strength 1 and r 0.25, a luminance of 0.125 is lifted to about 0.172, so all
            // three channels are multiplied by 1.375.
            const double gain = lifted / lum;
            for (int c = 0; c < 3; ++c)
                p[c] = uint16_t(std::min(65535.0, p[c] * gain + 0.5));
        }
    }
}

void contrastCurve(int contrast, uint16_t *table)
{
    // f(t) = t + a t (1 - t)(2t - 1) stays monotonic for a in [-2, 1].
    const double a = 0.9 * std::clamp(contrast, -100, 100) / 100.0;
    // Contrast 100 gives a = 0.9, which moves 0.75 up to 0.834 and 0.25 down to 0.166; 0, 0.5 and
    // 1 stay put.
    for (int i = 0; i < 65536; ++i) {
        const double t = i / 65535.0;
        const double v = t + a * t * (1.0 - t) * (2.0 * t - 1.0);
        table[i] = uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
    }
}

void applyCurve(uint16_t *pixels, size_t width, size_t stride, size_t firstRow, size_t endRow,
                const uint16_t *table)
{
    for (size_t y = firstRow; y < endRow; ++y) {
        uint16_t *p = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(pixels) + y * stride);
        for (size_t i = 0; i < width * 3; ++i)
            p[i] = table[p[i]];
    }
}

void sharpen(const uint16_t *source, uint16_t *target, size_t width, size_t height, size_t stride,
             size_t firstRow, size_t endRow, int amount)
{
    const double k = std::clamp(amount, 0, 100) / 10.0;
    // One 8-bit step is 257 in 16 bits, so this is two such steps.
    const int threshold = 2 * 257;
    auto row = [&](const uint16_t *base, size_t y) {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(base) + y * stride);
    };
    for (size_t y = firstRow; y < endRow; ++y) {
        // Edge pixels stand in for neighbours outside the image. The limit is height, not endRow,
        // so a range also reads source rows next to its own.
        const uint16_t *up = row(source, y > 0 ? y - 1 : y);
        const uint16_t *mid = row(source, y);
        const uint16_t *down = row(source, y + 1 < height ? y + 1 : y);
        uint16_t *out = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(target) + y * stride);
        for (size_t x = 0; x < width; ++x) {
            const size_t l = (x > 0 ? x - 1 : x) * 3, c = x * 3, r = (x + 1 < width ? x + 1 : x) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const int blur =
                    (up[l + ch] + 2 * up[c + ch] + up[r + ch] + 2 * mid[l + ch] + 4 * mid[c + ch] +
                     2 * mid[r + ch] + down[l + ch] + 2 * down[c + ch] + down[r + ch] + 8) /
                    16;
                // Amount 3 gives k = 0.3: a sample of 30000 over a blur of 29000 becomes 30300.
                const int diff = int(mid[c + ch]) - blur;
                int v = mid[c + ch];
                if (diff > threshold || diff < -threshold)
                    v = int(std::lround(mid[c + ch] + k * diff));
                out[c + ch] = uint16_t(std::clamp(v, 0, 65535));
            }
        }
    }
}

} // namespace RawFinish
