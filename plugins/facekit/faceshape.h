#pragma once
// Landmarks of one face given by its box, eyes and mouth: the face is cut
// out upright (its roll read from the eyes and the mouth), the model placed
// on it and placed again in the box its points call for, and the points
// mapped back to the image.

#include <array>
#include <cstdint>

#include "plugins/facekit/greyimage.h"
#include "plugins/facekit/landmarkslots.h"

namespace facekit
{

// Roll in degrees, positive clockwise, of a face whose mouth lies below the
// midpoint of its eyes when upright.
double rollFromEyesAndMouth(const FKLandmarkFace &face);

// The 62 slot points of the face; false when the box is empty or leaves the
// image entirely. Throws std::runtime_error when the model is missing.
// `spreads`, when given, gets how far the model's placings of the first eye
// (on the image's left) and the second scatter, in 1/1024 of the eye's width.
bool faceShape(const GreyImage &grey, const FKLandmarkFace &face, SlotPoints &out,
               std::array<int32_t, 2> *spreads = nullptr);

} // namespace facekit
