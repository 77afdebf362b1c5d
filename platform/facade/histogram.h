#pragma once

#include <cstdint>

struct PlatformImage;
struct PlatformRect;

// The display histogram of an image view: red, green, blue and luminance,
// 256 bins each, scaled into bytes for drawing.
class Histogram
{
  public:
    // Counts the pixels of `rect` (preview pixels, clipped to the image; null:
    // the whole image) and writes red into out[0..255], green, blue and
    // luminance after it. Smoothing 0 scales red, green and blue together by
    // their lowest peak (the mean of four neighbouring bins) and luminance by
    // its own; smoothing above 0 smooths every histogram with a 7-tap kernel and
    // scales all four by the highest smoothed value.
    static void compute(const PlatformImage &view, const PlatformRect *rect, int smoothing,
                        uint8_t out[1024]);

    // The rectangle clipped to 0..width x 0..height: x0, y0, x1, y1 (exclusive).
    static void clipRectToImage(const PlatformRect *rect, int width, int height, int *x0, int *y0, int *x1,
                                int *y1);
};
