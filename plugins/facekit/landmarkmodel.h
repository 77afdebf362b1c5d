#pragma once
// The 68-point landmark model: dlib's shape predictor (Debian's libdlib-data)
// run from the flat block of its trees (shapemodelpack.h). The build writes
// that block next to the plug-in (facekit-data/landmarks68.bin) and the kit
// maps it, so reading the model costs next to nothing; without it the kit
// packs Debian's serialised model itself, which takes over a second.
// Read once per process on first use and shared by every thread: the model is
// only read.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <dlib/geometry/drectangle.h>
#include <dlib/geometry/rectangle.h>
#include <dlib/geometry/vector.h>

#include "plugins/facekit/greyimage.h"
#include "plugins/facekit/shapemodelpack.h"

namespace facekit
{

class LandmarkModel
{
  public:
    using Shape = std::array<dlib::point, 68>;

    // The flat block from a file written by the build, or dlib's serialised
    // model packed on the way. Throws std::runtime_error when the file cannot
    // be read, is neither, or is not a 68-point model.
    static std::unique_ptr<LandmarkModel> open(const std::string &path);
    ~LandmarkModel();
    LandmarkModel(const LandmarkModel &) = delete;
    LandmarkModel &operator=(const LandmarkModel &) = delete;

    // The points of the face framed by box, in the image's pixels; the same
    // points dlib's shape_predictor gives for that box.
    Shape operator()(const GreyImage &image, const dlib::rectangle &box) const;

    // The box in which the model's starting shape lies best over shape (in
    // scale and place, least squares): where a detector framing these points
    // as the model's training faces were framed would put its box.
    dlib::drectangle typicalBox(const Shape &shape, const dlib::rectangle &box) const;

  private:
    LandmarkModel() = default;
    void use(const uint32_t *words, size_t count, const std::string &path);

    std::vector<uint32_t> m_packed; // when packed here
    void *m_mapped = nullptr;       // when mapped
    size_t m_mappedBytes = 0;
    ShapeModelLayout m_layout;
    const uint32_t *m_words = nullptr;
};

// The file the kit reads: LUMETTA_LANDMARK_MODEL when set, else the packed
// block beside the plug-in when the build wrote it, else Debian's model.
std::string landmarkModelPath();
// The model, or null when it cannot be read (logged once).
const LandmarkModel *landmarkModel();

} // namespace facekit
