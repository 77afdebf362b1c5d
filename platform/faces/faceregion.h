#pragma once

#include <QRect>
#include <QSize>

// The part of a photo one face's retouching may reach, in pixels of the image
// being corrected, with the face's place in the photo's face list.
struct FaceRegion {
    // The whole photo for every face at once (all-skin smoothing reaches skin
    // outside the faces).
    static constexpr int kAllFaces = -1;
    int face = 0;
    QRect area;
    QSize imageSize; // the whole image the area lies in
};
