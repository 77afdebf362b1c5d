#ifndef LUMETTA_PLUGINS_ENGINE_VEKENGINEAPI_H
#define LUMETTA_PLUGINS_ENGINE_VEKENGINEAPI_H

/*
 * C interface of the correction engine library (plug-in base name "LumettaPro64").
 *
 * The application loads the library at run time and resolves these functions by
 * name; every record here is a wire format shared with it: little-endian, 8-byte
 * pointers, offsets fixed by the static_asserts at the end.
 *
 * Calling order: VEK_CreateEngine once per platform object; VEK_Calc once per
 * photo (analysis, size-independent profile); VEK_Apply as often as wanted, at
 * any size, in place; VEK_ReleaseProfile and VEK_DestroyEngine at the end.
 * Every function checks its arguments: a null, zero-sized, oversized or
 * inconsistent image is refused (VEK_Calc returns null, VEK_Apply
 * VEK_ERR_ARGUMENT), never read.
 */

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__)
#define VEK_API __attribute__((visibility("default")))
#else
#define VEK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of VEK_Apply. */
enum {
    VEK_OK = 0,
    VEK_ERR_ARGUMENT = -1,  /* null or inconsistent image, block, profile or engine */
    VEK_ERR_PROFILE = -2,   /* the profile reports a failed analysis (odd status word) */
    VEK_ERR_CANCELLED = -3, /* the progress callback asked to stop; the image may be partly corrected */
    VEK_ERR_MEMORY = -4     /* working memory could not be allocated */
};

/* Engine pixel-format codes (interleaved samples; four channels = fourth sample
 * is carried through untouched). */
enum {
    VEK_FORMAT_BGR24 = 0,  /* 8-bit, three channels, B G R */
    VEK_FORMAT_RGB24 = 1,  /* 8-bit, three channels, R G B */
    VEK_FORMAT_RGBA32 = 2, /* 8-bit, four channels, R G B x */
    VEK_FORMAT_BGR48 = 3,  /* 16-bit, three channels, B G R */
    VEK_FORMAT_BGRA64 = 4, /* 16-bit, four channels, B G R x */
    VEK_FORMAT_BGRA32 = 5, /* 8-bit, four channels, B G R x */
    VEK_FORMAT_RGB48 = 6,  /* 16-bit, three channels, R G B */
    VEK_FORMAT_RGBA64 = 7  /* 16-bit, four channels, R G B x */
};

/* Largest image side and pixel count the engine accepts. */
#define VEK_MAX_SIDE 65535
#define VEK_MAX_PIXELS 400000000LL

/* Image handed to VEK_Calc and VEK_Apply (24 bytes). */
typedef struct EngineImageDesc {
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes from one row to the next, at least width x pixel size */
    int32_t format; /* VEK_FORMAT_* */
    void *pixels;   /* first pixel of the top row */
} EngineImageDesc;

/* Options word of VEK_Calc (the application passes 65). */
enum {
    VEK_CALC_TONE_COLOUR = 1, /* histogram, exposure, colour cast and contrast analysis */
    VEK_CALC_FACES = 64       /* look for faces (FAE); their rectangles come with the profile */
};

/* Tint correction modes (apply block offset 8). */
enum { VEK_TINT_AGGRESSIVE = 0, VEK_TINT_DEFAULT = 1, VEK_TINT_CONSERVATIVE = 2, VEK_TINT_STRONGEST = 3 };

/* Aggressiveness of the automatic strength selection (apply block offset 68). */
enum {
    VEK_AGGRESSIVENESS_CONSERVATIVE = 0,
    VEK_AGGRESSIVENESS_MODERATE = 1,
    VEK_AGGRESSIVENESS_AGGRESSIVE = 2
};

/* Skin-depth bias modes (apply block offset 44). */
enum {
    VEK_BIAS_NONE = 0,
    VEK_BIAS_ASIAN_PREFERENCE = 1,
    VEK_BIAS_AVERAGE_PREFERENCE = 2,
    VEK_BIAS_BRIGHTER_PREFERENCE = 3
};

