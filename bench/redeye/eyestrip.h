#pragma once

// An eyes-only crop of a face, as a close-up of the eyes is framed (both eyes
// with their lids and some skin, no nose or mouth, so no face is found in
// it), enlarged to a given width at least, with the flash pupils painted into
// those eyes carried into its pixels.

#include <QImage>
#include <QVector>

#include "bench/redeye/flashpupil.h"
#include "bench/redeye/truthfaces.h"

struct EyeStrip {
    QImage image;               // RGB888
    QImage unpainted;           // the same strip before the pupils were painted
    QVector<FlashPupil> pupils; // the face's two painted pupils, in the strip's pixels
};

// The strip of face f (landmarks 36..47) whose painted pupils are `first` and
// `second`, cut from `photo` and from the same photo `unpainted`; an empty
// image when the strip would leave the photo.
EyeStrip eyeStrip(const QImage &photo, const QImage &unpainted, const FacePoints &f, const FlashPupil &first,
                  const FlashPupil &second, int width);
