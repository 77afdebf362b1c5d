#pragma once

#include <QString>

#include <cstddef>

class ImageBuffer;

// High-quality bicubic resampling of three-channel images at 8 or 16 bits. When shrinking, the
// cubic kernel is widened by the scale factor so every source pixel contributes
// (no aliasing); when enlarging it interpolates. Separable, split over row bands.
class Resampler
{
  public:
    static bool resize(const ImageBuffer &src, size_t width, size_t height, ImageBuffer &dst, QString *error);

    // The size of the preview: fitted into a side x side square keeping the
    // aspect, never enlarged (landscape side x trunc(side / W x H), portrait
    // trunc(side / H x W) x side).
    static void fitPreview(size_t width, size_t height, size_t side, size_t *outWidth, size_t *outHeight);
};
