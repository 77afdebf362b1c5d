#include "platform/apply/redeyeeyes.h"

#include "base/facesearchcopy.h"

#include <algorithm>

RedEyeEyes::RedEyeEyes(const std::vector<FAEFaceRect> &faces, int fullWidth, int fullHeight)
{
    // The landmarks are whole pixels of the engine's reduced copy: each may
    // be half a copy pixel off, and the model itself places an eye's corners
    // and lids within about a tenth of the eye's width.
    int copyWidth = fullWidth, copyHeight = fullHeight;
    lumetta::px::faceSearchCopySize(fullWidth, fullHeight, &copyWidth, &copyHeight);
    const float copyPixel = copyWidth > 0 ? float(fullWidth) / float(copyWidth) : 1.0f;
    for (const FAEFaceRect &f : faces)
        for (const int32_t *eye : {f.eye1, f.eye2}) {
            if (eye[2] <= 0 || eye[3] <= 0)
                continue;
            ReEyeOpening o = {};
            o.size = sizeof o;
            o.halfWidth = 0.5f * float(eye[2]);
            o.halfHeight = 0.5f * float(eye[3]);
            o.centreX = float(eye[0]) + o.halfWidth;
            o.centreY = float(eye[1]) + o.halfHeight;
            o.slack = 0.5f * copyPixel + 0.1f * o.halfWidth + 1.0f;
            m_openings.push_back(o);
        }
}
