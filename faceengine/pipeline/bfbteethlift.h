#pragma once
// How much teeth whitening lifts a mouth: the mark kept to the teeth, their
// typical tooth read, the luma lift made even across them and sized to the
// mouth's light and contrast, the white taken toward in the face's light.

#include <cstdint>

#include "faceengine/core/bfbcore.h"
#include "faceengine/pipeline/bfbteethcanvas.h"
#include "faceengine/pipeline/bfbteethlight.h"

// How a face is lit: its light (BFB_FaceLight) and the light's colour
// (BFB_EyeWhiteColour).
struct BFBTeethFaceLight {
    int32_t luma = 0;
    BFBLightColour colour;
};

// The mark kept to the teeth of a faint, blurry mouth (trimToTeeth), the
// marked cells' specks dropped (dropSpecks) and the curves applied
// through the marked canvas (BFB_ApplyTeethAlongEdges); every
// tooth's luma lifted as the typical tooth's is (BFB_EvenTeethLift). R, the
// canvas's margin, bounds the edge width.
SFBResult BFB_LiftAndApplyTeeth(BFBCore *core, const BFBTeethCanvas &canvas, SFBImage &held, int32_t R,
                                const BFBTeethTables &curves, const BFBTeethFaceLight &light);
