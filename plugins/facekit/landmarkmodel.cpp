#include "plugins/facekit/landmarkmodel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <dlib/serialize.h>

namespace facekit
{

const char *landmarkModelPath()
{
    const char *custom = std::getenv("LUMETTA_LANDMARK_MODEL");
    return custom && *custom ? custom : "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
}

const dlib::shape_predictor *landmarkModel()
{
    static std::once_flag once;
    static std::unique_ptr<dlib::shape_predictor> model;
    std::call_once(once, [] {
        const char *path = landmarkModelPath();
        try {
            auto loaded = std::make_unique<dlib::shape_predictor>();
            dlib::deserialize(path) >> *loaded;
            if (loaded->num_parts() == 68)
                model = std::move(loaded);
            else
                std::fprintf(stderr, "facekit: %s is not a 68-point landmark model; faces cannot be found\n",
                             path);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "facekit: cannot read the landmark model %s (%s); faces cannot be found\n",
                         path, e.what());
        }
    });
    return model.get();
}

} // namespace facekit
