#pragma once
// How brightly a face is lit, so teeth whitening sizes its lift to the
// mouth's own light: teeth in the shade of their face are lifted less than
// teeth lit as the face is.

#include <cstdint>

#include "faceengine/sfbengine.h"

// The face's light: the luma that nine tenths of the skin-coloured pixels
// (warmer than grey) of the middle of the face box stay under, its lit skin
// without the shine on it (the eyes' whites and the teeth are not warm). At
// most about 200 x 200 pixels are read. 0 when the box holds too few such
// pixels or the image is not one of the six YCbCr formats.
int32_t BFB_FaceLight(const SFBImage *image, const BFBRect &face);
