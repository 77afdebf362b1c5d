#pragma once
// Eye outlines laid wrong on purpose, as a face kit sure of a wrong placing
// lays them: where eye make-up lands when the kit is sure and wrong.

#include "faceengine/sfbengine.h"

// Moves each of the face's eye outlines (contour and lid curves) `down` of
// the eye's width (up when negative) and scales it by `scale` about the
// outline's middle.
void misplaceEyeOutlines(SFBFaceRecord &f, double down, double scale);

// The misplacing EYE_OFF=down[,scale] in the environment asks for, if any.
void misplaceAsAsked(SFBFaceRecord &f);
