#pragma once
// How brightly a face is lit and in what colour of light, so teeth whitening
// sizes its lift to the mouth's own light (teeth in the shade of their face
// are lifted less than teeth lit as the face is) and whitens toward the white
// the photo shows in that light rather than toward grey.

#include <cstdint>

#include "faceengine/sfbengine.h"

// The face's light: the luma that nine tenths of the skin-coloured pixels
// (warmer than grey) of the middle of the face box stay under, its lit skin
// without the shine on it (the eyes' whites and the teeth are not warm). At
// most about 200 x 200 pixels are read. 0 when the box holds too few such
// pixels or the image is not one of the six YCbCr formats.
int32_t BFB_FaceLight(const SFBImage *image, const BFBRect &face);

// The colour of the light on a face as the whites of its eyes show it: the
// chroma differences from grey per luma level (Cb - 128 and Cr - 128 over Y)
// of a white lit by it. Both 0 when unknown.
struct BFBLightColour {
    double blue = 0, red = 0;
};

// The light's colour read from the whites of the eyes inside each eye's
// opening (points 12..17 and 18..23, each a ring round the lids): the median
// colour per luma of the least coloured quarter of the openings' lighter
// pixels (their lightest three tenths). The read counts only when it is
// sound: enough such pixels, less coloured per luma than three quarters of
// the face's skin (`face`'s middle, as BFB_FaceLight reads it) and lit at
// least half as the skin is (a squinted or blurred eye shows lashes, lids
// and skin, darker or as coloured as the skin, and tells nothing). A warm
// white (blue under grey, red over it) is kept; a read colder than grey on
// either axis is taken as grey on it, so a cold read never turns teeth blue.
// Unknown without the points, without skin or with an unsound read, or for
// an image not in one of the six YCbCr formats.
BFBLightColour BFB_EyeWhiteColour(const SFBImage *image, const BFBRect &face, const BFBPoint *landmarks,
                                  uint32_t count);
