#ifndef LUMETTA_TESTS_PLUGINS_ENGINE_DEFAULTBLOCK_H
#define LUMETTA_TESTS_PLUGINS_ENGINE_DEFAULTBLOCK_H

// The apply block that the application's default correction parameters turn
// into (automatic exposure, contrast, sharpening, everything else off), as the
// engine tests and benchmarks use it.

#include <cstring>

#include "plugins/engine/vekengineapi.h"

namespace lumetta::test
{

inline VEKApplyBlock defaultApplyBlock()
{
    VEKApplyBlock b;
    std::memset(&b, 0, sizeof b);
    b.version = 1;
    b.tintMode = VEK_TINT_DEFAULT;
    b.blackEnhancement = 12;
    b.contrastOn = 1;
    b.contrast = 50;
    b.sharpenOn = 1;
    b.sharpenScale = 0.5f;
    b.autoStrength = 1;
    b.aggressiveness = VEK_AGGRESSIVENESS_CONSERVATIVE;
    b.maxStrength = 50;
    b.skinToneScale = 1.0f;
    b.lightDiffusion = 0.5f;
    b.dynamicRange = 1;
    b.fidelity = 0.5f;
    return b;
}

} // namespace lumetta::test

#endif
