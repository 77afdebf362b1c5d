// A stand-in correction engine for the analysis tests: its profile reports
// three face records of a 1000-pixel-wide measuring image but announces only
// two, and (built with STUB_STATUS odd) a failed analysis. Built with
// STUB_WAITS_FOR_RED_EYE, it announces no face and ends its analysis only
// once the stand-in red-eye library in its folder has begun a search, or
// after ten seconds; its tint test then tells whether it saw one begin.

#include <cstring>

#ifdef STUB_WAITS_FOR_RED_EYE
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <dlfcn.h>
#endif

#include "plugins/engine/vekengineapi.h"

struct VEKEngine {
    int unused;
};

struct VEKProfile {
    unsigned char header[64];
    VEKFaeFace faces[3];
    bool sawRedEyeSearch;
};

namespace
{

#ifdef STUB_WAITS_FOR_RED_EYE
constexpr bool kFindsNoFace = true;
#else
constexpr bool kFindsNoFace = false;
#endif

#ifdef STUB_WAITS_FOR_RED_EYE
// True once the red-eye library beside this one has begun a search, waiting
// for it at most ten seconds.
bool redEyeSearchBegins()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&redEyeSearchBegins), &self) || !self.dli_fname)
        return false;
    std::string path = self.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "libredeye.so";
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto *searches =
        library ? static_cast<std::atomic<int> *>(dlsym(library, "stubRedEyeSearches")) : nullptr;
    bool begun = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (searches && !begun && std::chrono::steady_clock::now() < until) {
        begun = searches->load() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (library)
        dlclose(library);
    return begun;
}
#endif

} // namespace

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
#ifdef STUB_WAITS_FOR_RED_EYE
    p->sawRedEyeSearch = redEyeSearchBegins();
#endif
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
    return profile && !kFindsNoFace ? 2 : 0;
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
#ifdef STUB_WAITS_FOR_RED_EYE
    return profile && profile->sawRedEyeSearch ? 1 : 0;
#else
    return profile ? 1 : 0;
#endif
}

VEK_API int32_t VEK_Apply(const EngineImageDesc *, VEKEngineHandle, const VEKProfile *, VEKApplyBlock *,
                          const VEKProgress *, int32_t)
{
    return 0;
}

} // extern "C"