/* Progress report: called with (steps done, total steps, context); a non-zero
 * result stops the work. Passed by pointer; null means no reporting. */
typedef int (*VEKProgressFn)(int done, int total, void *context);
typedef struct VEKProgress {
    VEKProgressFn callback;
    void *context;
} VEKProgress;

/* The apply block: the wire record VEK_Apply reads (252 bytes, zero except the
 * fields below). Switches are 0 or 1. */
typedef struct VEKApplyBlock {
    int32_t version;          /*   0: 1 */
    int32_t tintRemoval;      /*   4: abnormal tint removal on */
    int32_t tintMode;         /*   8: VEK_TINT_* */
    float tintScale;          /*  12: share of the measured cast removed, 0..1.5 */
    int32_t blackEnhancement; /*  16: black point lift of the tone curve, 0..25 */
    int32_t vibrancyOn;       /*  20 */
    int32_t vibrancy;         /*  24: vibrancy level, 0..200 */
    int32_t strength; /*  28: exposure strength 0..150; with autoStrength the engine writes its choice here */
    int32_t contrastOn;     /*  32 */
    int32_t contrastMode;   /*  36: 0 high contrast (global S-curve), else high definition (local contrast) */
    int32_t contrast;       /*  40: contrast amount in percent, 0..100 */
    int32_t biasMode;       /*  44: VEK_BIAS_*; 0 when the skin-depth bias is off */
    float biasScale;        /*  48: skin-depth bias scale, 0..1 (0 when off) */
    int32_t sharpenOn;      /*  52 */
    float sharpenScale;     /*  56: sharpening scale, 0..2 */
    int32_t autoStrength;   /*  60: exposure with automatic strength selection */
    int32_t useFAE;         /*  64: face-aware exposure */
    int32_t aggressiveness; /*  68: VEK_AGGRESSIVENESS_* */
    int32_t maxStrength;    /*  72: upper bound of the automatic strength */
    int32_t skinToneOn;     /*  76: skin-tone correction */
    float skinToneScale;    /*  80 */
    int32_t lightDiffusionOn; /*  84 */
    float lightDiffusion;     /*  88: glow amount, 0..1 */
    int32_t dynamicRange;     /*  92: highlight protection of exposure and contrast */
    int32_t fidelityOn;       /*  96: colour fidelity */
    int32_t fidelityMode;     /* 100: 0 standard, else vivid */
    float fidelity;           /* 104: fidelity amount, 0..1 */
    int32_t reserved[36];     /* 108..251: zero */
} VEKApplyBlock;

/* The analysis profile. Opaque to callers except the status word at offset 56:
 * non-zero and odd means the analysis failed and the profile must not be used
 * for an apply; even bits are warnings (VEK_STATUS_*). */
enum {
    VEK_STATUS_FAILED = 1,        /* analysis failed or was cancelled */
    VEK_STATUS_FEW_PIXELS = 2,    /* very small image: statistics are rough */
    VEK_STATUS_NO_FACE_SEARCH = 4 /* faces were not searched */
};
#define VEK_PROFILE_STATUS_OFFSET 56
typedef struct VEKProfile VEKProfile;

/* The status word of a profile (the only field callers may read). */
static inline int32_t VEKProfileStatus(const VEKProfile *profile)
{
    int32_t status;
    memcpy(&status, (const char *)profile + VEK_PROFILE_STATUS_OFFSET, sizeof status);
    return status;
}

/* One face the engine found, as VEK_EnumFAEFaceRect hands it out (128 bytes).
 * Coordinates are pixels of an image measuredWidth wide. */
