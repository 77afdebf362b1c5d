#include "plugins/facekit/facefinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <dlib/image_transforms/interpolation.h>

#include "plugins/facekit/landmarkmodel.h"
#include "plugins/facekit/pyramidsearch.h"
#include "plugins/facekit/recentsearches.h"

namespace facekit
{

namespace
{

constexpr double kPi = 3.14159265358979323846;
// The detector's window is 80 pixels, an eighth of the engine's 640-pixel
// copy: the faces of a group photo, a tenth of the frame wide or less, need
// the copy enlarged. Upright, where nearly all faces are, the copy is
// searched at this long side, which finds the faces of a group photo whose
// median face is a twentieth of the frame, and faces a tenth smaller still
// (30 pixels of the copy and up, whose averaged pixels still hold their
// eyes). Only the pyramid's five largest levels (faces up to an eighth of the
// frame) are made from the copy itself; the levels below come from the copy
// halved by averaging (320 pixels) enlarged to kHalfScanSide, the pyramid's
// second level, whose levels from the fifth on find the larger faces, with
// 38 pixels of the half and more.
constexpr double kScanSide = 1680;
constexpr size_t kSharpLevels = 5;
constexpr double kHalfScanSide = kScanSide * 5 / 6;
constexpr size_t kHalfFirstLevel = kSharpLevels - 1;
// Beyond this enlargement a small photo's copy only gets blurrier.
constexpr double kMaxZoom = 5.0;
// A photo turned by a quarter (stored sideways or upside down) holds the
// same faces as an upright one: its quarter turns are searched on the whole
// copy at this long side, which finds faces down to about a fourteenth of
// the frame.
constexpr double kTurnedSide = 1152;
// The angles in between, rarer and mostly portraits whose faces fill a
// quarter of the frame, are searched at this long side: on the halved copy
// as it is. A copy whose half would be shorter is not halved: it is a small
// photo itself, searched at this side or its own, the smaller.
constexpr long kHalvedSide = 320;
// The detector finds a face turned up to about 35 degrees either way from the
// angle it searches (its five filters include two for faces leaning left and
// right): an angle asked for within this reach of one already searched adds
// no face, only a search.
constexpr int kRollReach = 20;
// Hits below this margin over the detector's own threshold are mostly
// patterned fabric and badges; real faces in the copy score well above it.
constexpr double kMinConfidence = 0.25;
// A hit this far over the threshold settles which way up the photo is: the
// stages after its own are dropped. A face turned the wrong way scores
// below it where it scores at all (upside down, a third or so), a face the
// right way up nearly always above.
constexpr double kSureConfidence = 0.6;
// A lone sure hit settles it only when its face is at least this share of
// the searched image's long side, as a portrait's is: a single smaller one
// may be one face of an upside-down group scoring upright, and the turned
// stages are searched for the rest of them (as on a photo without faces).
// Two sure hits of different faces settle it at any size.
constexpr double kSettlingShare = 0.1;
// Each level of the detector's pyramid is this much of the one above.
constexpr double kPyramidStep = 5.0 / 6.0;
// A face a little smaller than the detector's window at a level of the sharp
// copy (at the largest level a face of about 22 to 28 pixels of the copy)
// scores below the threshold there, down to about this margin; such a near
// miss is looked at again closer (closerLook). Near misses are kept from the
// levels that still enlarge the copy, whose faces the copy holds in fewer
// pixels than the window: enlarging them further from the copy's own pixels
// shows the detector more of them. On about a third of photos without faces
// a window or two score this high; their closer looks add a few percent to
// the search's processor time over such photos.
constexpr double kNearConfidence = -0.7;
// A window of the sharp copy's largest level that scores this far under the
// threshold (yet less than kNearConfidence) has the area round it searched
// two pyramid steps finer (finerLook), an area of this many windows' sides:
// room for the finer window a little off the near miss's middle.
constexpr double kDeepNearConfidence = -1.6;
constexpr double kFinerCrop = 1.75;
// The closer look enlarges its crop by two pyramid steps more than the level
// of its near miss, and searches three levels: faces from the window's size
// at that level's zoom down to about 0.7 of it.
constexpr double kCloserZoom = 1.44;
constexpr size_t kCloserLevels = 3;
// The crop around a near miss, in the window's sides: room for the face
// off the window's middle and for the landmarks round it.
constexpr double kCloserCrop = 3.0;

// The enlargement that brings the copy's long side to this side, never a
// reduction and never more than the limit.
double zoomTo(const GreyImage &grey, double side)
{
    return std::clamp(side / double(std::max(grey.nr(), grey.nc())), 1.0, kMaxZoom);
}

FKPoint toPoint(const dlib::dpoint &p)
{
    return {int32_t(std::lround(p.x())), int32_t(std::lround(p.y()))};
}

// A handful of photos at a time: the ones open and being saved.
// LUMETTA_FACEKIT_RECENT_SEARCHES=0 makes every search run, for the detector's own tests.
size_t recentSearchCount()
{
    const char *given = std::getenv("LUMETTA_FACEKIT_RECENT_SEARCHES");
    return given && *given ? size_t(std::strtoul(given, nullptr, 10)) : 8;
}

// The photo turned by some degrees and enlarged by some zoom, as it is
// searched, and the way back from its pixels to the photo's.
struct Canvas {
    int degrees = 0;
    double zoom = 1.0;
    int stage = 0;
    const GreyImage *source = nullptr; // the photo's copy, or that copy halved
    size_t firstLevel = 0;             // the levels of its pyramid searched,
    size_t levels = size_t(-1);        // the largest first
    dlib::point_transform_affine back; // identity
};

// The canvas's size before it is turned: the photo enlarged by its zoom.
long enlargedRows(const GreyImage &grey, const Canvas &canvas)
{
    return long(std::lround(grey.nr() * canvas.zoom));
}
long enlargedCols(const GreyImage &grey, const Canvas &canvas)
{
    return long(std::lround(grey.nc() * canvas.zoom));
}

// The way back from the enlarged photo's pixels to the photo's:
// resize_image maps the corner pixels onto each other.
dlib::point_transform_affine shrinkBack(const GreyImage &grey, const Canvas &canvas)
{
    dlib::matrix<double, 2, 2> shrink = dlib::zeros_matrix<double>(2, 2);
    shrink(0, 0) = (grey.nc() - 1.0) / std::max(1.0, enlargedCols(grey, canvas) - 1.0);
    shrink(1, 1) = (grey.nr() - 1.0) / std::max(1.0, enlargedRows(grey, canvas) - 1.0);
    return dlib::point_transform_affine(shrink, dlib::dpoint(0, 0));
}

// How many of the photo's (the copy's) pixels one of the canvas's is.
double toCopy(const Canvas &canvas)
{
    const dlib::matrix<double, 2, 2> &m = canvas.back.get_m();
    return std::sqrt(std::fabs(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)));
}

// Turns the enlarged photo into the canvas's image and adds the turn to its way back.
void turnCanvas(const GreyImage &enlarged, Canvas &canvas, GreyImage &out)
{
    const double radians = canvas.degrees * kPi / 180.0;
    const dlib::point_transform_affine there =
        canvas.degrees % 90 == 0
            ? dlib::rotate_image(enlarged, out, radians, dlib::interpolate_nearest_neighbor())
            : dlib::rotate_image(enlarged, out, radians, dlib::interpolate_bilinear());
    canvas.back = canvas.back * dlib::inv(there);
}

// The longest side the canvas's image can have: turned by other than a
// quarter, its frame holds the enlarged photo's corners.
long canvasSideBound(const GreyImage &grey, const Canvas &canvas)
{
    const long rows = long(std::lround(grey.nr() * canvas.zoom)),
               cols = long(std::lround(grey.nc() * canvas.zoom));
    return canvas.degrees % 90 == 0 ? std::max(rows, cols) : rows + cols + 2;
}

// A face leaning more than this from its canvas's upright has its landmarks
// placed again on the face cut out upright: the model was trained on upright
// faces, and the upright search, enlarged as it is, finds faces leaning up to
// about 35 degrees.
constexpr double kRefitLean = 10;

// Degrees clockwise from the subject's right eye (36..41) to the left one (42..47).
double leanOf(const LandmarkModel::Shape &shape)
{
    dlib::dpoint right, left;
    for (int i = 0; i < 6; ++i) {
        right += dlib::dpoint(shape[size_t(36 + i)]);
        left += dlib::dpoint(shape[size_t(42 + i)]);
    }
    return std::atan2(left.y() - right.y(), left.x() - right.x()) * 180.0 / kPi;
}

// The landmarks of the face framed by box in scan: placed there, and placed
// again on the face cut out turned upright when it leans far.
LandmarkModel::Shape placeShape(const LandmarkModel &model, const GreyImage &scan, const dlib::rectangle &box)
{
    LandmarkModel::Shape shape = model(scan, box);
    const double lean = leanOf(shape);
    if (std::fabs(lean) <= kRefitLean)
        return shape;
    const long padX = (long(box.width()) + 2) / 4, padY = (long(box.height()) + 2) / 4;
    const dlib::drectangle area(box.left() - padX, box.top() - padY, box.right() + padX, box.bottom() + padY);
    const dlib::chip_details chip(
        area, dlib::chip_dims(unsigned(box.height() + 2 * padY), unsigned(box.width() + 2 * padX)),
        lean * kPi / 180.0);
    GreyImage upright;
    dlib::extract_image_chip(scan, chip, upright);
    const LandmarkModel::Shape turned = model(
        upright, dlib::rectangle(padX, padY, padX + long(box.width()) - 1, padY + long(box.height()) - 1));
    const dlib::point_transform_affine back = dlib::inv(dlib::get_mapping_to_chip(chip));
    for (size_t i = 0; i < shape.size(); ++i) {
        const dlib::dpoint p = back(dlib::dpoint(turned[i]));
        shape[i] = dlib::point(std::lround(p.x()), std::lround(p.y()));
    }
    return shape;
}

// The faces hit in a canvas, placed back on the photo. The landmark model is
// read at the first hit: a photo without faces never waits for it. Throws
// std::runtime_error when it is missing.
void placeHits(const GreyImage &scan, const Canvas &canvas, const std::vector<dlib::rect_detection> &hits,
               std::vector<FoundFace> &found)
{
    if (hits.empty())
        return;
    const LandmarkModel *model = landmarkModel();
    if (!model)
        throw std::runtime_error("landmark model missing");
    const double toPhoto = toCopy(canvas);
    for (const dlib::rect_detection &hit : hits) {
        const LandmarkModel::Shape shape = placeShape(*model, scan, hit.rect);
        FoundFace face;
        for (size_t i = 0; i < shape.size(); ++i)
            face.points[i] = toPoint(canvas.back(dlib::dpoint(shape[i])));
        const dlib::dpoint centre =
            canvas.back(dlib::dpoint(dlib::center(hit.rect)) + dlib::dpoint(0.5, 0.5));
        face.centreX = centre.x();
        face.centreY = centre.y();
        // The window's side measured in the scanned image, brought back to the
        // photo's scale (a turn keeps lengths, the zoom does not).
        face.side = double(std::max(hit.rect.width(), hit.rect.height())) * toPhoto;
        face.roll = rollFromPoints(face.points);
        face.confidence = hit.detection_confidence;
        found.push_back(face);
    }
}

// True when a face found is one of the faces already kept: its middle within half a face of theirs.
bool foundBefore(const FoundFace &f, const std::vector<FoundFace> &kept)
{
    return std::any_of(kept.begin(), kept.end(), [&](const FoundFace &k) {
        return std::hypot(f.centreX - k.centreX, f.centreY - k.centreY) < 0.5 * std::max(f.side, k.side);
    });
}

// One face may be hit at two neighbouring angles: the more confident hit stays.
std::vector<FoundFace> mergeRepeats(std::vector<FoundFace> faces)
{
    std::sort(faces.begin(), faces.end(),
              [](const FoundFace &a, const FoundFace &b) { return a.confidence > b.confidence; });
    std::vector<FoundFace> kept;
    for (const FoundFace &f : faces) {
        if (!foundBefore(f, kept))
            kept.push_back(f);
    }
    return kept;
}

// Degrees between two angles, the short way round.
int angleApart(int a, int b)
{
    const int d = ((a - b) % 360 + 360) % 360;
    return std::min(d, 360 - d);
}

// The angles in between that need a search of their own: those an eighth turn
// apart first, then any other more than the detector's reach from every angle
// kept (0, 30, 45, 60 and 90 search 0, 45 and 90).
std::vector<int> uncoveredAngles(const std::vector<int> &between, std::vector<int> searched)
{
    std::vector<int> order = between;
    std::stable_partition(order.begin(), order.end(), [](int a) { return a % 45 == 0; });
    std::vector<int> kept;
    for (int a : order)
        if (std::none_of(searched.begin(), searched.end(),
                         [&](int s) { return angleApart(a, s) <= kRollReach; })) {
            kept.push_back(a);
            searched.push_back(a);
        }
    return kept;
}

// The stage whose finds count: the first whose sure hits settle the photo's
// way up, else the one with the most sure hits (the earlier of equals), else
// the first with any (-1 when none has one). A face upside down may score a
// weak hit upright, or now and then a lone sure one, which must not stand
// for the photo's faces that the stage turned the right way finds.
int answeringStage(const std::vector<Canvas> &canvases, const std::vector<StagedHits> &results)
{
    int firstSettled = -1, firstAny = -1;
    std::vector<int> sure;
    for (size_t i = 0; i < canvases.size(); ++i) {
        const int stage = canvases[i].stage;
        if (results[i].settled && (firstSettled < 0 || stage < firstSettled))
            firstSettled = stage;
        if (sure.size() <= size_t(stage))
            sure.resize(size_t(stage) + 1, 0);
        for (const dlib::rect_detection &hit : results[i].hits) {
            if (firstAny < 0 || stage < firstAny)
                firstAny = stage;
            sure[size_t(stage)] += hit.detection_confidence >= kSureConfidence;
        }
    }
    if (firstSettled >= 0)
        return firstSettled;
    const auto most = std::max_element(sure.begin(), sure.end());
    return most != sure.end() && *most > 0 ? int(most - sure.begin()) : firstAny;
}

// The sharp copy's largest levels that still enlarge the copy (at least the largest).
size_t enlargingLevels(const Canvas &sharp)
{
    size_t levels = 1;
    for (double zoom = sharp.zoom * kPyramidStep; zoom > 1.0 && levels < sharp.levels; zoom *= kPyramidStep)
        ++levels;
    return levels;
}

// A part of the copy cut out and searched on its own, enlarged further than
// the level it was found at.
struct Look {
    GreyImage crop;
    Canvas canvas;
    dlib::dpoint centre; // the near miss's, in the copy's pixels
    double side = 0;
};

// A part of the copy: [x0, x1) x [y0, y1).
struct Area {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long size() const { return (x1 - x0) * (y1 - y0); }
};

// The copy round a window of the canvas, `windows` of its sides wide and
// high (less at the copy's edges); the window's middle and side in the copy.
Area areaRound(const GreyImage &grey, const Canvas &canvas, const dlib::rectangle &window, double windows,
               dlib::dpoint &centre, double &side)
{
    centre = canvas.back(dlib::dpoint(dlib::center(window)) + dlib::dpoint(0.5, 0.5));
    side = double(std::max(window.width(), window.height())) * toCopy(canvas);
    const long half = std::lround(side * windows / 2);
    return {std::max(0L, std::lround(centre.x()) - half), std::max(0L, std::lround(centre.y()) - half),
            std::min(grey.nc(), std::lround(centre.x()) + half),
            std::min(grey.nr(), std::lround(centre.y()) + half)};
}

// Cuts the area of the copy out into look, enlarged by zoom; the staged
// image that searches so many levels of it.
StagedImage cutOut(const GreyImage &grey, const Area &a, double zoom, size_t levels, Look &look)
{
    look.crop.set_size(a.y1 - a.y0, a.x1 - a.x0);
    for (long y = a.y0; y < a.y1; ++y)
        std::copy(&grey[y][a.x0], &grey[y][a.x0] + (a.x1 - a.x0), &look.crop[y - a.y0][0]);
    look.canvas.zoom = zoom;
    look.canvas.source = &look.crop;
    look.canvas.back = dlib::point_transform_affine(dlib::identity_matrix<double>(2),
                                                    dlib::dpoint(double(a.x0), double(a.y0))) *
                       shrinkBack(look.crop, look.canvas);
    StagedImage image;
    image.source = &look.crop;
    image.rows = enlargedRows(look.crop, look.canvas);
    image.cols = enlargedCols(look.crop, look.canvas);
    image.levels = levels;
    return image;
}

// The near misses of a canvas searched on the copy's own pixels.
struct NearMisses {
    const Canvas *canvas = nullptr;
    const std::vector<LevelHit> *near = nullptr;
};

// Faces a little smaller than the detector's window at a level of the sharp
// upright copy, or of a finer look: each near miss there is cut out of the
// copy with some room, enlarged beyond its level's zoom and searched again;
// a hit that passes the usual threshold and lies where the near miss did is
// a face. Only faces not found already are added.
void closerLook(const GreyImage &grey, const std::vector<NearMisses> &sources, std::vector<FoundFace> &found)
{
    size_t count = 0;
    for (const NearMisses &source : sources)
        count += source.near->size();
    std::vector<Look> looks;
    looks.reserve(count); // the staged images point at the crops
    std::vector<StagedImage> images;
    for (const NearMisses &source : sources) {
        const Canvas &canvas = *source.canvas;
        for (const LevelHit &nearMiss : *source.near) {
            dlib::dpoint centre;
            double side = 0;
            const Area area = areaRound(grey, canvas, nearMiss.window.rect, kCloserCrop, centre, side);
            if (area.x1 - area.x0 < 2 || area.y1 - area.y0 < 2)
                continue;
            looks.emplace_back();
            Look &look = looks.back();
            look.centre = centre;
            look.side = side;
            const double zoom = canvas.zoom * std::pow(kPyramidStep, double(nearMiss.level)) * kCloserZoom;
            images.push_back(cutOut(grey, area, zoom, kCloserLevels, look));
        }
    }
    if (images.empty())
        return;
    const std::vector<StagedHits> results =
        stagedSearch(images, kMinConfidence, kMinConfidence, searchKernels());
    for (size_t i = 0; i < looks.size(); ++i) {
        std::vector<FoundFace> closer;
        placeHits(results[i].made, looks[i].canvas, results[i].hits, closer);
        for (const FoundFace &f : closer) {
            const bool there = std::hypot(f.centreX - looks[i].centre.x(), f.centreY - looks[i].centre.y()) <
                               0.5 * looks[i].side;
            if (there && !foundBefore(f, found))
                found.push_back(f);
        }
    }
}

// The areas round the near misses, those that overlap or lie so close that
// one area round both costs no more than the two joined.
std::vector<Area> joinedAreas(std::vector<Area> areas)
{
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < areas.size() && !joined; ++i)
            for (size_t j = i + 1; j < areas.size() && !joined; ++j) {
                const Area &a = areas[i], &b = areas[j];
                const Area both{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                                std::max(a.y1, b.y1)};
                if (both.size() <= a.size() + b.size()) {
                    areas[i] = both;
                    areas.erase(areas.begin() + long(j));
                    joined = true;
                }
            }
    }
    return areas;
}

