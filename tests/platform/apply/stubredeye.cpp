// A stand-in red-eye library for the analysis tests: it finds no red eye, and
// tells, through an exported flag, that a search has begun (the waiting
// stand-in engine beside it reads the flag).

#include <atomic>

#include "plugins/redeye/redeyeapi.h"

extern "C" {

RE_API std::atomic<int> stubRedEyeSearches{0};

RE_API int32_t ReDetectAutoEx(const RedEyeImageDesc *image, const RedEyeSettings *, void *, void *, void *,
                              uint32_t, ReListHead *regions)
{
    if (!image || !regions)
        return RE_ERR_ARGUMENT;
    stubRedEyeSearches.fetch_add(1);
    return RE_OK;
}

RE_API int32_t ReCorrectRegions(const RedEyeImageDesc *image, const ReListHead *regions, int32_t, int32_t,
                                int32_t)
{
    return image && regions ? RE_OK : RE_ERR_ARGUMENT;
}

RE_API ReRegion *ReListNext(const ReListHead *, const ReRegion *)
{
    return nullptr;
}

RE_API int32_t ReListInsert(ReListHead *regions, const ReRegion *region)
{
    return regions && region ? RE_OK : RE_ERR_ARGUMENT;
}

RE_API int32_t ReListEmpty(ReListHead *regions)
{
    if (!regions)
        return RE_ERR_ARGUMENT;
    ReListInit(regions);
    return RE_OK;
}

} // extern "C"
