#pragma once

#include "base/pixelview.h"
#include "platform/apply/layerapplyblock.h"
#include "platform/faces/faceregion.h"

#include <QRect>

#include <vector>

// The steps of an apply done by the libraries of the plug-in folder (noise
// filter, correction engine, red-eye) and the face retouching. The platform object
// binds them to the loaded libraries and its analysis; tests use doubles. Each
// returns false when it failed; the image must then be as it was before the step.
class ApplySteps
{
  public:
    virtual ~ApplySteps() = default;

    virtual bool filterNoise(const lumetta::px::PixelView &image, const LayerApplyBlock &block) = 0;
    // `automaticStrength` receives the strength the engine chose, when it chose one.
    virtual bool applyEngine(const lumetta::px::PixelView &image, const LayerApplyBlock &block,
                             int *automaticStrength) = 0;
    virtual bool correctRedEye(const lumetta::px::PixelView &image) = 0;

    // Face retouching works face by face: the regions (in image pixels) the
    // faces occupy, with room for their retouching; none when no face was found.
    // A block asking for all-skin smoothing gets one region: the whole photo.
    virtual std::vector<FaceRegion> faceRegions(const lumetta::px::PixelView &image,
                                                const LayerApplyBlock &block) = 0;
    // Retouches the face of `where` in `region`, a copy of where.area of the
    // image only, so nothing else of the photo can change; a region that is
    // the whole image is the image itself. A retouch that fails writes nothing.
    virtual bool retouchFace(const lumetta::px::PixelView &region, const FaceRegion &where,
                             const LayerApplyBlock &block) = 0;
};
