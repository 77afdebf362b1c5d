#pragma once
// The retouching core behind the engine: parameters, per-face analysis, image
// set-up and the working images of one processing call, driven through a table
// of nine operations.

#include <cstdint>

#include "faceengine/core/bfbface.h"
#include "faceengine/core/bfbparams.h"
#include "faceengine/core/bfbstatus.h"
#include "faceengine/image/bfbpixel.h"
#include "faceengine/sfbengine.h"

// Progress: phase 0 announces the total, 1 reports progress, 2 ends the call.
// A non-zero answer cancels.
struct BFBThreadStarter;

using BFBProgress = int32_t (*)(intptr_t user, int32_t phase, int32_t amount);
int32_t BFB_DefaultProgress(intptr_t user, int32_t phase, int32_t amount);

struct BFBPassOptions {
    uint32_t size; // 12
    int32_t values[2];
};

struct BFBCoreOps {
    void (*destroy)(BFBCore *core);
    SFBResult (*process)(BFBCore *core, void *reserved, const SFBImage *analysisImage, const SFBImage *image,
                         BFBFace *faces, int32_t count, BFBStatus **status, BFBProgress progress,
                         intptr_t user);
    SFBResult (*analyse)(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count, int32_t *value);
    SFBResult (*setParams)(BFBCore *core, const BFBParams *params);
    SFBResult (*getFaceValue)(BFBCore *core, int32_t faceId, int32_t *value);
    SFBResult (*defaultParams)(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                               BFBParams *out);
    SFBResult (*imagePassA)(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                            BFBPassOptions *options);
    SFBResult (*imagePassB)(BFBCore *core, const SFBImage *image, BFBFace *faces, int32_t count,
                            uint8_t *values /* two bytes out */);
    SFBResult (*setImage)(BFBCore *core, const SFBImage *image, uint32_t mode);
};

// Core usage bits.
constexpr uint32_t BFB_USAGE_PASS_A = 0x4;
constexpr uint32_t BFB_USAGE_ANALYSE = 0x8;
constexpr uint32_t BFB_USAGE_DEFAULT_PARAMS = 0x10;
constexpr uint32_t BFB_USAGE_PROCESS = 0x20;
constexpr uint32_t BFB_USAGE_PASS_B = 0x80;
constexpr uint32_t BFB_USAGE_SET_PARAMS = 0x100;
constexpr uint32_t BFB_USAGE_GET_FACE_VALUE = 0x200;
constexpr uint32_t BFB_USAGE_SET_IMAGE = 0x400;

constexpr int32_t BFB_DEFAULT_TUNING = 15;

// How much wider than sharp ones an eye's edges are (pixels), and how far
// under the lid's rim its outline's upper lid lies (pixels, see
// BFB_UpperRimLift and BFB_UpperSlitLift; over it when negative, see
// BFB_UpperRimDrop), as the photo showed them before the first
// make-up step of a processing call painted near the eye: the eye is that of `eye` (0, 1) of the landmarks
// `landmarks` in the image whose first plane starts at `image`.
// With them the eyeball (white and iris, see BFBEyeball) the photo showed
// round the eye then: 1 where it shows in `ballBox`, its rows ballBox.width
// apart, in memory of the core's allocator (null where none showed); and the
// moves (pixels) both eyes' outlines take where the photo, one eye mirrored
// onto the other, puts one of them elsewhere (see BFB_MirroredEyeMoves).
// `lowerSpread`: as `spread`, read across the lower lid's rim alone (see
// BFB_LowerRimWidth); `lowerRimRead`: 1 where a rim was read under the lower
// lid, whether the lid was laid on it or not (see BFBEyeReading).
struct BFBEyeSpread {
    const BFBPoint *landmarks;
    const uint8_t *image;
    int32_t eye;
    float spread;
    int32_t lift;
    BFBRect ballBox;
    uint8_t *ball;
    BFBPoint moves[2];
    float lowerSpread;
    int32_t lowerDrop;
    int32_t lineHold;
    int32_t lowerRimRead;
};
constexpr int BFB_KEPT_EYE_SPREADS = 64;

struct BFBCore {
    const BFBCoreOps *ops;
    SFBAllocator *allocator;
    int32_t ownsAllocator; // 0 for every core the engine makes

