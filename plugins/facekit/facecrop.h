#pragma once
// The face crop the age and gender network reads: a square of the grey image
// turned so the eyes lie level, scaled so the eye distance takes a fixed share
// of its side, sampled to AgeGenderNet::kInputSize and normalised as the
// network was trained (each of its three colour channels gets the grey value
// less that channel's training mean, over 255).

#include "plugins/facekit/greyimage.h"
#include "plugins/facekit/tensor.h"

namespace facekit
{

// Below this eye distance (in the image's pixels) a face holds too little for
// the network to tell anything.
constexpr double kMinEyeDistance = 16;

// Fills out from the eye centres (first: the eye on the image's left when the
// face is upright). False, out untouched, when the eyes lie closer than
// kMinEyeDistance.
bool cropFace(const GreyImage &grey, double firstX, double firstY, double secondX, double secondY,
              Tensor &out);

} // namespace facekit
