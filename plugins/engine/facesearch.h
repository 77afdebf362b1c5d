#ifndef LUMETTA_PLUGINS_ENGINE_FACESEARCH_H
#define LUMETTA_PLUGINS_ENGINE_FACESEARCH_H

// The analysis's face search: the face kit's detector (the library beside this
// one) run on the reduced grey copy of the photo that the face step searches
// too (base/facesearchcopy.h), and the brightness of the faces it finds, which face-aware exposure
// steers by.

#include <cstdint>
#include <vector>

#include "base/pixelview.h"
#include "plugins/engine/engineprofile.h"
#include "plugins/engine/linearimage.h"

namespace lumetta::engine
{

// The grey copy the faces are searched on, width x height: the one the face
// step hands the kit for the same pixels (reduced to 640 pixels, or the photo
// as it is when it is no larger), so that the kit's memory of recent searches
// answers whichever of the two searches of one analysis comes second.
std::vector<uint8_t> faceSearchGrey(const px::PixelView &view, int &width, int &height);

// Faces of the image, largest first, at most max, measured in a copy
// faces[i].measuredWidth wide; -1 when the kit is missing or failed (the
// photo then counts as not searched).
int searchFaces(const px::PixelView &view, VEKFaeFace *faces, int max);

// Share of the image the faces cover and the mean log2 luminance inside them.
void measureFaces(const LinearImage &image, const VEKFaeFace *faces, int count, ProfileStats &stats);

} // namespace lumetta::engine

#endif
