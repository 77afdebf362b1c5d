#ifndef LUMETTA_PLUGINS_REDEYE_PUPILFINDER_H
#define LUMETTA_PLUGINS_REDEYE_PUPILFINDER_H

// Finds red-eye pupils in a whole image, with no face or eye given: round
// blobs of a pupil's red ringed by a far less red iris, in pairs side by side
// at an eye distance, an eye's white beside one of them at least, skin
// above or below each and one face's skin around them, and each confirmed
// by the search in the eye opening the pair's distance gives (eyepupil.h).
// Red things that are no pupils (berries, lights, flowers, red dots on
// skin, red marks on a painted machine) lack the iris, the white or the
// skin, or come in clusters.

#include <vector>

#include "base/pixelview.h"
#include "plugins/redeye/pupilkinds.h"

namespace lumetta::redeye
{

struct Pupil {
    float centreX = 0, centreY = 0; // pixels of the searched image
    float radius = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bounding box, inclusive
    int score = 0;                      // 0..100
    float floorLead = 0;                // the eye's own red lead, which its correction keeps
    bool arc = false;   // its disc is the one a crescent's rim (arcdisc.h), or red and glow together, imply
    float raisedBy = 0; // how far its middle lies above the one its red gave (a pupil under the upper lid)
};

struct FinderOptions {
    bool red = true;   // deep red pupils (red 1.8 times green and blue or more)
    bool pink = true;  // lighter, pinkish pupils (under 1.8 times)
    bool pairs = true; // only pupils with a partner; without, each judged alone, its eyes taken as level
};

std::vector<Pupil> findPupils(const px::PixelView &view, const FinderOptions &options);

} // namespace lumetta::redeye

#endif
