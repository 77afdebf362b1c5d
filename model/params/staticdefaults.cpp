/*
 * Each accessor owns a function-local static and returns a reference to it.
 */
#include "model/params/staticdefaults.h"

const VEKParams &defaultCorrectionParams()
{
    static const VEKParams params = defaultParams();
    return params;
}

const VEKLayerMask &defaultLayerMask()
{
    static const VEKLayerMask mask;
    return mask;
}
