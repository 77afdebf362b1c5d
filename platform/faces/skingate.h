#pragma once

#include "model/document/vekface.h"
#include "platform/faces/pixelblock.h"

#include <cstdint>
#include <vector>

class FaceImage;

// Holds a change made over all the skin of a photo (all-skin smoothing and
// toning) to what has the colour of the faces' own skin: a pixel whose chroma
// lies far from the chroma of the faces' cheeks (a wall, wood, fabric, sky),
// or much nearer grey than theirs (a beige wall), gets its old value back,
// with a soft edge between the two.
class SkinGate
{
  public:
    struct Face {
        const VEK_POINT *points;
        uint32_t count;
    };
    // Learns the skin's chroma from the faces' cheeks in `image`; false when
    // no face gives enough cheek.
    bool learn(const FaceImage &image, const std::vector<Face> &faces);
    // How much of a change a pixel of this chroma and luma keeps, 0..255.
    int weight(int luma, int cb, int cr) const;
    // after = before + weight x (after - before), the weights feathered over
    // `feather` chroma samples; false, with after unchanged, when memory runs out.
    bool hold(const FaceImage &before, FaceImage &after, int feather) const;
    // The feathered weights hold() uses, one per chroma block of `before`
    // ((width + 1) / 2 a row, (height + 1) / 2 rows); null when memory runs out.
    PixelBlock weights(const FaceImage &before, int feather) const;

  private:
    double m_cb = 0, m_cr = 0;
    double m_inverse[3] = {0, 0, 0}; // the inverse covariance: cb.cb, cb.cr, cr.cr
};
