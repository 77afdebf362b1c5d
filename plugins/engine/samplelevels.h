#ifndef LUMETTA_PLUGINS_ENGINE_SAMPLELEVELS_H
#define LUMETTA_PLUGINS_ENGINE_SAMPLELEVELS_H

// The luminance of a photo's samples (every few pixels) in a histogram whose
// bins are finer toward black, where the readings of a photo's blacks look:
// the levels that bound its darkest and brightest shares.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "plugins/engine/colourmath.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

class SampleLevels
{
  public:
    // About `samples` pixels of the image, evenly spaced.
    SampleLevels(const LinearImage &image, size_t samples)
        : step_(std::max<size_t>(1, image.r.size() / samples)), histogram_(kBins, 0)
    {
        for (size_t i = 0; i < image.r.size(); i += step_, ++count_)
            histogram_[static_cast<size_t>(bin(luminance(image.r[i], image.g[i], image.b[i])))]++;
    }

    // Every step-th pixel is a sample.
    size_t step() const { return step_; }
    size_t count() const { return count_; }

    // The bin of a linear luminance.
    static int bin(float y)
    {
        return std::clamp(static_cast<int>(std::sqrt(std::max(0.0f, y)) * kBins), 0, kBins - 1);
    }

    // The bin up to which the darkest one in `share` samples lie.
    int darkest(size_t share) const
    {
        int k = 0;
        for (size_t below = 0; k < kBins - 1; ++k) {
            below += histogram_[static_cast<size_t>(k)];
            if (below * share >= count_)
                break;
        }
        return k;
    }

    // The bin from which the brightest one in `share` samples lie.
    int brightest(size_t share) const
    {
        int k = kBins - 1;
        for (size_t above = 0; k > 0; --k) {
            above += histogram_[static_cast<size_t>(k)];
            if (above * share >= count_)
                break;
        }
        return k;
    }

  private:
    static constexpr int kBins = 4096;
    size_t step_;
    size_t count_ = 0;
    std::vector<unsigned> histogram_;
};

} // namespace lumetta::engine

#endif
