#include "plugins/facekit/ageclassifier.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "plugins/facekit/facecrop.h"

namespace facekit
{

namespace
{

const char kManifest[] = "age_gender_model-weights_manifest.json";

// The folder of the library this code is linked into.
std::string libraryFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&libraryFolder), &info) || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

std::string classifierFolder()
{
    const char *custom = std::getenv("LUMETTA_FACE_CLASSIFIER_DIR");
    return custom && *custom ? std::string(custom) : libraryFolder() + "/facekit-data";
}

std::unique_ptr<AgeGenderNet> readClassifierNetwork(const std::string &folder)
{
    return std::make_unique<AgeGenderNet>(NetWeights::read(folder + "/" + kManifest));
}

const AgeGenderNet *classifierNetwork()
{
    static std::once_flag once;
    static std::unique_ptr<AgeGenderNet> network;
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
