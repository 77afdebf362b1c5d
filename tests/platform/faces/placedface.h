#pragma once
// A face engine for platform tests: the real engine, with the astronaut's face
// placed by hand where the kit finds it (box and eyes read off its landmarks, in
// 512 x 512 pixels, scaled to the photo's width) and its analysis skipped, so a
// retouching step is tested without the kit or its model.

#include "faceengine/core/sfbengineops.h"
#include "faceengine/sfbengine.h"

namespace PlacedFace
{
inline SFBEngineOps ops;
// For a photo shifted left by this many pixels (of 512) before it is opened.
inline int shiftLeft = 0;
inline SFBResult detect(SFBEngine *e, const SFBImage *image, SFBFaceRecord **faces, int32_t *count)
{
    const double s = image->width / 512.0;
    SFBFaceRecord f{};
    f.x = int((172 - shiftLeft) * s);
    f.y = int(68 * s);
    f.width = int(106 * s);
    f.height = int(118 * s);
    f.leftEyeX = int((203 - shiftLeft) * s);
    f.leftEyeY = int(102 * s);
    f.rightEyeX = int((247 - shiftLeft) * s);
    f.rightEyeY = int(102 * s);
    *faces = nullptr;
    *count = 0;
    return SFB_AddFaces(e, &f, 1, faces, count);
}
inline SFBResult analyse(SFBEngine *, const SFBImage *, SFBFaceRecord *, int32_t)
{
    return SFB_OK;
}
inline SFBResult create(SFBEngine **engine)
{
    const SFBResult r = SFB_Create(engine);
    if (r != SFB_OK)
        return r;
    ops = *(*engine)->ops;
    ops.detectFaces = detect;
    ops.analyseFaces = analyse;
    (*engine)->ops = &ops;
    return SFB_OK;
}
} // namespace PlacedFace
