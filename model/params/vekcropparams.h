#pragma once

#include <QMetaType>

// Crop and orientation handed to the engine with the layers. Neutral: no flips,
// angle 0, the whole photo.
struct VEKCropParams {
    bool flipHorizontal = false;
    bool flipVertical = false;
    float angle = 0.0f;   // degrees
    float centerX = 0.5f; // normalised
    float centerY = 0.5f;
    float width = 1.0f;
    float height = 1.0f;

    // Both flips equal and the five floats exactly equal.
    bool operator==(const VEKCropParams &other) const;
    bool operator!=(const VEKCropParams &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(VEKCropParams)
