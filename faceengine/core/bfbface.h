#pragma once
// The core's face records: the per-call face (BFBFace), the pipeline's
// per-face working entry (BFBFaceEntry) and the per-face analysis the core
// keeps between calls (BFBFaceData).

#include <cstddef>
#include <cstdint>

#include "faceengine/sfbengine.h"
#include "faceengine/util/bfbmath.h"

// One face for one core call, built from an SFBFaceRecord and rescaled between
// the image and the core's working sizes.
struct BFBFace {
    uint32_t size; // 104
    int32_t id;
    BFBRect rect; // face box
    union {
        int32_t angle; // roll, degrees
        int32_t rollAngle;
    };
    int32_t secondAngle; // carried through rescaling; 0 in records built from face records
    BFBRect leftEyeBox;
    BFBRect rightEyeBox;
    union {
        BFBRect mouthBox; // filled by the processing; 0 in records built from face records
        BFBRect furtherBox;
    };
    BFBPoint *landmarks; // the face record's analysis block (251 entries)
    uint32_t landmarkCount;
    int32_t classValueA; // the analysis block's entry after the last landmark: (0, class value)
    int32_t classValueB;
    int32_t reserved;
};
constexpr uint32_t BFB_FACE_SIZE = 104;
static_assert(sizeof(BFBFace) == BFB_FACE_SIZE, "core face record is 104 bytes");
static_assert(offsetof(BFBFace, angle) == 24 && offsetof(BFBFace, leftEyeBox) == 32 &&
                  offsetof(BFBFace, mouthBox) == 64 && offsetof(BFBFace, landmarks) == 80 &&
                  offsetof(BFBFace, classValueB) == 96,
              "core face record layout");

// The pipeline's working entry, one per kept face, followed in the same array
// by the region entries skin smoothing appends (whose face.size reads 520).
struct BFBFaceEntry {
    BFBFace face;                                           // landmarks name the entry's own 250-point block
    BFBRect faceBoxCopy;                                    // the face box as the entry was made
    uint32_t skinMeanY, skinMeanCb, skinMeanCr, shineFound; // deflash
    int32_t landmarksValid;                                 // answer of the landmark check
    uint8_t shineBlurSize;
    uint8_t reserved[3];
    union {
        int32_t shineMaxLuma;  // deflash
        int32_t brightnessRef; // skin smoothing
    };
    union {
        int32_t active; // 1 for every entry made from a face
        int32_t valid;
    };
    int32_t faceLinked; // 1 in region entries that belong to a face
    int32_t chromaRms;  // skin smoothing
    union {
        BFBRect workBox; // the face in small-image coordinates
        BFBRect smallBox;
    };
    SFBImage images[2];    // per-face images released with the entry
    int32_t stepWords[46]; // working words of the retouching steps
};
using BFBFaceWork = BFBFaceEntry;
constexpr uint32_t BFB_FACE_ENTRY_SIZE = 520;
constexpr int BFB_SPARE_FACE_ENTRIES = 100;
static_assert(sizeof(BFBFaceEntry) == BFB_FACE_ENTRY_SIZE, "face entry is 520 bytes");
static_assert(offsetof(BFBFaceEntry, landmarksValid) == 136 && offsetof(BFBFaceEntry, active) == 148 &&
                  offsetof(BFBFaceEntry, workBox) == 160,
              "face entry layout");

// Mouth limits per column, measured on the upright mouth patch: rows of the
// upper lip's ridge, the lower lip's ridge and the mouth line (indices below);
// the column range holds the mouth line's ends, widthUnit the face width at the
// scale the patch was cut at (readers rescale by their own face width over it).
constexpr int BFB_LIP_UPPER = 0, BFB_LIP_LOWER = 1, BFB_LIP_MOUTH = 2;
struct BFBLipTrace {
    int32_t *limits[3];
    int32_t columnStart;
    int32_t columnEnd;
    int32_t length; // entries of each limits array
    int32_t widthUnit;
    int32_t contourValid; // 1 when the trace is present
    int32_t faceWidth;    // reference width of the upright landmarks
};

struct BFBEyeRecord {
    int32_t x, y, width, height;
    int32_t found;
    int32_t spare;
    int32_t centreX, centreY;
    int32_t radius;
    int32_t upperLimit;
    int32_t lowerLimit;
};

// Per-face analysis kept by the core between calls; an entry whose bytes are
// all zero is free. Positions are relative to the face box origin at the face
// width the section recorded, so that a face analysed on the whole photo can be
// read for a copy of a region of it at any scale.
struct BFBFaceData {
    int32_t faceId;
    BFBLipTrace lipTrace;
    BFBEyeRecord leftEye;
    BFBEyeRecord rightEye;
    int32_t eyeFaceWidth;
    int32_t eyesFound;
    BFBEyeRecord catchLeftEye;
    BFBEyeRecord catchRightEye;
    int32_t catchFaceWidth;
    int32_t catchAnalysed;
    int32_t catchReady;
    int32_t leftHighlightX, leftHighlightY;
    int32_t rightHighlightX, rightHighlightY;
    BFBFaceGeometry geometry; // face slimming
    int32_t blushReady;
    int32_t blushFaceWidth;
    BFBRect leftCheekBox;  // relative to the face box origin
    BFBRect rightCheekBox; // relative to the face box origin
    int32_t mascaraReady, mascaraFaceWidth;
    int32_t eyeshadowReady, eyeshadowFaceWidth;
    int32_t lipstickReady, lipstickFaceWidth;
    uint32_t preparedFeatures; // BFBFeature bits; the core's per-face result word
    int32_t eyeQuadrant;       // quarter turn of the eye analysis: its lid limits are columns at 90 and -90
    int32_t landmarkWidth;     // face box width of the landmarks' image when the entry was claimed
    // Eye and mouth landmarks (12..23, 32..43) when the entry was claimed, relative
    // to the face box in 1/1024 of its width: an edited face is analysed again.
    int32_t hasLandmarkKey;
    BFBPoint landmarkKey[24];
};

// Builds the core's record of a face for an image of width x height: box, angle,
// analysis block and class values copied, eye boxes as squares around the eye centres.
void BFB_FaceFromRecord(const SFBFaceRecord *record, int32_t width, int32_t height, BFBFace *out);
// Rescales boxes by sx, sy (1/1024), rounding to nearest.
void BFB_MakeCoreFace(const BFBFace *src, BFBFace *dst, int32_t sx, int32_t sy);
// The power of two nearest to n (ties to the lower one); 1 below 1.
int32_t BFB_Pow2Step(int32_t n);
// Releases the entries' lip-trace arrays and the array itself.
void BFB_FreeFaceData(SFBAllocator *allocator, BFBFaceData *data, int32_t count);
