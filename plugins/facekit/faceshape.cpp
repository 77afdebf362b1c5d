#include "plugins/facekit/faceshape.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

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

// The model's trees read pixels at places set by the box, so a box a few
// pixels off moves the points of a blurred or small face by more than that:
// the eyes' contours of such faces come out up to a fifth of an eye off. The
// mean of the shape found and of the shapes placed in its typical box moved
// by kBoxNudge of its width each way lies nearer the marked points (on
// dlib's marked faces: eyes 0.031 -> 0.026 of the eye distance, mouth 0.024
// -> 0.020, all points 0.032 -> 0.028), for four more runs of the model
// (about 2.5 ms a face). Fitting each eye's contour to the photo's lid edges
// instead ran to the edge of its search on these blurred eyes (eyes 0.08).
constexpr double kBoxNudge = 0.03;

// The shapes placed in `where` moved by the nudge left, right, up and down.
std::array<LandmarkModel::Shape, 4> nearbyPlacings(const LandmarkModel &model, const GreyImage &image,
                                                   const dlib::drectangle &where)
{
    const dlib::rectangle box(std::lround(where.left()), std::lround(where.top()), std::lround(where.right()),
                              std::lround(where.bottom()));
    const long j = std::max(1L, long(kBoxNudge * double(box.width())));
    const long nudges[4][2] = {{-j, 0}, {j, 0}, {0, -j}, {0, j}};
    std::array<LandmarkModel::Shape, 4> shapes;
    for (size_t k = 0; k < shapes.size(); ++k)
        shapes[k] = model(image, dlib::translate_rect(box, nudges[k][0], nudges[k][1]));
    return shapes;
}

// The mean of `found` and of the nearby placings.
LandmarkModel::Shape meanShape(const LandmarkModel::Shape &found,
                               const std::array<LandmarkModel::Shape, 4> &nearby)
{
    std::array<dlib::dpoint, 68> sum;
    for (size_t i = 0; i < 68; ++i)
        sum[i] = dlib::dpoint(found[i]);
    for (const LandmarkModel::Shape &s : nearby)
        for (size_t i = 0; i < 68; ++i)
            sum[i] += dlib::dpoint(s[i]);
    const double shapes = double(nearby.size() + 1);
    LandmarkModel::Shape mean;
    for (size_t i = 0; i < 68; ++i)
        mean[i] = dlib::point(std::lround(sum[i].x() / shapes), std::lround(sum[i].y() / shapes));
    return mean;
}

// Where the model cannot see an eye (a small, blurred, shaded or half-shut
// one) it places an average open eye, and each placing puts it somewhere
// else: how far the placings' contours of each eye (model points 36..41 and
// 42..47) lie from their mean, as a root mean square over the six points,
// in 1/1024 of the eye's width. On dlib's marked faces this grows with how
// far the eye's contour lies off the marked one.
std::array<int32_t, 2> eyeSpreads(const std::vector<LandmarkModel::Shape> &placings)
{
    std::array<int32_t, 2> out{};
    if (placings.empty())
        return out;
    for (size_t eye = 0; eye < 2; ++eye) {
        const size_t first = 36 + 6 * eye;
        dlib::dpoint mean[6];
        for (const LandmarkModel::Shape &s : placings)
            for (size_t k = 0; k < 6; ++k)
                mean[k] += dlib::dpoint(s[first + k]) / double(placings.size());
        double sum2 = 0;
        for (const LandmarkModel::Shape &s : placings)
            for (size_t k = 0; k < 6; ++k)
                sum2 += (dlib::dpoint(s[first + k]) - mean[k]).length_squared();
        const double width = (mean[3] - mean[0]).length();
        const double rms = std::sqrt(sum2 / double(6 * placings.size()));
        out[eye] = width > 0 ? int32_t(std::lround(std::min(rms / width, 16.0) * 1024)) : 0;
    }
    return out;
}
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

bool faceShape(const GreyImage &grey, const FKLandmarkFace &face, SlotPoints &out,
               std::array<int32_t, 2> *spreads)
{
    const LandmarkModel *model = landmarkModel();
    if (!model)
        throw std::runtime_error("landmark model missing");
    if (face.width <= 0 || face.height <= 0 || face.x >= grey.nc() || face.y >= grey.nr() ||
        int64_t(face.x) + face.width <= 0 || int64_t(face.y) + face.height <= 0)
        return false;

    // The face cut out as the detector would have framed it: turned by the
    // nearest of the search's main angles, a small one enlarged, with a margin
    // of a quarter of the box round it for the second placing.
    const double zoom = std::max(1.0, kMinChipSide / std::max(face.width, face.height));
    const int32_t padX = (face.width + 2) / 4, padY = (face.height + 2) / 4;
    const dlib::drectangle area(face.x - padX, face.y - padY, face.x + face.width + padX - 1.0,
                                face.y + face.height + padY - 1.0);
    const auto rows = long(std::lround((face.height + 2 * padY) * zoom)),
               cols = long(std::lround((face.width + 2 * padX) * zoom));
    const dlib::chip_details chip(area, dlib::chip_dims(unsigned(rows), unsigned(cols)),
                                  kRollStep * std::round(rollFromEyesAndMouth(face) / kRollStep) * kPi /
                                      180.0);
    GreyImage upright;
    dlib::extract_image_chip(grey, chip, upright);
    const dlib::rectangle framed(std::lround(padX * zoom), std::lround(padY * zoom),
                                 std::lround((padX + face.width) * zoom) - 1,
                                 std::lround((padY + face.height) * zoom) - 1);
    LandmarkModel::Shape shape = (*model)(upright, framed);
    std::vector<LandmarkModel::Shape> placings{shape};
    // The detector's boxes come in the steps of its image pyramid, up to a
    // fifth larger than the face they frame, and a face framed loosely gets
    // its inner lips and eyes placed toward the model's average face (a mouth
    // shut, on teeth). The model is placed again in the box in which its
    // starting shape lies over the points found, as its training faces were
    // framed.
    const dlib::drectangle typical = model->typicalBox(shape, framed);
    const dlib::rectangle refit(std::lround(typical.left()), std::lround(typical.top()),
                                std::lround(typical.right()), std::lround(typical.bottom()));
    if (refit.width() * 2 > framed.width() && refit.width() < framed.width() * 2 &&
        refit.height() * 2 > framed.height() && refit.height() < framed.height() * 2) {
        shape = (*model)(upright, refit);
        placings.push_back(shape);
    }
    const auto nearby = nearbyPlacings(*model, upright, model->typicalBox(shape, framed));
    placings.insert(placings.end(), nearby.begin(), nearby.end());
    if (spreads)
        *spreads = eyeSpreads(placings);
    shape = meanShape(shape, nearby);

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
