// Build step: packs Debian's serialised landmark model into the flat block the
// kit maps (shapemodelpack.h).
//   lumetta_packlandmarks shape_predictor_68_face_landmarks.dat landmarks68.bin

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/facekit/shapemodelpack.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODEL.dat OUT.bin\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<uint32_t> words = facekit::packDlibShapeModel(argv[1]);
        // Written beside the target and renamed over it: never a half-written model.
        const std::string part = std::string(argv[2]) + ".part";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(words.data()), std::streamsize(words.size() * 4));
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", part.c_str());
                std::remove(part.c_str());
                return 1;
            }
        }
        if (std::rename(part.c_str(), argv[2]) != 0) {
            std::fprintf(stderr, "cannot rename %s to %s\n", part.c_str(), argv[2]);
            std::remove(part.c_str());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