    // Working state of one processing call.
    SFBImage scratch[3];   // skin, shine and blush steps
    BFBFaceEntry *entries; // face count + spare region entries
    int32_t entryCount;
    int32_t runFaceCount;
    BFBFace *runFaces;      // the caller's faces of the processing call
    uint32_t flags;         // parameter flags
    SFBImage analysisImage; // the caller's analysis (second) image, borrowed
    int32_t noAnalysisImage;
    int32_t ownsAnalysisImage;
    uint32_t analysisWidth, analysisHeight; // the work size: longer side at most 1024, even
    SFBImage small;                         // reduced copy, longer side at most kFaceSearchSide
    int32_t ownsSmall;
    SFBImage image; // the caller's image, borrowed
    int32_t width, height;
    int32_t imageWidth, imageHeight, smallWidth, smallHeight;
    uint32_t scale[6]; // image/analysis, image/small and inverses, 1/1024
    BFBProgress progress;
    intptr_t progressUser;

    // Settings, first block.
    int32_t smoothingLevel;
    int32_t mode;          // blend mode 1..3
    int32_t smoothingType; // 1..3
    int32_t deflashLevel;
    int32_t slimmingLevel;
    int32_t catchlightLevel;
    int32_t catchlightMode;
    int32_t blushLevel;
    uint8_t blushColour[3]; // Y, Cb, Cr
    int32_t mascaraLevel;
    uint8_t mascaraOptions[2];
    int32_t eyeshadowLevel;
    int32_t eyeshadowStyle;
    uint8_t eyeshadowColours[3][3];
    int32_t lipstickLevel;
    uint8_t lipstickColour[3];
    uint8_t lipstickOption;
    int32_t eyelinerLevel;
    uint8_t eyelinerOption;
    int32_t liplinerLevel;
    uint8_t liplinerOption;
    uint8_t liplinerColour[3];
    int32_t lipSharpeningLevel;
    int32_t lipSharpeningType;
    uint32_t features; // BFBFeature bits of the requested features
    int32_t tuning;    // shared skin-mask tuning word, 15 after creation

    // Settings, second block.
    int32_t smoothingMode; // 1..2
    int32_t toningMode;
    int32_t toningLevel;
    int32_t toningType;
    uint8_t toningColour[2]; // Cb, Cr
    int32_t enlargementLevel;
    int32_t teethLevel;
    int32_t eyeEnhancementLevel;
    int32_t eyeCirclesLevel;
    int32_t blemishLevel;
    uint64_t paramsExtra; // the 200-byte record's tail

    int32_t imageConverted; // chroma order swapped on entry (NV21 worked as NV12)
    int32_t analysisImageConverted;
    int32_t imageState; // 1 once an image has been taken
    int32_t pipelineRunning;
    int32_t regionThreshold; // small width x small height x 75 / 76800
    int32_t skinCoefficients[2];
    uint8_t *rowBuffer;
    BFBStatus *status; // during a processing call only
    int32_t warpReach;

    // Skin smoothing's working words: the largest face-entry area (analysis
    // units), the processing size with the working-from-processing scale
    // factors, the processed box (processing units) and two copies of the
    // filter strength.
    int32_t largestFaceArea;
    int32_t processWidth, processHeight;
    uint32_t processScaleX, processScaleY;
    BFBRect processedBox;
    int32_t smoothingStrength[2];

    BFBFaceData *faceData;
    int32_t faceDataCount;
    int32_t faceDataValid;
    int32_t faceDataMadeByRun;
    int32_t facesWithoutIds;

    // Per-format pixel operations bound by the image set-up.
    BFBGetPixel getPixel;
    BFBBlendLighten blendLighten;
    BFBMirrorSimilarity mirrorSimilarity;
    BFBCompareLuma compareLuma;

    uint32_t usageBits;

    // The engine's worker facility as the row jobs use it: how many threads a
    // split takes (1..4; 0 means 4) and how they are started (null: the default).
    int32_t workerThreads;
    BFBThreadStarter *threadStarter;

    // The eyes' sharpness the make-up steps of this processing call keep off
    // the outline by, read once per eye before any of them paints on it: the
    // liner's own line would read as a sharp eye to the mascara laid after it.
    BFBEyeSpread eyeSpreads[BFB_KEPT_EYE_SPREADS];
    int32_t eyeSpreadCount;
};

// Core operations of this half of the engine (the others come with their steps).
void BFB_Destroy(BFBCore *core);
SFBResult BFB_SetParams(BFBCore *core, const BFBParams *params);
SFBResult BFB_GetFaceValue(BFBCore *core, int32_t faceId, int32_t *value);
// Releases the working images and face entries of a processing call.
void BFB_FreeWorkImages(BFBCore *core);
// Forgets the eyes' readings kept for a processing call (eyeSpreads), freeing
// their eyeballs.
void BFB_ForgetEyeSpreads(BFBCore *core);

// The table every core is created with.
const BFBCoreOps *BFB_CoreOps();
