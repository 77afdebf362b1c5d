#pragma once

#include <cstddef>
#include <cstdint>

// A point of a face in pixels of the analysed image; (0, 0) means "not set".
struct VEK_POINT {
    int32_t x;
    int32_t y;
};

// The application's face record: byte for byte the face engine's own record,
// handed over without conversion.
struct VEK_FACE {
    uint32_t id;            // 1-based; the engine numbers faces
    int32_t x, y, width, height;
    int32_t angle;          // roll, degrees
    int32_t score;
    VEK_POINT leftEye;
    VEK_POINT rightEye;
    VEK_POINT mouth;
    int32_t reserved;
    VEK_POINT *landmarks;   // int32 pairs
    uint32_t landmarkCount;
    uint32_t engineValue;   // carried unchanged
    void *analysis;         // the engine's analysis block, carried unchanged
};

static_assert(sizeof(VEK_FACE) == 80, "the face record is 80 bytes");
static_assert(offsetof(VEK_FACE, angle) == 20 && offsetof(VEK_FACE, leftEye) == 28
                  && offsetof(VEK_FACE, rightEye) == 36 && offsetof(VEK_FACE, mouth) == 44
                  && offsetof(VEK_FACE, landmarks) == 56 && offsetof(VEK_FACE, landmarkCount) == 64
                  && offsetof(VEK_FACE, engineValue) == 68 && offsetof(VEK_FACE, analysis) == 72,
              "face record layout");
