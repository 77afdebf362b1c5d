#pragma once
// Per-call result object: one SFBResult per retouching feature, indexed by the
// feature's bit number.

#include <cstdint>

#include "faceengine/sfbengine.h"

constexpr int BFB_FEATURE_COUNT = 17;

struct BFBStatus;
struct BFBStatusOps {
    void (*destroy)(BFBStatus *status);
    int32_t (*getCode)(BFBStatus *status, uint32_t featureBits);
    uint32_t (*findCode)(BFBStatus *status, int32_t code);
};

struct BFBStatus {
    const BFBStatusOps *ops;
    SFBAllocator *allocator;
    int32_t codes[BFB_FEATURE_COUNT];
};

// FindCode's wildcards: every negative code, every positive code.
constexpr int32_t BFB_STATUS_ANY_NEGATIVE = -100;
constexpr int32_t BFB_STATUS_ANY_POSITIVE = 100;

// A status with every slot "not requested". 0, -3 or -4 (null argument).
SFBResult BFBStatus_Create(SFBAllocator *allocator, BFBStatus **out);
void BFBStatus_Destroy(BFBStatus *status);
// The slot of the highest set bit; -4 for 0 or a bit above the last feature.
int32_t BFBStatus_GetCode(BFBStatus *status, uint32_t featureBits);
uint32_t BFBStatus_FindCode(BFBStatus *status, int32_t code);
// The processing call's overall result: -3 before -1 before 98 before 99 (for any 97) before 0.
SFBResult BFBStatus_Overall(const BFBStatus *status);
