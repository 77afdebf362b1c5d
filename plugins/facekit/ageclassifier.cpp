/*
 * Turns an estimated age and gender into a face's class code. classifierNetwork loads the network
 * once per process and keeps ownership of it. faceClass accepts that pointer, null included, crops
 * the face and passes the network's estimate to classOf.
 */
#include "plugins/facekit/ageclassifier.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "plugins/facekit/facecrop.h"
#include "plugins/facekit/kitfolder.h"

namespace facekit
{

namespace
{

const char kManifest[] = "age_gender_model-weights_manifest.json";

} // namespace

std::string classifierFolder()
{
    const char *custom = std::getenv("LUMETTA_FACE_CLASSIFIER_DIR");
    return custom && *custom ? std::string(custom) : kitDataFolder();
}

std::unique_ptr<AgeGenderNet> readClassifierNetwork(const std::string &folder)
{
    return std::make_unique<AgeGenderNet>(NetWeights::read(folder + "/" + kManifest));
}

const AgeGenderNet *classifierNetwork()
{
    static std::once_flag once;
    static std::unique_ptr<AgeGenderNet> network;
    // The exception is caught inside the callback because one that escaped would leave the flag
    // unset, and the next call would read the folder again.
    std::call_once(once, [] {
        const std::string folder = classifierFolder();
        try {
            network = readClassifierNetwork(folder);
        } catch (const std::exception &e) {
            std::fprintf(stderr,
                         "facekit: no age and gender network in %s (%s; scripts/setup.sh installs it); "
                         "faces get no class\n",
                         folder.c_str(), e.what());
        }
    });
    return network.get();
}

int classOf(const AgeGender &estimate)
{
    // Age goes first: 12.9 is a child whatever male says. At 13.0 gender decides, and a male value
    // of exactly 0.5 gives kMan.
    if (estimate.age < kChildAgeLimit)
        return kChild;
    return estimate.male >= 0.5f ? kMan : kWoman;
}

int faceClass(const AgeGenderNet *network, const GreyImage &grey, const FKClassifierFace &face)
{
    Tensor crop;
    if (!network || !cropFace(grey, face.firstEyeX, face.firstEyeY, face.secondEyeX, face.secondEyeY, crop))
        return kNoClass;
    return classOf(network->estimate(crop));
}

} // namespace facekit
