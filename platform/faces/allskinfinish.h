#pragma once

#include "platform/faces/facepasses.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

class FaceImage;
class FaceZoneMask;
struct PlatformImage;

// The end of an all-skin retouch as one pass over the photo: the engine's
// all-skin result keeps smoothing's texture and hue, is held to the skin by
// the skin gate's weights, gets each face's own retouching laid over it, and
// what then differs from the photo as it was converted is written into the
// RGB view. It runs strip by strip of rows, so each plane is read once and
// the result is never stored whole, and gives the pixels of those steps run
// one after the other over the whole image (FacePasses::confine,
// SkinGate::hold, FaceImage::blendFrom, FaceImage::addChanges).
class AllSkinFinish
{
  public:
    // Smoothing's rule for the all-skin change, applied first.
    void keepTexture(const FacePasses::TextureRule &rule);
    // The skin gate's weights (SkinGate::weights of the photo as it was),
    // one per chroma block; they must outlive write().
    void holdToSkin(const uint8_t *weights);
    // A face's own retouching, `part` an area of the image at `at` (x and y
    // even), laid over the image where `mask` (in the part's pixels) weighs
    // it, after the faces added before; both must outlive write().
    void overlay(const FaceImage &part, const QPoint &at, const FaceZoneMask &mask);
    // Finishes `after` (the engine's all-skin result, converted from
    // `destination` as `before`, the same size) and adds what changed to
    // `destination`, rows above `firstRow` left alone.
    void write(const FaceImage &before, const FaceImage &after, const PlatformImage &destination, bool bgr,
               int firstRow) const;

  private:
    struct Overlay {
        const FaceImage *part;
        QPoint at;
        const FaceZoneMask *mask;
        QRect where; // in the image: the mask's bounds inside the part
    };
    bool m_texture = false;
    FacePasses::TextureRule m_rule;
    const uint8_t *m_weights = nullptr;
    std::vector<Overlay> m_overlays;
};
