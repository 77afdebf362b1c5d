#ifndef LUMETTA_PLUGINS_ENGINE_CASTESTIMATE_H
#define LUMETTA_PLUGINS_ENGINE_CASTESTIMATE_H

// Estimates the colour of the light from a linear-light copy of a photo: a
// grey-world start refined by a robust mean over the near-neutral surfaces
// (each round weighs pixels by their log-chroma distance from the current
// estimate, so coloured objects drop out), blended with the white patch when
// the two agree.

#include "plugins/engine/linearimage.h"

namespace lumetta::engine {

struct CastEstimate {
    float u = 0.0f;   // ln(R/G) of a neutral surface under this light
    float v = 0.0f;   // ln(B/G)
};

CastEstimate estimateCast(const LinearImage& image);

} // namespace lumetta::engine

#endif
