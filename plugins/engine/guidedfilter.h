#ifndef LUMETTA_PLUGINS_ENGINE_GUIDEDFILTER_H
#define LUMETTA_PLUGINS_ENGINE_GUIDEDFILTER_H

// Edge-preserving smoothing of a small plane (self-guided filter): the result
// at each point is A * value + B with A and B varying smoothly, so it can be
// carried to full size by interpolating A and B and applying them to the
// full-size values: a base layer that follows strong edges exactly and smooths
// everything else.

#include <vector>

namespace lumetta::engine
{

// Mean over the (2 radius + 1)^2 window, clipped at the borders.
std::vector<float> boxFilter(const std::vector<float> &plane, int width, int height, int radius);

struct GuidedCoefficients {
    std::vector<float> a;
    std::vector<float> b;
};

// eps: variance (in the plane's units squared) below which detail is smoothed.
GuidedCoefficients guidedFilter(const std::vector<float> &plane, int width, int height, int radius,
                                float eps);

} // namespace lumetta::engine

#endif
