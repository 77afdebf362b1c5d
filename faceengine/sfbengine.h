#pragma once
// The face beautification engine as the application sees it: result codes,
// pixel formats, the image descriptor, face records, per-face settings, the
// allocator object, the engine object with its table of fifteen operations,
// and creation. Records are plain structures with a fixed byte layout; every
// operation answers an SFBResult and none throws.

#include <cstddef>
#include <cstdint>

#include "faceengine/core/bfbparams.h"

// ---- Result codes ----------------------------------------------------------
using SFBResult = int32_t;

constexpr SFBResult SFB_OK = 0;
constexpr SFBResult SFB_ERROR = -1;          // an outside module failed, or a worker thread did not start
constexpr SFBResult SFB_DETECTOR_ERROR = -2; // passed through from the face detector
constexpr SFBResult SFB_OUT_OF_MEMORY = -3;
constexpr SFBResult SFB_INVALID_ARGUMENT = -4;
constexpr SFBResult SFB_FACE_NOT_FOUND = -5;
constexpr SFBResult SFB_UNSUPPORTED_FORMAT = -6;
constexpr SFBResult SFB_FILTER_FORMAT = -7; // whole-image colour operations cannot handle the format
constexpr SFBResult SFB_STEP_FORMAT = -8;   // a retouching step cannot handle its working format
constexpr SFBResult SFB_BAD_DATA = -9;      // a face-list buffer is missing, short or corrupt
constexpr SFBResult SFB_NOT_REQUESTED = 96;
constexpr SFBResult SFB_NOTHING_TO_DO = 97; // also: detection found no face
constexpr SFBResult SFB_CANCELLED = 98;
constexpr SFBResult SFB_PARTLY_DONE = 99;

// ---- Pixel formats ---------------------------------------------------------
// Bits 28-31 family (1 YCbCr 4:4:4, 2 4:2:2, 3 4:2:0, 4 grey, 5 RGB), bit 24
// two-byte samples, bits 20-21 planes minus one, bits 0-19 the variant.
using SFBPixelFormat = uint32_t;

constexpr SFBPixelFormat SFB_FORMAT_YCBCR444_PACKED = 0x10000001;
constexpr SFBPixelFormat SFB_FORMAT_YCBCR444_PLANAR = 0x10200001;
constexpr SFBPixelFormat SFB_FORMAT_YUYV = 0x20000001;
constexpr SFBPixelFormat SFB_FORMAT_UYVY = 0x20000002;
constexpr SFBPixelFormat SFB_FORMAT_YVYU = 0x20000003;
constexpr SFBPixelFormat SFB_FORMAT_YCBCR422_SEMIPLANAR = 0x20100001;
constexpr SFBPixelFormat SFB_FORMAT_YCBCR422_PLANAR = 0x20200001;
constexpr SFBPixelFormat SFB_FORMAT_NV12 = 0x30100001;
constexpr SFBPixelFormat SFB_FORMAT_NV21 = 0x30100002;
constexpr SFBPixelFormat SFB_FORMAT_YCBCR420_PLANAR = 0x30200001; // what the application passes
constexpr SFBPixelFormat SFB_FORMAT_GREY = 0x40000001;
constexpr SFBPixelFormat SFB_FORMAT_RGB24 = 0x50000001;
constexpr SFBPixelFormat SFB_FORMAT_RGBX32 = 0x50000004;

constexpr uint32_t SFB_FormatFamily(SFBPixelFormat f)
{
    return f >> 28;
}
constexpr int SFB_FormatPlaneCount(SFBPixelFormat f)
{
    return int((f >> 20) & 3) + 1;
}

// ---- Image descriptor ------------------------------------------------------
struct SFBPlane {
    int32_t stride; // bytes from one row to the next, never negative
    uint8_t *data;  // first byte of row 0
};

struct SFBImage {
    SFBPixelFormat format;
    int32_t width;
    int32_t height;
    SFBPlane planes[4]; // slots beyond the format's plane count are zero
};

static_assert(sizeof(SFBImage) == 80, "image descriptor is 80 bytes");
static_assert(offsetof(SFBImage, planes) == 16 && sizeof(SFBPlane) == 16, "plane slots");

// ---- Geometry shared with the core -----------------------------------------
struct BFBPoint {
    int32_t x;
    int32_t y;
};

struct BFBRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// ---- Face record -------------------------------------------------------------
constexpr int SFB_LANDMARK_COUNT = 250;       // points of the editable landmark array
constexpr int SFB_ANALYSIS_ENTRY_COUNT = 251; // landmark points plus the classifier entry
// The analysis block's entry after the face kit's points that says how unsure
// the kit is of each eye's contour: x for the eye of points 12..17, y for that
// of 18..23, in 1/1024 of the eye's width (0 not known, as in blocks analysed
// without it). A share, not a position: it is never moved or rescaled with
// the points.
constexpr int SFB_EYE_SPREAD_ENTRY = 68;

