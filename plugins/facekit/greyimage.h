#pragma once
// The kit works on luma only: every image it is handed becomes one 8-bit grey
// plane first.

#include <dlib/array2d.h>

#include "base/facekitapi.h"

namespace facekit
{

using GreyImage = dlib::array2d<unsigned char>;

// The luma of a detector image by its format code; false for an unknown
// code, a missing plane or a size of 0 or less.
bool greyFromDetectorImage(const FKDetectorImage &image, GreyImage &out);
// A grey kit image (format 0x40000001); false when it is not one.
bool greyFromKitImage(const FKImage &image, GreyImage &out);

// The image at half its size, each pixel the rounded mean of the two by two
// it covers (an odd last row or column is left out): pixel (x, y) of the half
// is centred on (2x + 0.5, 2y + 0.5) of the whole.
void halvedGrey(const GreyImage &whole, GreyImage &half);

} // namespace facekit