// Faces well under the detector's window at the sharp copy's largest level
// (a thirty-second of the frame, 17 to 20 pixels of the copy) score up to
// about 1.6 under the threshold there, too far under for a closer look each,
// and so do a few dozen background windows of most photos. The areas round
// them (joined where they overlap) are searched at one level two pyramid
// steps past the sharp copy's largest, where such a face nearly fills the
// window: it scores a hit there, or a near miss that a closer look settles.
// The whole copy at that level would be the search's largest image, paid by
// every photo; the areas are a few percent of the search.
void finerLook(const GreyImage &grey, const Canvas &sharp, const std::vector<LevelHit> &deep,
               std::vector<FoundFace> &found, std::vector<Look> &looks, std::vector<StagedHits> &results)
{
    std::vector<Area> areas;
    for (const LevelHit &miss : deep) {
        dlib::dpoint centre;
        double side = 0;
        const Area area = areaRound(grey, sharp, miss.window.rect, kFinerCrop, centre, side);
        if (area.x1 - area.x0 >= 2 && area.y1 - area.y0 >= 2)
            areas.push_back(area);
    }
    areas = joinedAreas(std::move(areas));
    looks.resize(areas.size()); // the staged images point at the crops
    std::vector<StagedImage> images;
    for (size_t i = 0; i < areas.size(); ++i) {
        images.push_back(cutOut(grey, areas[i], sharp.zoom / (kPyramidStep * kPyramidStep), 1, looks[i]));
        images.back().nearConfidence = kNearConfidence;
    }
    if (images.empty())
        return;
    results = stagedSearch(images, kMinConfidence, kMinConfidence, searchKernels());
    for (size_t i = 0; i < looks.size(); ++i) {
        std::vector<FoundFace> finer;
        placeHits(results[i].made, looks[i].canvas, results[i].hits, finer);
        for (const FoundFace &f : finer)
            if (!foundBefore(f, found))
                found.push_back(f);
    }
}