// One face, in pixels of the full image. Byte for byte the application's own
// face record. The two point blocks come from the engine's allocator and are
// released with the list (engine operation 1).
struct SFBFaceRecord {
    int32_t id; // unique within one list, 1 and up
    int32_t x, y, width, height;
    int32_t angle; // roll, degrees
    int32_t score;
    int32_t leftEyeX, leftEyeY;
    int32_t rightEyeX, rightEyeY;
    int32_t mouthX, mouthY;
    int32_t reserved;
    union {
        BFBPoint *landmarks; // the caller's editable copy: 250 points
        BFBPoint *editablePoints;
    };
    uint32_t landmarkCount; // 250 once analysed, 0 before
    union {
        uint32_t featureMask; // BFBFeature bits the analysis found applicable
        uint32_t preparedFeatures;
    };
    BFBPoint *analysis; // the engine's landmark block: 251 entries, the last one (0, class value)
};

// Copies the points the application may edit (eyes, mouth, inner mouth) from a
// record's editable copy into its analysis block, as every apply does first:
// a caller that reads the block beside an apply reads what the apply uses.
// Nothing for a record without both.
void SFB_CopyEditedPoints(SFBFaceRecord *face);

static_assert(sizeof(SFBFaceRecord) == 80, "face record is 80 bytes");
static_assert(offsetof(SFBFaceRecord, mouthY) == 48 && offsetof(SFBFaceRecord, landmarks) == 56 &&
                  offsetof(SFBFaceRecord, landmarkCount) == 64 &&
                  offsetof(SFBFaceRecord, featureMask) == 68 && offsetof(SFBFaceRecord, analysis) == 72,
              "face record layout");

// ---- Per-face settings --------------------------------------------------------
struct SFBColor {
    uint8_t r, g, b;
    uint8_t reserved;
};

// Levels 0..255 (0 = off; only the low byte reaches the core). Modes and types
// described as a full word fail with -4 when out of range; options are clamped.
struct SFBConfiguration {
    uint32_t skinSmoothingLevel;
    uint32_t skinSmoothingMode; // 1..2
    uint32_t skinSmoothingType; // 1..3
    uint32_t eyesEnhancementLevel;
    uint32_t teethWhiteningLevel;
    uint32_t skinToningLevel;
    uint32_t skinToningMode; // 1..2
    uint32_t skinToningType; // 1..5
    SFBColor skinToningColor;
    uint32_t eyesEnlargementLevel;
    uint32_t deflashLevel;
    uint32_t faceSlimmingLevel;
    uint32_t catchlightLevel;
    uint32_t catchlightMode; // 1..5
    uint32_t blushLevel;
    SFBColor blushColor;
    uint32_t mascaraLevel;
    uint32_t mascaraOption1; // 1..6, clamped
    uint32_t mascaraOption2; // 1..6, clamped
    uint32_t eyeshadowLevel;
    uint32_t eyeshadowStyle; // 1..4, clamped
    uint8_t eyeshadowColors[3][3];
    uint8_t eyeshadowReserved[3];
    uint32_t lipstickLevel;
    SFBColor lipstickColor;
    uint32_t eyelinerLevel;
    uint32_t eyelinerOption; // 1..6, clamped
    uint32_t liplinerLevel;
    SFBColor liplinerColor;
    uint32_t lipSharpeningLevel;
    uint32_t lipSharpeningType; // 1..3, clamped
    uint32_t eyeCirclesLevel;
    uint32_t blemishLevel;
};

static_assert(sizeof(SFBConfiguration) == 136, "configuration is 136 bytes");
static_assert(offsetof(SFBConfiguration, skinToningColor) == 32 &&
                  offsetof(SFBConfiguration, blushColor) == 60 &&
                  offsetof(SFBConfiguration, eyeshadowColors) == 84 &&
                  offsetof(SFBConfiguration, lipstickLevel) == 96 &&
                  offsetof(SFBConfiguration, liplinerColor) == 116 &&
                  offsetof(SFBConfiguration, blemishLevel) == 132,
              "configuration layout");

// ---- Retouching features ---------------------------------------------------------
// One bit per feature; the bit number is also the feature's status slot.
enum BFBFeature : uint32_t {
    BFB_FEATURE_SKIN_SMOOTHING = 0x1,
    BFB_FEATURE_EYE_ENHANCEMENT = 0x2,
    BFB_FEATURE_TEETH_WHITENING = 0x4,
    BFB_FEATURE_SKIN_TONING = 0x8,
    BFB_FEATURE_EYE_ENLARGEMENT = 0x10,
    BFB_FEATURE_DEFLASH = 0x20,
    BFB_FEATURE_FACE_SLIMMING = 0x40,
    BFB_FEATURE_CATCHLIGHT = 0x80,
    BFB_FEATURE_BLUSH = 0x100,
    BFB_FEATURE_MASCARA = 0x200,
    BFB_FEATURE_EYESHADOW = 0x400,
    BFB_FEATURE_LIPSTICK = 0x800,
    BFB_FEATURE_EYELINER = 0x1000,
    BFB_FEATURE_LIPLINER = 0x2000,
    BFB_FEATURE_LIP_SHARPENING = 0x4000,
    BFB_FEATURE_EYE_CIRCLES = 0x8000,
    BFB_FEATURE_BLEMISH_REMOVAL = 0x10000,
};
constexpr uint32_t BFB_FEATURE_ALL = 0x1FFFF;

