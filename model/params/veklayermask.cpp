/*
 * Compares two layer masks, settling the case of two absent layers before looking at geometry.
 */
#include "model/params/veklayermask.h"

bool VEKLayerMask::operator==(const VEKLayerMask &other) const
{
    // Without this, leftover geometry would make two absent layers differ.
    if (type == MASK_NONE && other.type == MASK_NONE)
        return true;
    return type == other.type && centerX == other.centerX && centerY == other.centerY &&
           width == other.width && height == other.height && radius == other.radius &&
           feather == other.feather && angle == other.angle && transparency == other.transparency &&
           invert == other.invert;
}
