/*
 * Turns the pixels of an 8-bit view into four tables of 256 bytes for drawing. compute() clips the
 * rectangle, tallies in whole numbers, then takes one of two ways to the scale that toBytes()
 * applies: the four-bin peaks, or smooth() and the highest smoothed value. No state is kept
 * between calls.
 */
#include "platform/facade/histogram.h"

#include "platform/facade/ivekplatform.h"
#include "platform/facade/platformimage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

// The largest mean of four consecutive bins.
double peakOf(const double *bins)
{
    double peak = 0.0;
    // The last window starts at bin 252. A lone bin of 400 among zeros counts as 100, so a single
    // crowded bin flattens the rest less.
    for (int i = 0; i + 3 < 256; ++i)
        peak = std::max(peak, (bins[i] + bins[i + 1] + bins[i + 2] + bins[i + 3]) / 4.0);
    return peak;
}

// Fractions are cut off. The cap is needed because one bin may exceed the four-bin mean: at scale
// 2.54, 10 gives 25 and 400 gives 255.
void toBytes(const double *values, double scale, uint8_t *out)
{
    for (int i = 0; i < 256; ++i)
        out[i] = uint8_t(std::min(255.0, scale * values[i]));
}

void smooth(const double *in, double *out)
{
    static const double taps[7] = {0.006, 0.061, 0.242, 0.383, 0.242, 0.061, 0.006};
    double sum = 0.0;
    for (double t : taps)
        sum += t;
    for (int i = 0; i < 256; ++i) {
        double v = 0.0;
        // Beyond the ends the outermost bin is repeated: bin 0 takes in[0] four times. The taps
        // add up to 1.001; dividing by their sum keeps a flat histogram flat.
        for (int k = -3; k <= 3; ++k)
            v += taps[k + 3] * in[std::clamp(i + k, 0, 255)];
        out[i] = double(float(v / sum)); // the histograms are smoothed as floats
    }
}

} // namespace

void Histogram::clipRectToImage(const PlatformRect *rect, int width, int height, int *x0, int *y0, int *x1,
                                int *y1)
{
    *x0 = 0;
    *y0 = 0;
    *x1 = width;
    *y1 = height;
    if (!rect)
        return;
    // 64 bits, as x + width may not fit into 32. A negative width counts leftwards: x 50 with
    // width -20 gives 30..50. A rectangle outside the image gives an empty range.
    const int64_t left = rect->x, top = rect->y;
    const int64_t right = left + rect->width, bottom = top + rect->height;
    *x0 = int(std::clamp<int64_t>(std::min(left, right), 0, width));
    *x1 = int(std::clamp<int64_t>(std::max(left, right), 0, width));
    *y0 = int(std::clamp<int64_t>(std::min(top, bottom), 0, height));
    *y1 = int(std::clamp<int64_t>(std::max(top, bottom), 0, height));
}

void Histogram::compute(const PlatformImage &view, const PlatformRect *rect, int smoothing, uint8_t out[1024])
{
    std::memset(out, 0, 1024);
    double counts[4][256] = {};
    // A 16-bit or empty view is not counted; its zero peaks then lead to scale 0 and 1024 zero
    // bytes.
    if (view.channels[0] && view.width > 0 && view.height > 0 && view.depth == 0) {
        int x0, y0, x1, y1;
        clipRectToImage(rect, view.width, view.height, &x0, &y0, &x1, &y1);
        const int step = view.hasAlpha || view.bytesPerPixel == 4 ? 4 : 3;
        const int ri = view.bgr ? 2 : 0, bi = view.bgr ? 0 : 2;
        // The luminance weights as tables: the same products summed in the same
        // order give the same bins as weighing each pixel, without three
        // multiplications per pixel.
        double red[256], green[256], blue[256];
        for (int v = 0; v < 256; ++v) {
            red[v] = 0.3 * v;
            green[v] = 0.59 * v;
            blue[v] = 0.11 * v;
        }
        // One thread: the count follows an apply, while the render threads
        // are busy, and bands on other cores then only wait their turn.
        uint32_t tally[1024] = {};
        for (int y = y0; y < y1; ++y) {
            const uint8_t *p = view.channels[0] + size_t(y) * size_t(view.stride) + size_t(x0) * size_t(step);
            for (int x = x0; x < x1; ++x, p += step) {
                const int r = p[ri], g = p[1], b = p[bi];
                ++tally[r];
                ++tally[256 + g];
                ++tally[512 + b];
                // Red 200, green 100, blue 50 weigh 124.5 and count in luminance bin 124; the mask
                // keeps the index inside the last table.
                ++tally[768 + (int(green[g] + red[r] + blue[b]) & 255)];
            }
        }
        for (int i = 0; i < 1024; ++i)
            counts[i / 256][i % 256] = double(tally[i]);
    }
    if (smoothing <= 0) {
        // With peaks 100, 200 and 400 the scale is 2.54, so the taller colours are cut at 255 near
        // their peaks.
        const double colourPeak = std::min({peakOf(counts[0]), peakOf(counts[1]), peakOf(counts[2])});
        const double lumPeak = peakOf(counts[3]);
        const double colourScale = colourPeak > 0.0 ? 254.0 / colourPeak : 0.0;
        const double lumScale = lumPeak > 0.0 ? 254.0 / lumPeak : 0.0;
        for (int c = 0; c < 3; ++c)
            toBytes(counts[c], colourScale, out + 256 * c);
        toBytes(counts[3], lumScale, out + 768);
        return;
    }
    double smoothed[4][256];
    double top = 0.0;
    for (int c = 0; c < 4; ++c) {
        smooth(counts[c], smoothed[c]);
        top = std::max(top, *std::max_element(smoothed[c], smoothed[c] + 256));
    }
    const double scale = top > 0.0 ? 254.0 / top : 0.0;
    for (int c = 0; c < 4; ++c)
        toBytes(smoothed[c], scale, out + 256 * c);
}
