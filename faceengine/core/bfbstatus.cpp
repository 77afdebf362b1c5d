/*
 * Keeps one result code per feature in a block taken from the caller's allocator, which the status
 * remembers so that it can free itself. Codes start as "not requested"; lookups go from a feature
 * bit to its code or from a code to a mask of features, and the overall result folds all slots
 * into one.
 */
#include "faceengine/core/bfbstatus.h"

#include "faceengine/util/bfbmath.h"

static const BFBStatusOps statusOps = {BFBStatus_Destroy, BFBStatus_GetCode, BFBStatus_FindCode};

SFBResult BFBStatus_Create(SFBAllocator *allocator, BFBStatus **out)
{
    if (!allocator || !out)
        return SFB_INVALID_ARGUMENT;
    *out = nullptr;
    auto *s = static_cast<BFBStatus *>(allocator->ops->allocate(allocator, sizeof(BFBStatus)));
    if (!s)
        return SFB_OUT_OF_MEMORY;
    s->ops = &statusOps;
    s->allocator = allocator;
    for (int32_t &c : s->codes)
        c = SFB_NOT_REQUESTED;
    *out = s;
    return SFB_OK;
}

void BFBStatus_Destroy(BFBStatus *status)
{
    if (status && status->allocator)
        status->allocator->ops->free(status->allocator, status);
}

int32_t BFBStatus_GetCode(BFBStatus *status, uint32_t featureBits)
{
    // The highest set bit picks the slot: 0x18 reads slot 4, not slot 3.
    const int bit = BFB_Log2Floor(featureBits);
    if (!status || bit < 0 || bit >= BFB_FEATURE_COUNT)
        return SFB_INVALID_ARGUMENT;
    return status->codes[bit];
}

uint32_t BFBStatus_FindCode(BFBStatus *status, int32_t code)
{
    uint32_t mask = 0;
    if (!status)
        return 0;
    for (int i = 0; i < BFB_FEATURE_COUNT; ++i) {
        const int32_t c = status->codes[i];
        // The wildcards are tested first, so -100 and 100 can't be looked up as codes of their
        // own.
        const bool match = code == BFB_STATUS_ANY_NEGATIVE   ? c < 0
                           : code == BFB_STATUS_ANY_POSITIVE ? c > 0
                                                             : c == code;
        if (match)
            mask |= 1u << i;
    }
    return mask;
}

SFBResult BFBStatus_Overall(const BFBStatus *status)
{
    // A feature that failed outright is not hidden behind a success: out of
    // memory first, then a plain failure, then a stop, then "partly done".
    bool failed = false;
    bool cancelled = false;
    bool partly = false;
    // Codes not named in this loop, "not requested" among them, leave the result at OK. The status
    // must not be null.
    for (int32_t c : status->codes) {
        if (c == SFB_OUT_OF_MEMORY)
            return SFB_OUT_OF_MEMORY;
        failed |= c == SFB_ERROR;
        cancelled |= c == SFB_CANCELLED;
        partly |= c == SFB_NOTHING_TO_DO;
    }
    return failed ? SFB_ERROR : cancelled ? SFB_CANCELLED : partly ? SFB_PARTLY_DONE : SFB_OK;
}
