#pragma once

#include "model/params/vekparams.h"

#include <QMetaType>

// The stored layer-0 block with the overall strength. uberOffset is the overall
// strength at which params was stored, minus 100, so the same slider position
// reproduces params. A default value holds an all-zero block.
struct UberParams {
    VEKParams params;
    int uber = 100;
    int uberOffset = 0;
};
Q_DECLARE_METATYPE(UberParams)

// The block to apply: params moved by the overall strength towards the range
// maxima (stronger) or minima (weaker) of its levels. At the stored strength
// params comes back unchanged; any other strength also switches automatic
// strength selection off while the exposure correction takes effect.
VEKParams applyUberStrength(const UberParams &uber);
