#pragma once

#include "model/params/lutid.h"
#include "platform/apply/layerengineparamsfields.h"

#include <QByteArray>

#include <cstdint>

struct VEKParams;
struct VEKApplyBlock;

// The platform's per-layer block: every switch of a correction layer already
// combined with the switch of its tool group. The fields and their conversion
// rules are declared once in layerengineparamsfields.h.
struct LayerEngineParams {

#define LAYER_ENGINE_DECLARE(name, type, rule, source, group, gate, def) type name = def;
    LAYER_ENGINE_FIELDS(LAYER_ENGINE_DECLARE)
#undef LAYER_ENGINE_DECLARE

    // Filled by the noise step of the apply, never converted.
    int32_t noiseMetadataInt = -1;
    bool hasNoiseMetadataText = false;
    QByteArray noiseMetadataText;

    // Read by nothing.
    uint8_t reservedByte = 1;
    int32_t reservedInt = 2;

    // 1 while the block holds only its defaults; 0 once anything was converted or copied in.
    uint8_t fresh = 1;

    // Converts a correction layer under the tool-group rule (clears fresh).
    static LayerEngineParams fromParams(const VEKParams &params);
    // A copy with fresh cleared.
    static LayerEngineParams copyOf(const LayerEngineParams &block);

    // A block compared with a newer one: never equal while this one is fresh.
    // With automatic strength selection the aggressiveness counts and the
    // strength and its maximum do not; without it, the other way round.
    bool sameAs(const LayerEngineParams &newer) const;

    // The 252-byte record the engine's apply function receives.
    VEKApplyBlock applyBlock() const;

    // Whether the core engine step, face retouching or a built-in input LUT
    // has anything to do for this block.
    bool needsCoreEngine() const;
    bool needsFaceRetouching() const;
    bool needsBuiltinInputLut() const;

    // A parameter block holding this block's face settings as the face
    // engine's configurations read them: each face switch as gated here, the
    // face tool groups on, the levels, choices and colours copied.
    VEKParams faceParams() const;
};
