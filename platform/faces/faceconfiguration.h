#pragma once

#include "faceengine/sfbengine.h"

struct VEKParams;

// The face engine's per-face settings made from a correction's face fields.
class FaceConfiguration
{
  public:
    // Level 0..255 of a slider value 0..100: trunc(value x 255 / 100) when the
    // switch is on, else 0.
    static uint32_t level(bool on, int value);
    // A slider level combined with the engine's recommendation r: 128 keeps r,
    // 0 gives 0, 255 approaches 255.
    static uint32_t relativeLevel(uint32_t recommended, uint32_t value);

    // True when any of the seventeen face features is on (under its tool
    // group's switch) with a level of at least 1.
    static bool anyFeatureOn(const VEKParams &params);
    // True when skin smoothing or skin toning is on in its all-skin mode.
    static bool allSkin(const VEKParams &params);
    // All zero, then every level (absolute) and every choice; no colours and
    // no make-up. Used without faces, and for faces without recommendations.
    static SFBConfiguration base(const VEKParams &params);
    // The settings of one face: `start` (its recommendation, or the base) with
    // every level, choice, colour and make-up field overwritten; relative
    // levels are combined with the starting value (teeth whitening's with at
    // least the middle level, so that it whitens at its default whatever the
    // recommendation).
    static SFBConfiguration forFace(const VEKParams &params, const SFBConfiguration &start);
};
