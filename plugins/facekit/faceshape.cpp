#include "plugins/facekit/faceshape.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <dlib/image_transforms/interpolation.h>

#include "plugins/facekit/landmarkmodel.h"

namespace facekit
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
// The model reads single pixels at places set relative to the face's box: in
// a face a few tens of pixels wide those places fall on the same few pixels,
// and a small face's points scatter. A small face is cut out enlarged to this
// side (smoothly interpolated), about the size the detector's own search sees
// it at.
constexpr double kMinChipSide = 160;
// The model was made on faces framed by the detector, which finds faces
// leaning some 20 degrees either way in the photo as it stands and keeps that
// lean in its box. A face is cut out turned by its roll rounded to a multiple
// of this step (the search's main angles), so it reaches the model leaning as
// the detector's faces do. Turning every face fully upright by its
// eyes-to-mouth line misplaced the points of half-turned heads, whose line
// leans with the turn of the head.
constexpr double kRollStep = 45;
} // namespace

double rollFromEyesAndMouth(const FKLandmarkFace &f)
{
    const double midX = 0.5 * (f.firstEyeX + f.secondEyeX);
    const double midY = 0.5 * (f.firstEyeY + f.secondEyeY);
    const double downX = f.mouthX - midX, downY = f.mouthY - midY;
    if (downX != 0 || downY != 0)
        return std::atan2(-downX, downY) * 180.0 / kPi;
    // No mouth: the eye line alone, taken as the least turn that levels it.
    const double eyeX = f.secondEyeX - f.firstEyeX, eyeY = f.secondEyeY - f.firstEyeY;
    if (eyeX == 0 && eyeY == 0)
        return 0;
    double roll = std::atan2(eyeY, eyeX) * 180.0 / kPi;
    if (roll > 90)
        roll -= 180;
    else if (roll < -90)
        roll += 180;
    return roll;
}

bool faceShape(const GreyImage &grey, const FKLandmarkFace &face, SlotPoints &out)
{
    const LandmarkModel *model = landmarkModel();
    if (!model)
        throw std::runtime_error("landmark model missing");
    if (face.width <= 0 || face.height <= 0 || face.x >= grey.nc() || face.y >= grey.nr() ||
        int64_t(face.x) + face.width <= 0 || int64_t(face.y) + face.height <= 0)
        return false;

    // The face cut out as the detector would have framed it: turned by the
    // nearest of the search's main angles, a small one enlarged.
    const dlib::drectangle box(face.x, face.y, face.x + face.width - 1.0, face.y + face.height - 1.0);
    const double zoom = std::max(1.0, kMinChipSide / std::max(face.width, face.height));
    const auto rows = long(std::lround(face.height * zoom)), cols = long(std::lround(face.width * zoom));
    const dlib::chip_details chip(box, dlib::chip_dims(unsigned(rows), unsigned(cols)),
                                  kRollStep * std::round(rollFromEyesAndMouth(face) / kRollStep) * kPi /
                                      180.0);
    GreyImage upright;
    dlib::extract_image_chip(grey, chip, upright);
    const LandmarkModel::Shape shape = (*model)(upright, dlib::rectangle(0, 0, cols - 1, rows - 1));

    const dlib::point_transform_affine back = dlib::inv(dlib::get_mapping_to_chip(chip));
    std::array<FKPoint, 68> points;
    for (unsigned long i = 0; i < 68; ++i) {
        const dlib::dpoint p = back(dlib::dpoint(shape[i]));
        points[i] = {int32_t(std::lround(p.x())), int32_t(std::lround(p.y()))};
    }
    out = slotsFromModel(points);
    nudgeTies(out);
    return true;
}

} // namespace facekit
