#pragma once
// The 68-point landmark model (Debian's libdlib-data), read once per process
// on first use and shared by every thread: the predictor is only read.

#include <dlib/image_processing/shape_predictor.h>

namespace facekit
{

// The system's copy of the model; LUMETTA_LANDMARK_MODEL names another file.
const char *landmarkModelPath();
// The model, or null when the file is missing or unreadable (logged once).
const dlib::shape_predictor *landmarkModel();

} // namespace facekit
