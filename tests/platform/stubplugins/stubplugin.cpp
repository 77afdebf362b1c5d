// Stand-ins for the four outside libraries, one build per library, exporting
// the names the platform binds. The engine counts live engines so the tests
// can see that every created engine is destroyed again.

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(STUB_ENGINE)
static int g_liveEngines = 0;
static int g_token = 0;
STUB_EXPORT int stubLiveEngines() { return g_liveEngines; }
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
STUB_EXPORT void *VEK_Calc() { return nullptr; }
STUB_EXPORT int VEK_Apply() { return -1; }
STUB_EXPORT int VEK_SetParam() { return -1; }
STUB_EXPORT int _SetFilterRecord() { return -1; }
STUB_EXPORT int VEK_ReleaseProfile() { return 0; }
STUB_EXPORT int VEK_AbnormalTintDetected() { return 0; }
STUB_EXPORT int VEK_FAEFaceCount() { return 0; }
STUB_EXPORT void *VEK_EnumFAEFaceRect() { return nullptr; }
#elif defined(STUB_NOISE)
STUB_EXPORT int NoiseDetect() { return -1; }
STUB_EXPORT int NoiseFilter() { return -1; }
STUB_EXPORT int PrefillParams() { return -1; }
STUB_EXPORT int ScaledownNoiseProfile() { return -1; }
#elif defined(STUB_FACE)
STUB_EXPORT void *FdDetectorCreate() { return nullptr; }
#elif defined(STUB_REDEYE)
STUB_EXPORT int ReCorrectAuto() { return -1; }
STUB_EXPORT int ReDetectAutoEx() { return -1; }
STUB_EXPORT int ReCorrectRegions() { return -1; }
STUB_EXPORT void *ReListNext() { return nullptr; }
STUB_EXPORT int ReListInsert() { return -1; }
STUB_EXPORT int ReListEmpty() { return 0; }
#endif
