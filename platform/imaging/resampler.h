#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class ImageBuffer;

// High-quality bicubic resampling of three-channel images at 8 or 16 bits. When shrinking, the
// cubic kernel is widened by the scale factor so every source pixel contributes
// (no aliasing); when enlarging it interpolates. Separable, split over row bands.
class Resampler
{
  public:
    static bool resize(const ImageBuffer &src, size_t width, size_t height, ImageBuffer &dst, QString *error);

    // The same resize made a few destination rows at a time: each row is made
    // from its own source rows alone, so rows can be made as soon as their
    // source rows are final, from several threads at once, and the result
    // equals resize()'s.
    class Rows
    {
      public:
        Rows(size_t srcWidth, size_t srcHeight, size_t width, size_t height);
        ~Rows();
        Rows(const Rows &) = delete;
        Rows &operator=(const Rows &) = delete;

        // How many destination rows (from the top) the first `sourceRows`
        // source rows are enough for.
        size_t rowsReady(size_t sourceRows) const;
        // Destination rows [first, end) of `dst` (allocated at the size given,
        // the source's depth) from `src`; `scratch` is the caller's to keep.
        void make(const ImageBuffer &src, ImageBuffer &dst, size_t first, size_t end,
                  std::vector<float> &scratch) const;

      private:
        struct Plan;
        std::unique_ptr<Plan> m_plan;
    };

    // The size of the preview: fitted into a side x side square keeping the
    // aspect, never enlarged (landscape side x trunc(side / W x H), portrait
    // trunc(side / H x W) x side).
    static void fitPreview(size_t width, size_t height, size_t side, size_t *outWidth, size_t *outHeight);
};
