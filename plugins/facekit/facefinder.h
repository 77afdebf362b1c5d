#pragma once
// Face search: dlib's HOG frontal detector run on the photo turned by each
// search angle, every hit landmarked and mapped back to the photo's pixels.

#include <array>
#include <vector>

#include "plugins/facekit/greyimage.h"

namespace facekit
{

struct FoundFace {
    double centreX = 0, centreY = 0; // photo pixels
    double side = 0;                 // the detector's square window
    double roll = 0;                 // degrees, positive clockwise (the eye line's direction)
    double confidence = 0;
    std::array<FKPoint, 68> points{}; // the model's points in photo pixels
};

// Faces in the order of their confidence, best first. The photo is searched
// upright first, then at the list's other quarter turns when that found
// nothing, then at those of its angles in between that the searches made do
// not cover (the detector finds faces leaning up to about 35 degrees).
// Throws std::runtime_error when the detector or the landmark model is missing.
std::vector<FoundFace> findFaces(const GreyImage &grey, const std::vector<int> &angles);

// Roll of a face from its model points: the direction, in degrees clockwise,
// from the centre of the subject's right eye (36..41) to the left one (42..47).
double rollFromPoints(const std::array<FKPoint, 68> &points);

} // namespace facekit
