#ifndef LUMETTA_PLUGINS_ENGINE_LINEARIMAGE_H
#define LUMETTA_PLUGINS_ENGINE_LINEARIMAGE_H

// A small planar copy of a photo in linear light (R, G, B planes), made by box
// averaging: what the analysis measures and what the apply's low-resolution
// fields (exposure base, local contrast base, glow) are computed from.

#include <vector>

#include "base/largeblock.h"
#include "base/pixelview.h"

namespace lumetta::engine
{

struct LinearImage {
    int width = 0;
    int height = 0;
    // A megapixel's planes: huge pages rather than fresh pages one by one.
    using Plane = std::vector<float, lumetta::px::LargeBlockAllocator<float>>;
    Plane r, g, b;

    size_t index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    }
};

// The smallest integer factor that brings width x height down to at most
// maxPixels pixels and at most maxSide on the longer side (either limit may be
// 0 for none).
int reductionFactor(int width, int height, long long maxPixels, int maxSide);

// Averages factor x factor blocks of the view in linear light (partial blocks
// at the right and bottom edges average what they hold), on up to threads
// threads by output rows. sampleStep > 1 reads only every sampleStep-th row
// and column of each block: enough for statistics, and that much less memory
// to read.
LinearImage downsampleLinear(const px::PixelView &view, int factor, int threads, int sampleStep = 1);

} // namespace lumetta::engine

#endif
