#pragma once

#include "platform/apply/layerapplyblock.h"

struct LayerEngineParams;
class ParamSet;

// What the apply reads of the platform's parameter set.
namespace LayerApplyConversion
{

LayerApplyBlock fromEngineParams(const LayerEngineParams &block);
// Layers beyond the set's own count stay off (mask type 0).
LayerApplySet fromParamSet(const ParamSet &set);

} // namespace LayerApplyConversion
