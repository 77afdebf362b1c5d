#pragma once

#include "model/params/lutid.h"
#include "model/params/vekcropparams.h"
#include "model/params/veklayermask.h"
#include "model/params/vekparams.h"
#include "platform/looks/tonecurve.h"
#include "plugins/engine/vekengineapi.h"

// What the apply reads of one layer of a platform parameter set: every switch
// already combined with its tool group (the parameter set does that when it is
// built from a correction). Names follow the engine-side names of the values.
struct LayerApplyBlock {
    // v3.lutInputCorrective / v3.lutOutput: zero identifiers when off.
    LutId inputCorrectiveLut;
    int inputCorrectiveStrength = 100;
    LutId outputLut;
    int outputStrength = 100;
    bool skyOn = false;
    LutId skyLut;
    int skyStrength = 50;
    bool foliageOn = false;
    LutId foliageGreenLut;
    int foliageGreenStrength = 10;
    LutId foliageBrownLut;
    int foliageBrownStrength = 10;
    bool outputVibrancyOn = false;
    int colorVibrancy = 10; // v3.iColorVibrancy
    bool neutralDensityOn = false;
    int neutralDensity = 70;     // v3.iNeutralDensity
    bool preprocessEvOn = false; // v3.bPreprocessEV
    int preprocessEv = 0;

    // The steps of the libraries (the block tests of the parameter set).
    bool noiseOn = false;       // nr.bEnabled
    bool engineOn = false;      // the core-engine test
    bool redEyeOn = false;      // re.bEnabled
    bool faceRetouchOn = false; // the face-retouching test
    // The face settings the face engine's configurations are made from (every
    // face switch already combined with its tool group, the groups on).
    VEKParams faceParams = {};
    int opacity = 100; // iOpacity
    // What the engine and noise steps receive for this layer.
    VEKApplyBlock engine = {};
    int noisePreset = 0;         // nr.iPreset
    int noiseStrengthOffset = 0; // nr.iStrengthOffset, added to the preset's strength (0..100)
    int noiseDetailOffset = 0;   // nr.iDetailOffset, added to the preset's detail (0..10)

    int deltaRed = 0, deltaGreen = 0, deltaBlue = 0;

    // Finishing tone (exposure, contrast, shadows, blacks, whites, highlights).
    FinishingTone finishing;
    // Finishing colour, each with its switch.
    enum Colour { Saturation, Temperature, Tint, Vibrancy, ColourCount };
    bool colourOn[ColourCount] = {};
    int colourValue[ColourCount] = {};
};

// A layered correction as the apply takes it: layer 0 over the whole photo and
// up to three further layers, each acting where its mask lets it.
struct LayerApplySet {
    LayerApplyBlock layers[4];
    VEKLayerMask masks[4];
    VEKCropParams crop;
};
