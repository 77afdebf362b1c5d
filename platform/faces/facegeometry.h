#pragma once

#include "model/document/vekface.h"

#include <vector>

// Face boxes and eye positions in the units of the analysed image.
class FaceGeometry
{
  public:
    // Roll angle and a square box from the two eyes: side 2.2 eye distances,
    // centred half an eye distance below the eyes' midpoint, towards the mouth.
    static void fromEyes(VEK_FACE &face);

    // Estimates the eyes that are (0, 0): from landmarks 12-17 / 18-23 when
    // there are enough, else from the other eye or the box. An estimate is kept
    // only when it lies strictly inside the box.
    static void fillEyePositions(VEK_FACE *faces, int count);

    // A copy of the faces at another image size (coordinates times newSide /
    // analysisSide, truncating) that owns copies of the landmark arrays.
    class Scaled
    {
      public:
        Scaled(const VEK_FACE *faces, int count, int newSide, int analysisSide);
        Scaled(const Scaled &) = delete;
        Scaled &operator=(const Scaled &) = delete;
        VEK_FACE *faces() { return m_faces.data(); }
        int count() const { return int(m_faces.size()); }

      private:
        std::vector<VEK_FACE> m_faces;
        std::vector<std::vector<VEK_POINT>> m_landmarks;
    };
};
