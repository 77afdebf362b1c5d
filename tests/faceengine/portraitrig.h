#pragma once
// The synthetic portrait of the mouth tests (one face, open or closed mouth, any
// roll) and a step rig over it whose face carries the engine's mouth points.

#include <vector>

#include "faceengine/core/bfbface.h"
#include "steprig.h"
#include "syntheticface.h"

namespace
{

// A portrait with one face, its size scaled so that the face keeps its share of
// the picture.
SyntheticPortrait portrait(double roll, bool open, int scale = 1)
{
    SyntheticPortrait p(400 * scale, 400 * scale);
    SyntheticFaceOptions f;
    f.cx = f.cy = 200 * scale;
    f.faceWidth = 260 * scale;
    f.rollDegrees = roll;
    f.openMouth = open;
    p.addFace(f);
    return p;
}

// A rig over the portrait with its face as the detector reports it, the engine's
// mouth points 32..43 taken from the drawn outer lip (48..59 of the 68).
struct PortraitRig {
    Rig rig;
    BFBFace face{};
    explicit PortraitRig(const SyntheticPortrait &p, SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR)
        : PortraitRig(p, p.rgb(), format)
    {
    }
    // The portrait's face over `rgb`, the portrait's pixels changed.
    PortraitRig(const SyntheticPortrait &p, const std::vector<uint8_t> &rgb,
                SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR)
        : rig(rgb, p.width(), p.height(), format)
    {
        SFBFaceRecord r = p.faces()[0];
        BFB_FaceFromRecord(&r, p.width(), p.height(), &face);
        rig.addFace(face.rect, face.leftEyeBox, face.rightEyeBox);
        for (int i = 0; i < 12; ++i)
            rig.landmarks[0][size_t(32 + i)] = p.points(0)[size_t(48 + i)];
        rig.entries[0].face.angle = rig.faces[0].angle = face.angle;
        face = rig.entries[0].face;
    }
    ~PortraitRig() { releaseTrace(); }
    BFBLipTrace &trace() { return rig.data[0].lipTrace; }
    // The trace's arrays (the engine frees them with its kept analysis, which the rig does not own).
    void releaseTrace()
    {
        SFBAllocator *a = rig.alloc.get();
        for (int32_t *&l : trace().limits) {
            a->ops->free(a, l);
            l = nullptr;
        }
    }
};

} // namespace
