/*
 * Chooses the exposure by the block's switches, then limits it: a strength of 180 in use comes out
 * as 150.
 */
#include "ui/panels/quickcorrectaction.h"

#include "model/params/vekparams.h"

#include <QtGlobal>

int quickExposureValue(const VEKParams &params, bool autoValid, int autoStrength)
{
    int value = 0;
    if (params.exposureOn)
        value = params.ASSOn && autoValid ? autoStrength : params.strength;
    else if (params.bFinishExposure)
        value = params.iFinishExposure;
    return qBound(kQuickExposureMin, value, kQuickExposureMax);
}
