// Build step: the kit's models in the forms it reads fast, written into its
// data folder: the landmark model's trees packed into the flat block the kit
// maps (shapemodelpack.h), and dlib's frontal face detector decoded (decoding
// its compressed form takes about half a second).
//   lumetta_facekit_pack shape_predictor_68_face_landmarks.dat landmarks68.bin frontal_face_detector.dat

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>

#include "plugins/facekit/shapemodelpack.h"

namespace
{

// Writes beside the target and renames over it: never a half-written model.
bool writeOver(const std::string &target, const std::function<void(const std::string &)> &write)
{
    const std::string part = target + ".part";
    try {
        write(part);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), e.what());
        std::remove(part.c_str());
        return false;
    }
    if (std::rename(part.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "cannot rename %s to %s\n", part.c_str(), target.c_str());
        std::remove(part.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODEL.dat LANDMARKS.bin DETECTOR.dat\n", argv[0]);
        return 2;
    }
    const bool landmarks = writeOver(argv[2], [&](const std::string &path) {
        const std::vector<uint32_t> words = facekit::packDlibShapeModel(argv[1]);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(words.data()), std::streamsize(words.size() * 4));
        if (!out.flush())
            throw std::runtime_error("cannot be written");
    });
    const bool detector = writeOver(
        argv[3], [](const std::string &path) { dlib::serialize(path) << dlib::get_frontal_face_detector(); });
    return landmarks && detector ? 0 : 1;
}
