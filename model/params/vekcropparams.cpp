/*
 * Compares two crops member by member; a NaN in any float makes a crop unequal even to itself.
 */
#include "model/params/vekcropparams.h"

bool VEKCropParams::operator==(const VEKCropParams &other) const
{
    return flipHorizontal == other.flipHorizontal && flipVertical == other.flipVertical &&
           angle == other.angle && centerX == other.centerX && centerY == other.centerY &&
           width == other.width && height == other.height;
}
