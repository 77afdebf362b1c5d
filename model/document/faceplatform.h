#pragma once

#include "model/document/vekface.h"

#include <QList>

class QByteArray;
class QImage;

// The operations of a photo's platform facade that the face list model and the
// face selection panel use. The platform facade implements it; tests script
// faces through a stand-in. Results are the platform's: 0 success, negative
// failure, -3 no image.
class FacePlatform
{
  public:
    virtual ~FacePlatform() = default;

    // The photo's faces as the caller's own copies.
    virtual int getFaces(QList<VEK_FACE> *faces) = 0;
    // Adds count faces; the platform writes each new face's identifier into
    // the record and derives its geometry from the eyes.
    virtual int addFace(VEK_FACE *face, int count) = 0;
    virtual int updateFace(VEK_FACE *face) = 0;
    // Detects the faces again, dropping those set by hand.
    virtual int redetectFaces() = 0;
    virtual int image(QImage &out, bool uncorrected, bool fullSize) = 0;
    virtual int rawInfo(bool *found, QByteArray *lens, QByteArray *secondLens, int *width, int *height) = 0;
    // Box and roll angle of a face from its two eyes.
    virtual void faceGeometry(VEK_FACE *face) = 0;
};
