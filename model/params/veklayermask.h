#pragma once

#include <QMetaType>

// Shapes of a layer mask; how each is drawn is up to the mask rasteriser.
enum VEKCORE_MASK_TYPE {
    MASK_NONE = 0, // no layer
    MASK_ALL = 1,  // the whole photo
    MASK_RADIAL = 2,
    MASK_TOP = 3,
    MASK_BOTTOM = 4,
    MASK_ROUNDRECT = 5,
};

// Where on the photo a correction layer acts (40 bytes).
struct VEKLayerMask {
    int type = MASK_NONE;
    float centerX = 0.5f;
    float centerY = 0.5f;
    float width = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
    float feather = 0.5f;
    float angle = 0.0f;
    float transparency = 0.0f; // 0: the layer acts fully; 1: it does not act
    bool invert = false;

    // Two masks of type MASK_NONE are equal whatever their geometry; otherwise
    // type, the eight floats (exactly) and invert must match.
    bool operator==(const VEKLayerMask &other) const;
    bool operator!=(const VEKLayerMask &other) const { return !(*this == other); }
};
static_assert(sizeof(VEKLayerMask) == 40, "a layer mask is a 40-byte record");
Q_DECLARE_METATYPE(VEKLayerMask)
