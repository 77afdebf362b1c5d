// Stand-ins for the four outside libraries, one build per library, exporting
// the names the platform binds. The engine counts live engines so the tests
// can see that every created engine is destroyed again.

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(STUB_ENGINE)
static int g_liveEngines = 0;
static int g_token = 0;
STUB_EXPORT int stubLiveEngines()
{
    return g_liveEngines;
}
#if !defined(STUB_NO_CREATE)
STUB_EXPORT void *VEK_CreateEngine()
{
    ++g_liveEngines;
    return &g_token;
}
#endif
STUB_EXPORT void VEK_DestroyEngine(void *engine)
{
    if (engine == &g_token)
        --g_liveEngines;
}
// Calls that hand back a record fail with a null pointer.
STUB_EXPORT void *VEK_Calc()
{
    return nullptr;
}
STUB_EXPORT int VEK_Apply()
{
    return -1;
}
STUB_EXPORT int VEK_SetParam()
{
    return -1;
}
STUB_EXPORT int _SetFilterRecord()
{
    return -1;
}
STUB_EXPORT int VEK_ReleaseProfile()
{
    return 0;
}
STUB_EXPORT int VEK_AbnormalTintDetected()
{
    return 0;
}
STUB_EXPORT int VEK_FAEFaceCount()
{
    return 0;
}
STUB_EXPORT void *VEK_EnumFAEFaceRect()
{
    return nullptr;
}
#elif defined(STUB_NOISE) && defined(STUB_SPY)
// A noise library that finds noise in every photo, hands out preset strength 40
// and detail 5, and records what each filter call received. The tests reach the
// record through the exported stubNoise* functions of the same loaded library.
#include "plugins/noise/noiseapi.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

static std::atomic<int> g_filterCalls{0};
static std::atomic<int> g_lastStrength{-1};
static std::atomic<int> g_lastDetail{-1};
static std::atomic<int> g_failFilter{0};
static std::atomic<int> g_filterDelayMs{0};
STUB_EXPORT int stubNoiseCalls()
{
    return g_filterCalls.load();
}
STUB_EXPORT int stubNoiseLastStrength()
{
    return g_lastStrength.load();
}
STUB_EXPORT int stubNoiseLastDetail()
{
    return g_lastDetail.load();
}
STUB_EXPORT void stubNoiseSetFailure(int fail)
{
    g_failFilter = fail;
}
STUB_EXPORT void stubNoiseSetDelay(int ms)
{
    g_filterDelayMs = ms;
}
STUB_EXPORT void stubNoiseReset()
{
    g_filterCalls = 0;
    g_lastStrength = -1;
    g_lastDetail = -1;
    g_failFilter = 0;
    g_filterDelayMs = 0;
}
STUB_EXPORT int32_t PrefillParams(NoiseParams *params, int32_t)
{
    params->mode = NOISE_MODE_FINE;
    params->strength = 40;
    params->detail = 5;
    return NOISE_OK;
}
STUB_EXPORT int32_t NoiseDetect(const NoiseParams *params, const void *, int32_t, int32_t, int32_t, int32_t,
                                void *, void *, NoiseProfile *profile)
{
    std::memset(profile, 0, sizeof *profile);
    profile->magic = NOISE_PROFILE_MAGIC;
    profile->mode = params->mode;
    profile->scale = 1.0f;
    return NOISE_OK;
}
STUB_EXPORT int32_t ScaledownNoiseProfile(NoiseProfile *out, const NoiseProfile *in, double)
{
    if (out != in)
        std::memcpy(out, in, sizeof *out);
    return NOISE_OK;
}
STUB_EXPORT int32_t NoiseFilter(const NoiseParams *params, int32_t, void *pixels, int32_t, int32_t width,
                                int32_t height, int32_t stride, double, int32_t, void *, const NoiseProfile *)
{
    ++g_filterCalls;
    g_lastStrength = params->strength;
    g_lastDetail = params->detail;
    if (const int ms = g_filterDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (g_failFilter.load())
        return NOISE_ERR_ARGUMENT;
    // A visible mark: every sample of the first column becomes 255.
    auto *rows = static_cast<uint8_t *>(pixels);
    for (int32_t y = 0; y < height && width > 0; ++y)
        std::memset(rows + size_t(y) * size_t(stride), 255, 3);
    return NOISE_OK;
}
#elif defined(STUB_NOISE)
STUB_EXPORT int NoiseDetect()
{
    return -1;
}
STUB_EXPORT int NoiseFilter()
{
    return -1;
}
STUB_EXPORT int PrefillParams()
{
    return -1;
}
STUB_EXPORT int ScaledownNoiseProfile()
{
    return -1;
}
#elif defined(STUB_FACE)
STUB_EXPORT void *FdDetectorCreate()
{
    return nullptr;
}
#elif defined(STUB_REDEYE)
STUB_EXPORT int ReCorrectAuto()
{
    return -1;
}
STUB_EXPORT int ReDetectAutoEx()
{
    return -1;
}
STUB_EXPORT int ReCorrectRegions()
{
    return -1;
}
STUB_EXPORT void *ReListNext()
{
    return nullptr;
}
STUB_EXPORT int ReListInsert()
{
    return -1;
}
STUB_EXPORT int ReListEmpty()
{
    return 0;
}
#endif
