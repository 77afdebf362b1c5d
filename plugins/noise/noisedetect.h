#ifndef LUMETTA_PLUGINS_NOISE_NOISEDETECT_H
#define LUMETTA_PLUGINS_NOISE_NOISEDETECT_H

// Measures noise from the flattest parts of a photo: on a grid of 8 x 8
// blocks (at pixel scale, or at half scale for coarse noise) it takes the
// high-pass residual of each block, keeps the blocks whose luma varies least
// (where the residual is noise, not texture) and reports the median residual
// per channel, overall and per brightness bin.

#include "base/pixelview.h"
#include "plugins/noise/noiseapi.h"

namespace lumetta::noise
{

// Luma and chroma sigma (8-bit units) up to which a photo counts as clean:
// grain that fine is not seen at 100 % (it is the texture of a clean photo,
// and smoothing it away only softens the photo).
constexpr float kCleanLumaSigma = 2.0f;
constexpr float kCleanChromaSigma = 2.0f;

// Fills profile; returns NOISE_OK, NOISE_CLEAN or NOISE_ERR_NOT_MEASURED.
int detectNoise(const px::PixelView &view, int mode, NoiseProfile &profile);

} // namespace lumetta::noise

#endif
