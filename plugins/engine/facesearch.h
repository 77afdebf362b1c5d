#ifndef LUMETTA_PLUGINS_ENGINE_FACESEARCH_H
#define LUMETTA_PLUGINS_ENGINE_FACESEARCH_H

// The analysis's face search: the face kit's detector (the library beside this
// one) run on a 320-pixel grey copy of the analysed image, and the brightness
// of the faces it finds, which face-aware exposure steers by.

#include "plugins/engine/engineprofile.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// Faces of the image, largest first, at most max, measured in a copy
// faces[i].measuredWidth wide; -1 when the kit is missing or failed (the
// photo then counts as not searched).
int searchFaces(const LinearImage &image, VEKFaeFace *faces, int max);

// Share of the image the faces cover and the mean log2 luminance inside them.
void measureFaces(const LinearImage &image, const VEKFaeFace *faces, int count, ProfileStats &stats);

} // namespace lumetta::engine

#endif
