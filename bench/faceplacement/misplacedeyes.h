#pragma once
// Eye outlines laid wrong on purpose, as a face kit sure of a wrong placing
// lays them: where eye make-up lands when the kit is sure and wrong.

#include "faceengine/sfbengine.h"

struct FaceEngineState;

// Moves each of the face's eye outlines (contour and lid curves) `down` of
// the eye's width (up when negative) and `across` of it (toward the image's
// right when positive), scales it by `scale` and turns it `turn` degrees
// (clockwise in the image; both eyes alike, as a kit misreading the face's
// tilt lays them) about the outline's middle; with `only` 0 or 1 that eye's
// alone (the image's left eye 0), as a kit sure of a face lays one eye wrong
// and the other right.
void misplaceEyeOutlines(SFBFaceRecord &f, double down, double scale, int only = -1, double turn = 0,
                         double across = 0);

// The misplacing EYE_OFF=down[,scale[,eye[,turn[,across]]]] in the environment
// asks for, if any (eye -1 for both).
void misplaceAsAsked(SFBFaceRecord &f);

// The same on the state's face `face` (every face at -1), and the state's
// faces analysed again as the engine analyses what its kit laid: a kit lays its
// outlines before the engine reads the eyes off them, so outlines moved after
// that analysis would leave make-up laid with the eyes' reading thrown away,
// which the application never does.
void misplaceAsAsked(FaceEngineState &state, int face = -1);
