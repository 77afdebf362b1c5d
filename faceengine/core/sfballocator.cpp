#include <cstdlib>

#include "faceengine/sfbengine.h"

namespace
{

void defaultDestroy(SFBAllocator *) {}

void *defaultAllocate(SFBAllocator *, uint32_t size)
{
    if (size == 0)
        return nullptr;
    // Every block carries 16 to 19 bytes of slack beyond the request.
    const uint32_t padded = (size + 19u) & ~3u;
    return padded == 0 ? nullptr : std::malloc(padded);
}

void defaultFree(SFBAllocator *, void *block)
{
    std::free(block);
}

const SFBAllocatorOps defaultOps = {defaultDestroy, defaultAllocate, defaultFree};

// Fully set up before any engine exists and never written afterwards, so engines
// created at once on different threads share it safely.
SFBAllocator defaultAllocator = {&defaultOps};

} // namespace

SFBAllocator *SFB_DefaultAllocator()
{
    return &defaultAllocator;
}
