#pragma once

#include "plugins/engine/vekengineapi.h"
#include "plugins/redeye/redeyeapi.h"

#include <vector>

// Where a red pupil of a face found may be corrected: inside the openings
// of the eyes of the faces the engine found. A flash-red pupil sits inside an
// eye; the lids, lashes and skin around it, and every other small red blob
// (fur, coffee beans, a lip corner), are left alone. A photo without a face
// has no opening, and the analysis searches it whole instead.
class RedEyeEyes
{
  public:
    // Openings in full-image pixels from the engine's eye boxes (the bounds
    // of each eye's landmarks, placed in the engine's reduced copy of a
    // fullWidth x fullHeight photo); a face whose eyes were not placed
    // contributes nothing.
    RedEyeEyes(const std::vector<FAEFaceRect> &faces, int fullWidth, int fullHeight);

    bool empty() const { return m_openings.empty(); }
    const std::vector<ReEyeOpening> &openings() const { return m_openings; }

  private:
    std::vector<ReEyeOpening> m_openings;
};
