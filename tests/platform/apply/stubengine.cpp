// A stand-in correction engine for the analysis tests: its profile reports
// three face records of a 1000-pixel-wide measuring image but announces only
// two, and (built with STUB_STATUS odd) a failed analysis.

#include <cstring>

#include "plugins/engine/vekengineapi.h"

struct VEKEngine {
    int unused;
};

struct VEKProfile {
    unsigned char header[64];
    VEKFaeFace faces[3];
};

extern "C" {

VEK_API VEKEngineHandle VEK_CreateEngine(void)
{
    return new VEKEngine{0};
}

VEK_API void VEK_DestroyEngine(VEKEngineHandle engine)
{
    delete engine;
}

VEK_API VEKProfile *VEK_Calc(const EngineImageDesc *image, const VEKProgress *, VEKEngineHandle, int32_t,
                             int32_t, void *, void *, void *, int32_t)
{
    if (!image)
        return nullptr;
    auto *p = new VEKProfile{};
    const int32_t status = STUB_STATUS;
    std::memcpy(p->header + VEK_PROFILE_STATUS_OFFSET, &status, sizeof status);
    for (int i = 0; i < 3; ++i) {
        VEKFaeFace &f = p->faces[i];
        const int32_t x = 100 + 300 * i;
        const int32_t face[4] = {x, 20, 101, 103}, eye1[4] = {x + 10, 40, 11, 7},
                      eye2[4] = {x + 60, 41, 13, 9};
        std::memcpy(f.face, face, sizeof face);
        std::memcpy(f.eye1, eye1, sizeof eye1);
        std::memcpy(f.eye2, eye2, sizeof eye2);
        f.eyeScore = i == 0 ? 80 : 50;
        f.faceScore = i == 0 ? 51 : 20;
        f.measuredWidth = 1000;
    }
    return p;
}

VEK_API void VEK_ReleaseProfile(VEKProfile *profile)
{
    delete profile;
}

VEK_API int32_t VEK_FAEFaceCount(const VEKProfile *profile)
{
    return profile ? 2 : 0;
}

VEK_API const VEKFaeFace *VEK_EnumFAEFaceRect(const VEKProfile *profile, const VEKFaeFace *previous)
{
    if (!profile)
        return nullptr;
    if (!previous)
        return &profile->faces[0];
    return previous == &profile->faces[2] ? nullptr : previous + 1;
}

VEK_API int32_t VEK_AbnormalTintDetected(const VEKProfile *profile, int32_t)
{
    return profile ? 1 : 0;
}

VEK_API int32_t VEK_Apply(const EngineImageDesc *, VEKEngineHandle, const VEKProfile *, VEKApplyBlock *,
                          const VEKProgress *, int32_t)
{
    return 0;
}

} // extern "C"
