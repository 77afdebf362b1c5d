#pragma once

// A photo retouched as the apply pipeline does it, for bench_faceplacement:
// the parameters with every feature off, and each face region retouched.

#include "model/params/vekparams.h"
#include "platform/faces/faceenginestate.h"

#include <QImage>

// The photo's parameters with only the group switches on: every feature off.
VEKParams noFeature();

// The photo retouched as the apply pipeline does it: each region of the face
// list (or of face `only`, when 0 or more) copied out, retouched, copied back;
// the time taken into `ms` when given.
QImage retouched(const QImage &photo, const VEKParams &params, FaceEngineState &state, int only, double *ms);
