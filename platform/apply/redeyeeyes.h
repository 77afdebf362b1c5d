#pragma once

#include "plugins/engine/vekengineapi.h"

#include <vector>

// Where a red pupil may be corrected: around the eyes of the faces the engine
// found. A flash-red pupil sits inside an eye; every other small red blob (fur,
// coffee beans, a lip corner) is left alone, and a photo without a face has no
// place at all.
class RedEyeEyeBoxes
{
  public:
    // Eye boxes of faces in full-image pixels (x, y, width, height); a face
    // whose eyes were not placed contributes nothing.
    explicit RedEyeEyeBoxes(const std::vector<FAEFaceRect> &faces);

    bool empty() const { return m_boxes.empty(); }
    // Whether a pupil centred at (x, y), measured in an image `referenceWidth`
    // pixels wide, lies in an eye of a `fullWidth`-wide photo.
    bool holds(double x, double y, int referenceWidth, int fullWidth) const;

  private:
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> m_boxes;
};