// Upright first; faces of one photo nearly always share its orientation,
// so the other quarter turns count only when it found none, and the angles in
// between only when no quarter turn found any. All are searched at once: the
// turned copies take the threads the upright search leaves idle, and are
// dropped as soon as a face is found before them (stagedSearch).
std::vector<FoundFace> searchEveryAngle(const GreyImage &grey, const std::vector<int> &angles)
{
    GreyImage half;
    const bool halve = std::max(grey.nr(), grey.nc()) >= 2 * kHalvedSide;
    if (halve)
        halvedGrey(grey, half);
    const GreyImage &halved = halve ? half : grey;

    std::vector<Canvas> canvases;
    const bool upright = std::find(angles.begin(), angles.end(), 0) != angles.end();
    if (upright) {
        // The pyramid's largest levels from the copy, and where it is
        // halved, the rest from the half.
        canvases.push_back({0, zoomTo(grey, kScanSide), 0, &grey, 0, halve ? kSharpLevels : size_t(-1), {}});
        if (halve)
            canvases.push_back({0, zoomTo(half, kHalfScanSide), 0, &half, kHalfFirstLevel, size_t(-1), {}});
    }
    std::vector<int> quarterTurns, between;
    for (int a : angles)
        if (a % 90 != 0)
            between.push_back(a);
        else if (a % 360 != 0)
            quarterTurns.push_back(a);
    for (int a : quarterTurns)
        canvases.push_back({a, zoomTo(grey, kTurnedSide), 1, &grey, 0, size_t(-1), {}});
    std::vector<int> searched = quarterTurns;
    if (upright)
        searched.push_back(0);
    // A small photo's own pixels between the half's size and the copy's are
    // brought to the half's size: its faces that lean far are as large.
    const double betweenZoom =
        std::min(1.0, double(kHalvedSide) / double(std::max(halved.nr(), halved.nc())));
    for (int a : uncoveredAngles(between, searched))
        canvases.push_back({a, betweenZoom, 2, &halved, 0, size_t(-1), {}});

    std::vector<StagedImage> images(canvases.size());
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas &canvas = canvases[i];
        StagedImage &image = images[i];
        image.stage = canvas.stage;
        image.source = canvas.source;
        image.rows = enlargedRows(*canvas.source, canvas);
        image.cols = enlargedCols(*canvas.source, canvas);
        canvas.back = shrinkBack(*canvas.source, canvas);
        if (canvas.source != &grey) // the half's pixel (x, y) is centred on (2x + 0.5, 2y + 0.5)
            canvas.back =
                dlib::point_transform_affine(2 * dlib::identity_matrix<double>(2), dlib::dpoint(0.5, 0.5)) *
                canvas.back;
        if (canvas.degrees % 360 != 0)
            image.turn = [&canvas](const GreyImage &enlarged, GreyImage &out) {
                turnCanvas(enlarged, canvas, out);
            };
        image.sideBound = canvasSideBound(*canvas.source, canvas);
        image.firstLevel = canvas.firstLevel;
        image.levels = canvas.levels;
        image.settlingSide = std::lround(kSettlingShare * double(std::max(image.rows, image.cols)));
    }
    // The sharp upright copy (the first canvas when upright) keeps its near misses.
    if (upright) {
        images[0].nearConfidence = kNearConfidence;
        images[0].nearLevels = enlargingLevels(canvases[0]);
        images[0].largestNearConfidence = kDeepNearConfidence;
    }
    const std::vector<StagedHits> results =
        stagedSearch(images, kMinConfidence, kSureConfidence, searchKernels());

    const int answering = answeringStage(canvases, results);
    std::vector<FoundFace> found;
    for (size_t i = 0; i < canvases.size(); ++i)
        if (canvases[i].stage == answering)
            placeHits(results[i].made, canvases[i], results[i].hits, found);
    found = mergeRepeats(std::move(found));
    // Near misses upright count where the photo stands upright or showed no face.
    if (upright && answering <= 0) {
        // A portrait's face (a sure one of a tenth of the frame or more)
        // leaves its deep near misses to the background: no face of the
        // photo is a third of its size.
        const double frame = double(std::max(grey.nr(), grey.nc()));
        const bool portrait = std::any_of(found.begin(), found.end(), [&](const FoundFace &f) {
            return f.confidence >= kSureConfidence && f.side >= kSettlingShare * frame;
        });
        std::vector<LevelHit> near, deep;
        for (const LevelHit &miss : results[0].near)
            if (miss.window.detection_confidence >= kNearConfidence)
                near.push_back(miss);
            else if (!portrait)
                deep.push_back(miss);
        std::vector<Look> finer;
        std::vector<StagedHits> finerResults;
        finerLook(grey, canvases[0], deep, found, finer, finerResults);
        std::vector<NearMisses> sources{{&canvases[0], &near}};
        for (size_t i = 0; i < finer.size(); ++i)
            sources.push_back({&finer[i].canvas, &finerResults[i].near});
        closerLook(grey, sources, found);
    }
    return found;
}

} // namespace

double rollFromPoints(const std::array<FKPoint, 68> &p)
{
    double rx = 0, ry = 0, lx = 0, ly = 0;
    for (int i = 0; i < 6; ++i) {
        rx += p[36 + i].x;
        ry += p[36 + i].y;
        lx += p[42 + i].x;
        ly += p[42 + i].y;
    }
    return std::atan2(ly - ry, lx - rx) * 180.0 / kPi;
}

std::vector<FoundFace> findFaces(const GreyImage &grey, const std::vector<int> &angles)
{
    static RecentSearches recent(recentSearchCount());
    std::vector<FoundFace> found;
    if (recent.findOrStart(grey, angles, &found))
        return found;
    try {
        found = searchEveryAngle(grey, angles);
    } catch (...) {
        recent.abandon(grey, angles); // whoever waits for this copy searches it
        throw;
    }
    recent.keep(grey, angles, found);
    return found;
}

} // namespace facekit
