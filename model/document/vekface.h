#pragma once

#include <QMetaType>

#include <cstddef>
#include <cstdint>

// A point of a face in pixels of the analysed image; (0, 0) means not set.
struct VEK_POINT {
    std::int32_t x;
    std::int32_t y;
};

// One face, byte for byte the face engine's face record (80 bytes,
// little-endian), so lists pass between the two without conversion. The
// landmark and analysis blocks belong to the face engine; a copy of the record
// only carries the pointers.
struct VEK_FACE {
    std::uint32_t id; // 1-based; the engine numbers faces
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t angle; // roll, degrees
    std::int32_t score;
    VEK_POINT leftEye;
    VEK_POINT rightEye;
    VEK_POINT mouth;
    std::int32_t reserved;
    VEK_POINT *landmarks; // int32 pairs
    std::uint32_t landmarkCount;
    std::uint32_t engineValue; // carried unchanged
    void *analysis;            // the engine's analysis block, carried unchanged
};
static_assert(sizeof(VEK_FACE) == 80, "the face record is 80 bytes");
static_assert(offsetof(VEK_FACE, angle) == 20 && offsetof(VEK_FACE, leftEye) == 28 &&
                  offsetof(VEK_FACE, rightEye) == 36 && offsetof(VEK_FACE, mouth) == 44 &&
                  offsetof(VEK_FACE, landmarks) == 56 && offsetof(VEK_FACE, landmarkCount) == 64 &&
                  offsetof(VEK_FACE, engineValue) == 68 && offsetof(VEK_FACE, analysis) == 72,
              "face record layout");
Q_DECLARE_METATYPE(VEK_FACE)
Q_DECLARE_METATYPE(VEK_POINT)