typedef struct VEKFaeFace {
    int32_t face[4];       /*   0: x, y, width, height */
    int32_t eye1[4];       /*  16: first eye rectangle */
    int32_t eye2[4];       /*  32: second eye rectangle */
    int32_t reserved0[9];  /*  48..83 */
    int32_t eyeScore;      /*  84: confidence of the eyes, 0..100 */
    int32_t reserved1[4];  /*  88..103 */
    int32_t faceScore;     /* 104: confidence of the face, 0..100 */
    int32_t reserved2[4];  /* 108..123 */
    int32_t measuredWidth; /* 124: width of the image the rectangles are measured in */
} VEKFaeFace;

/* The application's copy of an engine face, scaled to the analysed image
 * (52 bytes). */
typedef struct FAEFaceRect {
    int32_t face[4];    /*  0: x, y, width, height */
    int32_t eye1[4];    /* 16 */
    int32_t eye2[4];    /* 32 */
    uint8_t eyeFlag;    /* 48: eye score above 50 */
    uint8_t faceFlag;   /* 49: face score above 50 */
    uint8_t padding[2]; /* 50 */
} FAEFaceRect;

typedef struct VEKEngine *VEKEngineHandle;

/* A new engine (worker settings); null when memory is short. */
VEK_API VEKEngineHandle VEK_CreateEngine(void);

/* Analyses the image once (on a copy of at most about one megapixel) and returns
 * a profile that does not depend on the size it is applied at. The application
 * calls (image, null, engine, 65, -1, null, null, null, 0). maxSide: longest
 * side of the analysed copy, -1 for the default. Null for bad arguments;
 * a profile with VEK_STATUS_FAILED when the analysis was cancelled. */
VEK_API VEKProfile *VEK_Calc(const EngineImageDesc *image, const VEKProgress *progress,
                             VEKEngineHandle engine, int32_t options, int32_t maxSide, void *reserved1,
                             void *reserved2, void *reserved3, int32_t reservedFlags);

/* Applies the block to the image in place, multithreaded by row bands,
 * deterministically. amount (0..100) blends the result with the input
 * (100: full correction). With block->autoStrength set, writes the chosen
 * strength into block->strength. VEK_OK or a VEK_ERR_* code; on a refused call
 * the image is untouched. */
VEK_API int32_t VEK_Apply(const EngineImageDesc *image, VEKEngineHandle engine, const VEKProfile *profile,
                          VEKApplyBlock *block, const VEKProgress *progress, int32_t amount);

/* Frees a profile from VEK_Calc; null is ignored. */
VEK_API void VEK_ReleaseProfile(VEKProfile *profile);

/* 1 when the profile's colour cast is abnormal for the tint mode (the stronger
 * the mode, the smaller the cast it reports), else 0 (also for a null or failed
 * profile). */
VEK_API int32_t VEK_AbnormalTintDetected(const VEKProfile *profile, int32_t tintMode);

/* Number of faces in the profile (0 for null). */
VEK_API int32_t VEK_FAEFaceCount(const VEKProfile *profile);

/* The face after previous (the first one for previous == null); null after the
 * last one or for a record that does not belong to the profile. */
VEK_API const VEKFaeFace *VEK_EnumFAEFaceRect(const VEKProfile *profile, const VEKFaeFace *previous);

/* Frees an engine; null is ignored. */
VEK_API void VEK_DestroyEngine(VEKEngineHandle engine);

/* Function types for run-time binding. */
typedef VEKEngineHandle (*VEK_CreateEngineFn)(void);
typedef VEKProfile *(*VEK_CalcFn)(const EngineImageDesc *, const VEKProgress *, VEKEngineHandle, int32_t,
                                  int32_t, void *, void *, void *, int32_t);
typedef int32_t (*VEK_ApplyFn)(const EngineImageDesc *, VEKEngineHandle, const VEKProfile *, VEKApplyBlock *,
                               const VEKProgress *, int32_t);
