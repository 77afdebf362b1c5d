#pragma once
// The classifier's answer per face, the class code the engine's defaults know:
//   0  no class: the eyes lie under 16 pixels apart in the classifier's
//      image, or the network is missing;
//   4  child: an estimated age under 13;
//   1  man, 2 woman: by the network's more probable gender.
// The network's weights lie in the plug-in's data folder (facekit-data beside
// the library; LUMETTA_FACE_CLASSIFIER_DIR names another folder), installed
// with the build; they are read once per process on first use.

#include <memory>
#include <string>

#include "base/facekitapi.h"
#include "plugins/facekit/agegendernet.h"
#include "plugins/facekit/greyimage.h"

namespace facekit
{

enum FaceClass { kNoClass = 0, kMan = 1, kWoman = 2, kChild = 4 };
constexpr float kChildAgeLimit = 13;

// The folder the process reads the network from.
std::string classifierFolder();
// The network from classifierFolder(), or null when it is missing or
// unreadable (said once on standard error; every face then gets 0).
const AgeGenderNet *classifierNetwork();
// The network in that folder; throws std::runtime_error with the reason.
std::unique_ptr<AgeGenderNet> readClassifierNetwork(const std::string &folder);

int classOf(const AgeGender &estimate);
// The class of one face of the classifier's grey image; 0 without a network.
int faceClass(const AgeGenderNet *network, const GreyImage &grey, const FKClassifierFace &face);

} // namespace facekit
