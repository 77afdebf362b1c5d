#pragma once
// What the make-up steps share: which entries they treat and how a face's
// outcome joins the step's code.

#include "faceengine/core/bfbcore.h"

namespace makeup
{

// A face entry made from a face (not a region entry), valid, with landmarks
// that passed the check; with both eye boxes when `eyes` is asked.
inline bool qualifies(const BFBFaceEntry &e, bool eyes)
{
    if (e.face.size == BFB_FACE_ENTRY_SIZE || !e.valid || !e.landmarksValid || e.face.landmarkCount == 0 ||
        !e.face.landmarks)
        return false;
    return !eyes || (e.face.leftEyeBox.width != 0 && e.face.leftEyeBox.height != 0 &&
                     e.face.rightEyeBox.width != 0 && e.face.rightEyeBox.height != 0);
}

// 0 joins as a success unless a failure came first; a failure stays.
inline void join(SFBResult &code, SFBResult r)
{
    const bool failed = code != SFB_OK && code != SFB_NOTHING_TO_DO;
    if (failed)
        return;
    if (r != SFB_OK && r != SFB_NOTHING_TO_DO)
        code = r;
    else if (r == SFB_OK)
        code = SFB_OK;
}

} // namespace makeup