typedef void (*VEK_ReleaseProfileFn)(VEKProfile *);
typedef int32_t (*VEK_AbnormalTintDetectedFn)(const VEKProfile *, int32_t);
typedef int32_t (*VEK_FAEFaceCountFn)(const VEKProfile *);
typedef const VEKFaeFace *(*VEK_EnumFAEFaceRectFn)(const VEKProfile *, const VEKFaeFace *);
typedef void (*VEK_DestroyEngineFn)(VEKEngineHandle);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(void *) == 8, "the engine records assume 8-byte pointers");
static_assert(sizeof(EngineImageDesc) == 24, "engine image descriptor");
static_assert(offsetof(EngineImageDesc, format) == 12, "engine image descriptor");
static_assert(offsetof(EngineImageDesc, pixels) == 16, "engine image descriptor");

static_assert(sizeof(VEKApplyBlock) == 252, "apply block");
static_assert(offsetof(VEKApplyBlock, tintRemoval) == 4, "apply block");
static_assert(offsetof(VEKApplyBlock, tintMode) == 8, "apply block");
static_assert(offsetof(VEKApplyBlock, tintScale) == 12, "apply block");
static_assert(offsetof(VEKApplyBlock, blackEnhancement) == 16, "apply block");
static_assert(offsetof(VEKApplyBlock, vibrancyOn) == 20, "apply block");
static_assert(offsetof(VEKApplyBlock, vibrancy) == 24, "apply block");
static_assert(offsetof(VEKApplyBlock, strength) == 28, "apply block");
static_assert(offsetof(VEKApplyBlock, contrastOn) == 32, "apply block");
static_assert(offsetof(VEKApplyBlock, contrastMode) == 36, "apply block");
static_assert(offsetof(VEKApplyBlock, contrast) == 40, "apply block");
static_assert(offsetof(VEKApplyBlock, biasMode) == 44, "apply block");
static_assert(offsetof(VEKApplyBlock, biasScale) == 48, "apply block");
static_assert(offsetof(VEKApplyBlock, sharpenOn) == 52, "apply block");
static_assert(offsetof(VEKApplyBlock, sharpenScale) == 56, "apply block");
static_assert(offsetof(VEKApplyBlock, autoStrength) == 60, "apply block");
static_assert(offsetof(VEKApplyBlock, useFAE) == 64, "apply block");
static_assert(offsetof(VEKApplyBlock, aggressiveness) == 68, "apply block");
static_assert(offsetof(VEKApplyBlock, maxStrength) == 72, "apply block");
static_assert(offsetof(VEKApplyBlock, skinToneOn) == 76, "apply block");
static_assert(offsetof(VEKApplyBlock, skinToneScale) == 80, "apply block");
static_assert(offsetof(VEKApplyBlock, lightDiffusionOn) == 84, "apply block");
static_assert(offsetof(VEKApplyBlock, lightDiffusion) == 88, "apply block");
static_assert(offsetof(VEKApplyBlock, dynamicRange) == 92, "apply block");
static_assert(offsetof(VEKApplyBlock, fidelityOn) == 96, "apply block");
static_assert(offsetof(VEKApplyBlock, fidelityMode) == 100, "apply block");
static_assert(offsetof(VEKApplyBlock, fidelity) == 104, "apply block");
static_assert(offsetof(VEKApplyBlock, reserved) == 108, "apply block");

static_assert(sizeof(VEKFaeFace) == 128, "engine face record");
static_assert(offsetof(VEKFaeFace, eye1) == 16, "engine face record");
static_assert(offsetof(VEKFaeFace, eye2) == 32, "engine face record");
static_assert(offsetof(VEKFaeFace, eyeScore) == 84, "engine face record");
static_assert(offsetof(VEKFaeFace, faceScore) == 104, "engine face record");
static_assert(offsetof(VEKFaeFace, measuredWidth) == 124, "engine face record");

static_assert(sizeof(FAEFaceRect) == 52, "application face record");
static_assert(offsetof(FAEFaceRect, eye1) == 16, "application face record");
static_assert(offsetof(FAEFaceRect, eye2) == 32, "application face record");
static_assert(offsetof(FAEFaceRect, eyeFlag) == 48, "application face record");
static_assert(offsetof(FAEFaceRect, faceFlag) == 49, "application face record");
#endif

#endif
