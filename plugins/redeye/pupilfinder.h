#ifndef LUMETTA_PLUGINS_REDEYE_PUPILFINDER_H
#define LUMETTA_PLUGINS_REDEYE_PUPILFINDER_H

// Finds red-eye pupils: connected blobs of strongly red pixels that are round,
// compact, small against the photo and ringed by colours that are not red
// (iris, white of the eye, skin). A large red area fails on size, shape or
// ring; a pupil with a partner at eye distance scores higher.

#include <vector>

#include "base/pixelview.h"

namespace lumetta::redeye
{

struct Pupil {
    float centreX = 0, centreY = 0; // pixels of the searched image
    float radius = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounding box, inclusive
    int score = 0;                      // 0..100
};

struct FinderOptions {
    bool red = true;   // deep red pupils
    bool pink = true;  // lighter, pinkish pupils
    bool pairs = true; // favour pupils with a partner
};

// Redness of a pixel in 8-bit units: how far red stands above green and blue.
inline float redness(float r, float g, float b)
{
    return r - (g > b ? g : b);
}

std::vector<Pupil> findPupils(const px::PixelView &view, const FinderOptions &options);

} // namespace lumetta::redeye

#endif