// ---- Allocator object ---------------------------------------------------------------
// All memory of an engine comes from one allocator. A caller's allocator puts
// SFBAllocator first in its own structure and must tolerate calls from the
// engine's worker threads.
struct SFBAllocator;
struct SFBAllocatorOps {
    void (*destroy)(SFBAllocator *allocator);
    void *(*allocate)(SFBAllocator *allocator, uint32_t size); // null when out of memory
    void (*free)(SFBAllocator *allocator, void *block);        // null allowed
};
struct SFBAllocator {
    const SFBAllocatorOps *ops;
};

// The process-wide default allocator over the process heap; its destroy does nothing.
SFBAllocator *SFB_DefaultAllocator();

// ---- Engine object ----------------------------------------------------------------------
struct SFBEngine;
struct BFBCore;

// Face arrays the engine hands out (detection, import, adding faces) belong to
// the caller but must go back through freeFaces or addFaces.
struct SFBEngineOps {
    void (*destroy)(SFBEngine *engine);
    void (*freeFaces)(SFBEngine *engine, SFBFaceRecord *faces, int32_t count);
    SFBResult (*detectFaces)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord **faces, int32_t *count);
    SFBResult (*processImageA)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                               int32_t *options /* two values */);
    SFBResult (*analyseFaces)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count);
    SFBResult (*getRecommendedConfigurations)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                              int32_t count, SFBConfiguration *configurations);
    SFBResult (*applyConfigurations)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces,
                                     int32_t count, const SFBConfiguration *configuration);
    SFBResult (*setRotationAngle)(SFBEngine *engine, int32_t degrees);
    SFBResult (*processImageB)(SFBEngine *engine, const SFBImage *image, SFBFaceRecord *faces, int32_t count,
                               int32_t *values /* two values out */);
    // mode selects the tone curves (0..11); callers without a choice pass 0.
    SFBResult (*setImage)(SFBEngine *engine, const SFBImage *image, uint32_t mode);
    int32_t (*getFaceClassValue)(SFBEngine *engine, const SFBFaceRecord *face);
    SFBResult (*exportFaces)(SFBEngine *engine, uint32_t referenceSize, const SFBFaceRecord *faces,
                             int32_t count, uint8_t *buffer, uint32_t *length);
    SFBResult (*importFaces)(SFBEngine *engine, const uint8_t *buffer, uint32_t length,
                             uint32_t referenceSize, SFBFaceRecord **faces, int32_t *count);
    SFBResult (*replaceFace)(SFBEngine *engine, const SFBFaceRecord *face, SFBFaceRecord *faces,
                             int32_t count);
    SFBResult (*addFaces)(SFBEngine *engine, const SFBFaceRecord *newFaces, int32_t newCount,
                          SFBFaceRecord **faces, int32_t *count);
};

struct SFBEngine {
    const SFBEngineOps *ops;
    SFBAllocator *allocator;
    BFBCore *core;
    BFBParams params;      // defaults handed to the core at creation
    int32_t angle;         // detection rotation, -179..180
    uint32_t usageBits;    // one bit per operation kind called
    int32_t ownsAllocator; // destroy the allocator after the engine
};

// Usage bits of the engine's operations: the bit of slot n is 1 << (n - 1).
constexpr uint32_t SFB_USAGE_FREE_FACES = 0x1;
constexpr uint32_t SFB_USAGE_DETECT = 0x2;
constexpr uint32_t SFB_USAGE_PROCESS_A = 0x4;
constexpr uint32_t SFB_USAGE_ANALYSE = 0x8;
constexpr uint32_t SFB_USAGE_RECOMMEND = 0x10;
constexpr uint32_t SFB_USAGE_APPLY = 0x20;
constexpr uint32_t SFB_USAGE_ROTATION = 0x40;
constexpr uint32_t SFB_USAGE_PROCESS_B = 0x80;
constexpr uint32_t SFB_USAGE_SET_IMAGE = 0x100;

// Creates an engine with its core on the default allocator. -4 for a null out
// pointer (nothing created), -3 when memory runs out (nothing left allocated).
SFBResult SFB_Create(SFBEngine **engine);
// The same on the caller's allocator, which the engine never destroys; null
// selects the default allocator.
SFBResult SFB_CreateWithAllocator(SFBAllocator *allocator, SFBEngine **engine);
// Constant version text of the engine.
const char *SFB_GetVersion();
