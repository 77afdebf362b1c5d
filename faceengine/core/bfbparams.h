#pragma once
// The core's parameter record: a versioned header and one sub-record per
// retouching feature at fixed byte offsets. The engine builds it from a face's
// settings; the core validates and unpacks it (BFB_SetParams, bfbcore.h).

#include <cstddef>
#include <cstdint>

struct BFBParamsHeader {
    uint32_t size;  // 80, 88, 96 or 200
    uint32_t flags; // bit 0: run the faceless features without faces; bit 1: keep small faces
    uint32_t mode;  // 1..3; anything else leaves the core's default 3
};

// Every sub-record opens with its own size (0 = feature absent) and its level (0 = off).
struct BFBLevelRecord {
    uint32_t size;
    uint8_t level;
    uint8_t reserved[3];
};

struct BFBSmoothingRecord {
    uint32_t size;
    uint8_t level;
    uint8_t reserved[3];
    uint32_t type;          // 1..3, the core tests the low byte
    uint32_t smoothingMode; // 1..2
};

struct BFBToningRecord {
    uint32_t size;
    uint8_t level;
    uint8_t reserved[3];
    uint32_t type;       // 1..5
    uint32_t toningMode; // 1..2
    uint8_t rgb[3];
    uint8_t spare;
};

struct BFBCatchlightRecord {
    uint32_t size;
    uint8_t level;
    uint8_t reserved[3];
    uint32_t mode; // 1..5
};

struct BFBColourRecord { // blush
    uint32_t size;
    uint8_t level;
    uint8_t rgb[3];
};

struct BFBMascaraRecord {
    uint32_t size;
    uint8_t level;
    uint8_t option1;
    uint8_t option2;
    uint8_t reserved;
};

struct BFBEyeshadowRecord {
    uint32_t size;
    uint8_t level;
    uint8_t style;
    uint8_t rgb[3][3];
    uint8_t reserved;
};

struct BFBLipColourRecord { // lipstick, lipliner
    uint32_t size;
    uint8_t level;
    uint8_t option;
    uint8_t rgb[3];
    uint8_t reserved[3];
};

struct BFBOptionRecord { // eyeliner (option), lip sharpening (type)
    uint32_t size;
    uint8_t level;
    uint8_t option;
    uint8_t reserved[2];
};

// The seventeen sub-records in record order: member, record type, offset,
// feature bit. Every walk over the sub-records (size checks, carrying by record
// size, storing) iterates this one list.
#define BFB_PARAMS_FEATURES(X)                                                                               \
    X(smoothing, BFBSmoothingRecord, 12, 0x1)                                                                \
    X(toning, BFBToningRecord, 28, 0x8)                                                                      \
    X(teethWhitening, BFBLevelRecord, 48, 0x4)                                                               \
    X(eyeEnhancement, BFBLevelRecord, 56, 0x2)                                                               \
    X(eyeEnlargement, BFBLevelRecord, 64, 0x10)                                                              \
    X(deflash, BFBLevelRecord, 72, 0x20)                                                                     \
    X(faceSlimming, BFBLevelRecord, 80, 0x40)                                                                \
    X(catchlight, BFBCatchlightRecord, 88, 0x80)                                                             \
    X(blush, BFBColourRecord, 100, 0x100)                                                                    \
    X(mascara, BFBMascaraRecord, 108, 0x200)                                                                 \
    X(eyeshadow, BFBEyeshadowRecord, 116, 0x400)                                                             \
    X(lipstick, BFBLipColourRecord, 132, 0x800)                                                              \
    X(eyeliner, BFBOptionRecord, 144, 0x1000)                                                                \
    X(lipliner, BFBLipColourRecord, 152, 0x2000)                                                             \
    X(lipSharpening, BFBOptionRecord, 164, 0x4000)                                                           \
    X(eyeCircles, BFBLevelRecord, 172, 0x8000)                                                               \
    X(blemishRemoval, BFBLevelRecord, 180, 0x10000)

struct BFBParams {
    BFBParamsHeader header;
#define BFB_PARAMS_MEMBER(name, type, offset, bit) type name;
    BFB_PARAMS_FEATURES(BFB_PARAMS_MEMBER)
#undef BFB_PARAMS_MEMBER
    uint32_t gap;
    uint64_t extra; // carried only by the 200-byte form; the core keeps a copy
};

constexpr uint32_t BFB_PARAMS_FULL_SIZE = 200;
constexpr int BFB_PARAMS_FEATURE_COUNT = 17;

static_assert(sizeof(BFBParams) == BFB_PARAMS_FULL_SIZE, "parameter record is 200 bytes");
static_assert(offsetof(BFBParams, extra) == 192, "reserved tail at 192");
#define BFB_PARAMS_CHECK(name, type, offset, bit)                                                            \
    static_assert(offsetof(BFBParams, name) == (offset), #name " sub-record offset");
BFB_PARAMS_FEATURES(BFB_PARAMS_CHECK)
#undef BFB_PARAMS_CHECK
static_assert(sizeof(BFBSmoothingRecord) == 16 && sizeof(BFBToningRecord) == 20 &&
                  sizeof(BFBLevelRecord) == 8 && sizeof(BFBCatchlightRecord) == 12 &&
                  sizeof(BFBColourRecord) == 8 && sizeof(BFBMascaraRecord) == 8 &&
                  sizeof(BFBEyeshadowRecord) == 16 && sizeof(BFBLipColourRecord) == 12 &&
                  sizeof(BFBOptionRecord) == 8,
              "sub-record sizes");
static_assert(offsetof(BFBParams, toning.rgb) == 44 && offsetof(BFBParams, blush.rgb) == 105 &&
                  offsetof(BFBParams, eyeshadow.rgb) == 122 && offsetof(BFBParams, lipstick.rgb) == 138 &&
                  offsetof(BFBParams, lipliner.rgb) == 158 &&
                  offsetof(BFBParams, lipSharpening.option) == 169,
              "colour and option bytes");

// The engine's default record: 200 bytes, flags 3, mode 0 (the core then uses 3),
// every feature absent.
BFBParams BFB_DefaultParamsRecord();

// How many sub-records, in list order, a record of this size carries; -1 for a
// size the core refuses.
int BFB_ParamsCarriedCount(uint32_t recordSize);

// Configuration colours to the core's YCbCr bytes (full-range BT.601, 16-bit fixed point).
uint8_t BFB_ColourY(uint8_t r, uint8_t g, uint8_t b);
uint8_t BFB_ColourCb(uint8_t r, uint8_t g, uint8_t b);
uint8_t BFB_ColourCr(uint8_t r, uint8_t g, uint8_t b);
