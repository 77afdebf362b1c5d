// bench_faceplacement: where face retouching lands on real photos. For every
// annotated face of a folder of photos (dlib's examples: fetch_photos.sh puts
// them in a folder), enlarged so faces are portrait-sized, the face is found
// and analysed as a photo's opening does, then each make-up and mouth feature
// is applied at 100 to that face alone, as the apply pipeline retouches one
// face's region, and the changed pixels are judged against the zone the
// feature belongs to, drawn from the face's annotated landmarks:
//   inside   share of the changed pixels inside the zone (target >= 90 %)
//   teeth    changed pixels on the mouth's opening (lipstick and lip liner, open mouths),
//            and changed pixels round the opening coloured as teeth are (lighter than
//            the lips, with less than half their red): paint on teeth whatever the
//            annotated inner lips say
//   changed  changed pixels (eye make-up: at least the lid and lash bands' area)
// Full Body smoothing (Default at 50, Super Smooth at 100) and toning (50) on
// the whole photo: the share of non-skin pixels outside every face that move by
// a CIEDE2000 of 1 or more (target under 1 %), and the apply's time.
// Per half of the photos (tuning and held out, split by a hash of the file
// name): on the group photos each eye feature at 50 and 100 on each found face,
// the share of its eye openings' cores (the annotated opening shrunk a quarter
// toward its centre: iris and white) changed (target <= 2 %) and how clearly the
// make-up shows (the mean L* darkening just outside the opening), and how much of
// the change lies on eyes whose kit outline is a tenth of the eye off or more (no
// keeping off an outline saves an opening the outline misses); on the portraits
// with an open mouth teeth whitening at its default 50, the L* lift of six
// columns of the teeth from corner to corner (the least against the most; a
// mouth whose opening holds nothing lighter than the lips beside it shows no
// teeth and is left out) and
// its a*b* cast, and its b* against the eyes' whites' (the white of the face's
// light: the lightest part of the annotated openings' cores); Full Body
// toning's moved non-skin pixels off the faces.
// Automatic red-eye (pupils found in each annotated eye's opening, corrected as the
// platform corrects a found face's eyes):
// pixels changed on photos without red eyes (target 0); and on the same photos
// with flash-red pupils painted into every annotated eye, the pupils found and
// the share of their red pixels that keep their red (slits of eyes hold no round
// pupil and are missed).
// A pixel has changed when one of its channels moved by 3 or more.
// With "annotated" the found faces get the annotated landmarks in place of the
// face kit's: where the retouching lands when the landmarks are right.
// SHOW_MOVED=1 in the environment prints a sample of the moved non-skin pixels
// and each pupil the red-eye pass corrects, SHOW_TEETH=1 each changed pixel of
// the lip features coloured as teeth are (and their surroundings enlarged), SHOW_CORE=1 each
// changed pixel of an eye opening's core, where it lies in the opening and its colour before and after;
// SHOW_EDGE=1 how far each kit eye outline lies off in pixels and in the width of the photo's edges round it;
// EYE_SHIFT=n moves each portrait's eye outlines n pixels down (up when negative), as a
// misplaced outline lies; EYE_OFF=down[,scale[,eye[,turn[,across]]]] moves every measured face's eye
// outlines `down` of the eye's width (up when negative) and `across` it (right when positive), scales
// them by `scale` and turns them `turn` degrees clockwise about their middle, as a kit sure of a wrong
// placing lays them, with `eye` 0 or 1 that eye's alone (the image's left eye 0; -1 both);
// LEVEL=n measures the features at slider level n in place of 100, TEETH_LEVEL=n teeth
// whitening at n in place of its default 50 (with the share of the teeth's L* spread it keeps);
// ONLY=text[,text] measures only the scenes (portraits "photo-faceN", group photos "photo") whose name holds
// it. SHRINK=n takes each portrait's cut down to an n-th of its size before it is enlarged (a smaller face).
// PORTRAITS=file:side[,...] only saves crops of each eye feature and the teeth
// on the first face of each photo scaled to `side` (see portraitshots.h).
// Each crop shows before, after and where the change fell against the zone; red-eye
// crops show each corrected and each painted pupil before and after.
// Last, a real red-eye photo (see measureRealRedEye).
// Usage: bench_faceplacement FOLDER [enlargement=4] [crops-folder|-] [annotated]

#include "bench/enginequality/ciede2000.h"
#include "bench/faceapply/rgbview.h"
#include "bench/faceplacement/annotatedfaces.h"
#include "bench/faceplacement/benchcrops.h"
#include "bench/faceplacement/benchretouch.h"
#include "bench/faceplacement/facezones.h"
#include "bench/faceplacement/misplacedeyes.h"
#include "bench/faceplacement/portraitshots.h"
#include "bench/faceplacement/retouchmeasures.h"
#include "faceengine/kit/fkkit.h"
#include "faceengine/pipeline/bfbedgewidth.h"
#include "model/params/vekparams.h"
#include "platform/facade/platformimage.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceenginestate.h"
#include "platform/faces/faceretouching.h"
#include "plugins/redeye/eyepupil.h"
#include "plugins/redeye/pupilcorrector.h"
#include "plugins/redeye/pupilfinder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Feature {
    const char *name;
    FaceZones::Zone zone;
    std::function<void(VEKParams &)> set;
    bool lips = false;
};

// The slider level the features are measured at: 100, or LEVEL in the environment.
int sliderLevel()
{
    static const int level = qEnvironmentVariableIsSet("LEVEL") ? qEnvironmentVariableIntValue("LEVEL") : 100;
    return level;
}

const std::vector<Feature> &features()
{
    static const int v = sliderLevel();
    static const std::vector<Feature> list = {
        {"lipstick", FaceZones::Lips, [](VEKParams &p) { p.bLipstick = true, p.iLipstick = v; }, true},
        {"lip liner", FaceZones::Lips, [](VEKParams &p) { p.bLipliner = true, p.iLipliner = v; }, true},
        {"teeth", FaceZones::Teeth, [](VEKParams &p) { p.fbTeethOn = true, p.fbTeeth = v; }},
        {"eyeliner", FaceZones::Eyes, [](VEKParams &p) { p.bEyeliner = true, p.iEyeliner = v; }},
        {"mascara", FaceZones::Eyes, [](VEKParams &p) { p.bMascara = true, p.iMascara = v; }},
        {"eyeshadow", FaceZones::Eyes, [](VEKParams &p) { p.bEyeshadow = true, p.iEyeshadow = v; }},
        {"blush", FaceZones::Cheeks, [](VEKParams &p) { p.fbBlushOn = true, p.fbBlush = v; }},
    };
    return list;
}

// The annotated face a found face is: both eye centres inside its box, the
// nearest box centre first; -1 for none.
int matchFace(const SFBFaceRecord &f, const QVector<QVector<QPointF>> &faces)
{
    int best = -1;
    double bestDistance = 1e30;
    const QRectF box(f.x, f.y, f.width, f.height);
    for (int k = 0; k < faces.size(); ++k) {
        const auto &p = faces[k];
        QPointF left, right;
        for (int i = 36; i < 42; ++i)
            left += p[i] / 6;
        for (int i = 42; i < 48; ++i)
            right += p[i] / 6;
        if (!box.contains(left) || !box.contains(right))
            continue;
        const QPointF d = box.center() - (left + right) / 2;
        const double dist = std::hypot(d.x(), d.y());
        if (dist < bestDistance)
            bestDistance = dist, best = k;
    }
    return best;
}

bool skinLike(const uchar *px)
{
    const int r = px[0], g = px[1], b = px[2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
    const double cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
    return y > 35 && cb >= 72 && cb <= 135 && cr >= 130 && cr <= 180;
}

// The lips' typical colour on a face (the medians over the annotated lips), to
// tell teeth by: a pixel of the mouth's opening lighter than the lips with
// less than half their red is a tooth's, whatever the landmarks say.
struct LipColour {
    double luma = 0, red = 0;
    static double lumaOf(const uchar *p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }
    static double redOf(const uchar *p) { return 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2]; }
    LipColour(const QImage &image, const FaceZones &z)
    {
        std::vector<double> lumas, reds;
        const QRect b = z.bounds();
        for (int y = b.top(); y <= b.bottom(); ++y)
            for (int x = b.left(); x <= b.right(); ++x)
                if (z.holds(FaceZones::Lips, x, y)) {
                    const uchar *p = image.constScanLine(y) + 3 * x;
                    lumas.push_back(lumaOf(p));
                    reds.push_back(redOf(p));
                }
        if (lumas.empty())
            return;
        auto median = [](std::vector<double> &v) {
            std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        luma = median(lumas);
        red = median(reds);
    }
    // Teeth as under warm light too: less red than the lips by a tenth and,
    // as a side tooth of a soft photo in shade is, no darker than them by more
    // than a tenth (the mouth's dark gap is darker).
    bool teethLike(const QImage &image, int x, int y) const
    {
        const uchar *p = image.constScanLine(y) + 3 * x;
        return lumaOf(p) > 0.9 * luma && redOf(p) < 0.9 * red;
    }
    bool toothLike(const QImage &image, int x, int y) const
    {
        const uchar *p = image.constScanLine(y) + 3 * x;
        return lumaOf(p) > luma && redOf(p) < 0.5 * red;
    }
    // Whether the mouth's opening (points 60-67) shows teeth at all: a score of
    // its pixels lighter by a twentieth than the lips in their column (the
    // lips' median there; the light across a face changes from side to side).
    // A small mouth blurred to one light shows none, and the lips' own colour
    // there passes teethLike; a faint row of teeth still stands out of it.
    static bool showsTeeth(const QImage &image, const QVector<QPointF> &points)
    {
        const QPolygonF opening(points.mid(60, 8)), outer(points.mid(48, 12));
        const QRect box = outer.boundingRect().toAlignedRect().intersected(image.rect());
        int lighter = 0;
        std::vector<double> column;
        for (int x = box.left(); x <= box.right(); ++x) {
            column.clear();
            for (int y = box.top(); y <= box.bottom(); ++y)
                if (outer.containsPoint(QPointF(x, y), Qt::OddEvenFill) &&
                    !opening.containsPoint(QPointF(x, y), Qt::OddEvenFill))
                    column.push_back(lumaOf(image.constScanLine(y) + 3 * x));
            if (column.empty())
                continue;
            std::nth_element(column.begin(), column.begin() + ptrdiff_t(column.size() / 2), column.end());
            const double lipLuma = column[column.size() / 2];
            for (int y = box.top(); y <= box.bottom(); ++y)
                lighter += opening.containsPoint(QPointF(x, y), Qt::OddEvenFill) &&
                           lumaOf(image.constScanLine(y) + 3 * x) > 1.05 * lipLuma;
        }
        return lighter >= 20;
    }
};

struct Totals {
    long changed = 0, inside = 0, teeth = 0, pale = 0;
    int faces = 0, below = 0;
};

// A photo to measure on: the image and its annotated faces' landmarks in its pixels.
// How far red stands above green and blue.
int redLead(const QImage &img, int x, int y)
{
    const uchar *p = img.constScanLine(y) + 3 * x;
    return p[0] - std::max(p[1], p[2]);
}

// Red pupils searched for in each annotated eye's opening and corrected as the
// platform does with the eyes of a face it found (the landmarks' opening, a
// tenth of its half width and a pixel of slack); the box around each corrected
// pupil. SHOW_MOVED prints samples across each from `original`.
QVector<QRect> correctRedEyes(QImage &img, const QVector<QVector<QPointF>> &faces, const QImage &original)
{
    // Packed 8-bit R, G, B.
    const lumetta::px::PixelView v{img.bits(), img.width(), img.height(), img.bytesPerLine(), 3, false, true};
    QVector<QRect> corrected;
    for (const QVector<QPointF> &p : faces)
        for (int first : {36, 42}) {
            const QRectF b = QPolygonF(p.mid(first, 6)).boundingRect();
            lumetta::redeye::EyeOpening eye;
            eye.centreX = float(b.center().x());
            eye.centreY = float(b.center().y());
            eye.halfWidth = float(b.width() / 2);
            eye.halfHeight = float(b.height() / 2);
            eye.slack = 0.1f * eye.halfWidth + 1.0f;
            lumetta::redeye::Pupil pupil;
            float floorLead = 0;
            if (!lumetta::redeye::findPupilInEye(v, eye, pupil, floorLead))
                continue;
            lumetta::redeye::correctPupilInEye(v, pupil.centreX, pupil.centreY, pupil.radius, floorLead,
                                               false, &eye);
            const int reach = int(std::ceil(4.0f * pupil.radius)) + 8;
            corrected << QRect(int(pupil.centreX) - reach, int(pupil.centreY) - reach, 2 * reach + 1,
                               2 * reach + 1);
            if (qEnvironmentVariableIsSet("SHOW_MOVED")) {
                std::printf("    pupil at %.0f,%.0f radius %.1f:", pupil.centreX, pupil.centreY,
                            pupil.radius);
                for (int dx = -8; dx <= 8; dx += 2) {
                    const int x = std::clamp(int(pupil.centreX) + dx, 0, original.width() - 1);
                    const uchar *q = original.constScanLine(int(pupil.centreY)) + 3 * x;
                    std::printf(" (%d %d %d)", q[0], q[1], q[2]);
                }
                std::printf("\n");
            }
        }
    return corrected;
}

struct PaintedPupil {
    QPointF centre;
    double radius;
    QVector<QPoint> pixels; // mostly pupil red
};

// Flash-red pupils painted into each annotated eye as a camera draws them:
// bright in the middle, darker at the rim, a soft edge into the iris, a
// catchlight, and cut by the lids.
QVector<PaintedPupil> paintRedPupils(QImage &img, const QVector<QVector<QPointF>> &faces)
{
    QVector<PaintedPupil> out;
    for (const QVector<QPointF> &p : faces)
        for (int first : {36, 42}) {
            const QPolygonF eye(p.mid(first, 6));
            PaintedPupil pupil;
            for (const QPointF &q : eye)
                pupil.centre += q / 6.0;
            pupil.radius = std::max(2.0, 0.18 * QLineF(p[first], p[first + 3]).length());
            const double fade = std::max(1.5, 0.25 * pupil.radius), reach = pupil.radius + fade;
            const QPointF light = pupil.centre - QPointF(0.3, 0.3) * pupil.radius;
            for (int y = int(pupil.centre.y() - reach); y <= int(pupil.centre.y() + reach) + 1; ++y)
                for (int x = int(pupil.centre.x() - reach); x <= int(pupil.centre.x() + reach) + 1; ++x) {
                    if (x < 0 || y < 0 || x >= img.width() || y >= img.height() ||
                        !eye.containsPoint(QPointF(x, y), Qt::OddEvenFill))
                        continue;
                    const double d = QLineF(pupil.centre, QPointF(x, y)).length();
                    const double inside = std::clamp((reach - d) / (2 * fade), 0.0, 1.0);
                    if (inside <= 0)
                        continue;
                    const double t = std::min(1.0, d / pupil.radius);
                    double c[3] = {215 + t * (120 - 215), 45 + t * (28 - 45), 40 + t * (30 - 40)};
                    if (QLineF(light, QPointF(x, y)).length() <= std::max(1.3, 0.2 * pupil.radius))
                        c[0] = c[1] = c[2] = 245;
                    uchar *q = img.scanLine(y) + 3 * x;
                    for (int k = 0; k < 3; ++k)
                        q[k] = uchar(std::lround(q[k] + inside * (c[k] - q[k])));
                    if (inside >= 0.5 && c[1] < 200)
                        pupil.pixels << QPoint(x, y);
                }
            out << pupil;
        }
    return out;
}

struct Scene {
    QString name;
    QImage image;
    QVector<QVector<QPointF>> faces;
    int portraitOf = -1; // a portrait: the face it was cut around
    int half = 0;        // 0 the tuning half of the photos, 1 the held-out half
};

QVector<QPointF> mapped(const QVector<QPointF> &points, const QPointF &origin, double scale)
{
    QVector<QPointF> out;
    for (const QPointF &q : points)
        out << (q - origin + QPointF(0.5, 0.5)) * scale - QPointF(0.5, 0.5);
    return out;
}

// Each face cut out as a portrait (three face widths a side, as far as the
// photo reaches) enlarged to `side` pixels; each whole photo enlarged by `scale`.
void scenesOf(const AnnotatedPhoto &photo, double scale, int side, QVector<Scene> &portraits,
              QVector<Scene> &groups)
{
    QImage source(photo.file);
    if (source.isNull())
        return;
    // Smooth scaling hands back 32-bit pixels: every scene is made 3 bytes a pixel after it.
    const QString base = QFileInfo(photo.file).completeBaseName();
    const int half = RetouchMeasures::halfOf(QFileInfo(photo.file).fileName());
    Scene group{base,
                source
                    .scaled(int(source.width() * scale), int(source.height() * scale), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888),
                {},
                -1,
                half};
    for (const AnnotatedFace &f : photo.faces)
        group.faces << mapped(f.points, QPointF(0, 0), scale);
    groups << group;
    for (int k = 0; k < photo.faces.size(); ++k) {
        const QVector<QPointF> &p = photo.faces[k].points;
        const double width = std::hypot(p[0].x() - p[16].x(), p[0].y() - p[16].y());
        const QPointF centre = (p[27] + p[57]) / 2;
        const QRect cut = QRectF(centre - QPointF(1.5 * width, 1.5 * width), QSizeF(3 * width, 3 * width))
                              .toAlignedRect()
                              .intersected(source.rect());
        const double s = double(side) / std::max(cut.width(), cut.height());
        QImage cutOut = source.copy(cut);
        // SHRINK=n: the cut first taken down to an n-th of its size, as a smaller face is
        // photographed, then enlarged as every portrait is.
        const double shrink = std::max(1.0, qEnvironmentVariable("SHRINK").toDouble());
        if (shrink > 1)
            cutOut =
                cutOut.scaled(std::max(1, int(cut.width() / shrink)), std::max(1, int(cut.height() / shrink)),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Scene portrait{QStringLiteral("%1-face%2").arg(base).arg(k),
                       cutOut
                           .scaled(int(cut.width() * s), int(cut.height() * s), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB888),
                       {},
                       k,
                       half};
        for (const AnnotatedFace &g : photo.faces)
            portrait.faces << mapped(g.points, cut.topLeft(), s);
        portraits << portrait;
    }
}

// The face kit's slot of each of the 68 landmarks (-1: none); the inner lips go
// where the engine keeps its own (62-64 upper, 65-67 lower, each from the
// image-left corner).
int slotOf(int model)
{
    static const int table[68] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 24, 25, 26, 27, 28,
                                  29, 30, 31, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                                  58, 59, 15, 16, 17, 12, 13, 14, 18, 19, 20, 21, 22, 23, 32, 33, 34,
                                  35, 36, 37, 38, 39, 40, 41, 42, 43, -1, 62, 63, 64, -1, 67, 66, 65};
    return table[model];
}

// Gives a found face the annotated landmarks in place of the kit's: what the
// retouching does when the landmarks are right.
void useAnnotatedLandmarks(SFBFaceRecord &f, const QVector<QPointF> &p)
{
    for (int m = 0; m < 68; ++m) {
        const int slot = slotOf(m);
        if (slot < 0)
            continue;
        const BFBPoint q = {int32_t(std::lround(p[m].x())), int32_t(std::lround(p[m].y()))};
        if (f.analysis)
            f.analysis[slot] = q;
        if (f.landmarks && uint32_t(slot) < f.landmarkCount &&
            ((slot >= 12 && slot <= 23) || (slot >= 32 && slot <= 43) || (slot >= 62 && slot <= 67)))
            f.landmarks[slot] = q;
    }
    if (f.analysis) {
        f.analysis[60] = {int32_t(std::lround(p[8].x())), int32_t(std::lround(p[8].y()))};
        f.analysis[61] = {int32_t(std::lround(p[30].x())), int32_t(std::lround(p[30].y()))};
    }
}

// Moves the face's eye outlines (their contours and lid curves) `dy` pixels
// down, as a kit outline misplaced on a soft photo lies: where the eye
// make-up lands when the landmarks are off.
void shiftEyeOutlines(SFBFaceRecord &f, int dy)
{
    if (dy == 0)
        return;
    for (const auto &range : {std::pair<int, int>{12, 23}, {100, 111}, {150, 161}})
        for (int slot = range.first; slot <= range.second; ++slot) {
            if (f.analysis)
                f.analysis[slot].y += dy;
            if (f.landmarks && uint32_t(slot) < f.landmarkCount)
                f.landmarks[slot].y += dy;
        }
}

// The faces of a scene found and analysed as a photo's opening does; faces the
// detector misses placed by their eyes when `placeMissed`, as a user adds them.
double analyse(const Scene &scene, FaceEngineState &state, bool placeMissed)
{
    state.create = &SFB_Create;
    state.faceRetouchingEnabled = true;
    QImage analysed = scene.image.copy();
    const auto start = Clock::now();
    FaceRetouching::runFaceAnalysis(rgbViewOf(analysed), false, state);
    const double ms = msSince(start);
    if (!placeMissed || state.faceCount >= scene.faces.size())
        return ms;
    std::vector<VEK_FACE> given;
    for (const QVector<QPointF> &p : scene.faces) {
        VEK_FACE v{};
        QPointF left, right;
        for (int i = 0; i < 6; ++i) {
            left += p[36 + i] / 6;
            right += p[42 + i] / 6;
        }
        v.id = uint32_t(given.size() + 1);
        v.leftEye = {int32_t(std::lround(left.x())), int32_t(std::lround(left.y()))};
        v.rightEye = {int32_t(std::lround(right.x())), int32_t(std::lround(right.y()))};
        given.push_back(v);
    }
    FaceRetouching::runFaceAnalysis(rgbViewOf(analysed), false, state, given.data(), int(given.size()));
    return ms;
}

// How far the kit's outline of eye `eye` (its six points) lies off the
// annotated opening, in pixels and in the width over which the photo's edges
// round it change: a soft eye's outline lies off by a share of that width,
// however sure the kit is.
void printEdgeOffset(const QImage &image, const QPointF kit[6], const QVector<QPointF> &points, int eye,
                     const QPointF &offset)
{
    const double w = QLineF(kit[0], kit[3]).length(), grow = w / 10 + 1;
    const QRect r = QPolygonF(QVector<QPointF>(kit, kit + 6))
                        .boundingRect()
                        .adjusted(-grow, -grow, grow, grow)
                        .toAlignedRect()
                        .intersected(image.rect());
    std::vector<uint8_t> luma(size_t(r.width()) * size_t(r.height()));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const uchar *q = image.constScanLine(r.top() + y) + 3 * (r.left() + x);
            luma[size_t(y) * size_t(r.width()) + size_t(x)] =
                uint8_t((77 * q[0] + 150 * q[1] + 29 * q[2]) >> 8);
        }
    const double edge = BFB_EdgeWidth(luma.data(), r.width(), r.width(), r.height());
    const double off =
        std::hypot(offset.x(), offset.y()) * QLineF(points[36 + 6 * eye], points[39 + 6 * eye]).length();
    std::printf("\n    eye %d: kit outline %.1f px off, %.2f of the edges' width round it (%.1f px)", eye,
                off, off / std::max(1.0, edge), edge);
}

// Each eye feature at 50 and 100 on found face `found` of the scene, the
// annotated face `face`: the share of its eye openings' cores (iris and white)
// changed, added to the scene's half as `kind` (0 group photos, 1 portraits)
// with which of its eyes' kit outlines lie off the openings, and printed with
// those outlines' offsets.
void measureEyeCores(const Scene &scene, FaceEngineState &state, int found, int face, int kind,
                     RetouchMeasures::HalfTotals *halves, const QString &crops)
{
    const QVector<QPointF> &points = scene.faces[face];
    std::printf("  face %d eye cores (eyes %.0f/%.0f px wide):", face,
                QLineF(points[36], points[39]).length(), QLineF(points[42], points[45]).length());
    // How far each kit outline's middle lies from the annotated opening's,
    // across and down in eye widths: make-up laid along an outline a fifth of
    // the eye off lands on the iris and the white.
    bool off[2] = {false, false};
    QPointF offsets[2];
    if (const BFBPoint *A = state.faces[found].analysis)
        for (int eye = 0; eye < 2; ++eye) {
            QPointF kit[6];
            for (int k = 0; k < 6; ++k)
                kit[k] = QPointF(A[12 + 6 * eye + k].x, A[12 + 6 * eye + k].y);
            offsets[eye] = RetouchMeasures::outlineOffset(kit, points, eye);
            off[eye] = std::hypot(offsets[eye].x(), offsets[eye].y()) >= RetouchMeasures::kOffOutline;
            if (qEnvironmentVariableIsSet("SHOW_EDGE"))
                printEdgeOffset(scene.image, kit, points, eye, offsets[eye]);
        }
    for (int f = 0; f < 3; ++f)
        for (int l = 0; l < 2; ++l) {
            VEKParams params = noFeature();
            RetouchMeasures::kEyeFeatures[f].set(params, RetouchMeasures::kEyeLevels[l]);
            const QImage after = retouched(scene.image, params, state, found, nullptr);
            const RetouchMeasures::LidBand band = RetouchMeasures::lidBandDarkening(
                scene.image, after, RetouchMeasures::annotatedOpenings(points));
            const double share = halves[scene.half].addEyeCore(
                kind, f, l, RetouchMeasures::eyeCoreChange(scene.image, after, points), band, off);
            std::printf(" %s %d %.1f%% (L* %.1f)", RetouchMeasures::kEyeFeatures[f].name,
                        RetouchMeasures::kEyeLevels[l], share, band.mean());
            if (l == 1) {
                const QRectF eyes = QPolygonF(points.mid(17, 31)).boundingRect();
                saveCrop(
                    crops,
                    QStringLiteral("%1-face%2-%3-core")
                        .arg(scene.name)
                        .arg(face)
                        .arg(RetouchMeasures::kEyeFeatures[f].name),
                    scene.image, after,
                    eyes.adjusted(-eyes.width() / 6, -eyes.height() / 3, eyes.width() / 6, eyes.height() / 3)
                        .toAlignedRect());
            }
        }
    // How unsure the kit said it was of each outline, in eye widths.
    const BFBPoint spread =
        state.faces[found].analysis ? state.faces[found].analysis[SFB_EYE_SPREAD_ENTRY] : BFBPoint{0, 0};
    std::printf(" | kit outlines off by %+.2f,%+.2f %+.2f,%+.2f, spread %.3f %.3f (%s)\n", offsets[0].x(),
                offsets[0].y(), offsets[1].x(), offsets[1].y(), spread.x / 1024.0, spread.y / 1024.0,
                scene.half == 0 ? "tuning" : "held out");
}

} // namespace

// A real red-eye photo: the example of GIMP's manual (Debian's gimp-help-en),
// both eyes of a child, fetched beside the annotated photos. It holds no whole
// face, so its pupils are searched for and corrected over the whole photo;
// the pupils marked here by eye give where red may go and where nothing may
// change. Prints the pupils found, the red pixels of the marked pupils kept
// and the pixels changed beyond them.
void measureRealRedEye(const QString &folder, const QString &crops)
{
    const QString path = folder + QStringLiteral("/gimp-red-eye-before.jpg");
    const QImage photo = QImage(path).convertToFormat(QImage::Format_RGB888);
    if (photo.isNull()) {
        std::printf("real red-eye photo: %s missing (fetch_photos.sh fetches it)\n", qPrintable(path));
        return;
    }
    const struct {
        QPointF centre;
        double radius;
    } marked[] = {{{82.5, 82.0}, 7.5}, {{231.0, 31.5}, 8.5}};
    QImage fixed = photo;
    const lumetta::px::PixelView v{fixed.bits(), fixed.width(), fixed.height(), fixed.bytesPerLine(), 3,
                                   false,        true};
    int found = 0, strays = 0;
    for (const lumetta::redeye::Pupil &pupil : lumetta::redeye::findPupils(v, {})) {
        bool inPupil = false;
        for (const auto &m : marked)
            inPupil =
                inPupil || std::hypot(pupil.centreX - m.centre.x(), pupil.centreY - m.centre.y()) < m.radius;
        (inPupil ? found : strays) += 1;
        lumetta::redeye::correctPupil(v, pupil.centreX, pupil.centreY, pupil.radius);
    }
    long red = 0, redLeft = 0, changedBeyond = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            double d = 1e9;
            for (const auto &m : marked)
                d = std::min(d, std::hypot(x - m.centre.x(), y - m.centre.y()) - m.radius);
            if (d <= 0 && redLead(photo, x, y) > 40) {
                ++red;
                redLeft += redLead(fixed, x, y) > 40;
            } else if (d > 3) {
                changedBeyond += changedAt(photo, fixed, x, y);
            }
        }
    std::printf(
        "real red-eye photo: %d of 2 pupils found (%d elsewhere), %ld of %ld red pixels keep their red, "
        "%ld pixels changed beyond the pupils\n",
        found, strays, redLeft, red, changedBeyond);
    if (!crops.isEmpty() && crops != QLatin1String("-"))
        saveEnlarged(crops, QStringLiteral("real-red-eye"), photo, fixed, photo.rect());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_faceplacement FOLDER [enlargement] [crops-folder]\n");
        return 1;
    }
    const QVector<AnnotatedPhoto> photos = readAnnotatedPhotos(QString::fromLocal8Bit(argv[1]));
    const double scale = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 4.0;
    const QString crops = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool annotatedLandmarks = argc > 4 && QByteArray(argv[4]) == "annotated";
    if (!crops.isEmpty() && crops != QLatin1String("-"))
        QDir().mkpath(crops);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "bench_faceplacement: no annotated photo in %s\n", argv[1]);
        return 1;
    }
    FK_SetKitFolder(LUMETTA_PLUGIN_DIR);
    // PORTRAITS=file:side[,file:side] saves crops of each eye feature and the
    // teeth of each photo's first face into the crops folder, and stops there.
    const QStringList shots = qEnvironmentVariable("PORTRAITS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &shot : shots) {
        const QString file = shot.section(QLatin1Char(':'), 0, 0);
        const int side = shot.section(QLatin1Char(':'), 1, 1).toInt();
        const QString name = QStringLiteral("%1-%2").arg(QFileInfo(file).completeBaseName()).arg(side);
        std::printf("%s:\n", qPrintable(name));
        std::printf("  %s\n",
                    savePortraitShots(file, side, crops, name) ? "crops saved" : "no photo or no face");
    }
    if (!shots.isEmpty())
        return 0;
    QVector<Scene> portraits, groups;
    for (const AnnotatedPhoto &photo : photos)
        scenesOf(photo, scale, 1600, portraits, groups);
    // ONLY=text[,text...] in the environment keeps the scenes whose name holds one of them.
    const QStringList only = qEnvironmentVariable("ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto kept = [&](const Scene &s) {
        return only.isEmpty() ||
               std::any_of(only.begin(), only.end(), [&](const QString &t) { return s.name.contains(t); });
    };
    for (QVector<Scene> *scenes : {&portraits, &groups})
        scenes->erase(
            std::remove_if(scenes->begin(), scenes->end(), [&](const Scene &s) { return !kept(s); }),
            scenes->end());

    std::vector<Totals> totals(features().size());
    RetouchMeasures::HalfTotals halves[2];
    int found = 0;
    double slowestAnalysis = 0;
    std::printf(
        "Portraits (each annotated face cut out, 1600 pixels a side; the face found by the detector):\n");
    for (const Scene &scene : portraits) {
        FaceEngineState state;
        const double analysisMs = analyse(scene, state, false);
        slowestAnalysis = std::max(slowestAnalysis, analysisMs);
        QVector<FaceZones> zones;
        for (const QVector<QPointF> &p : scene.faces)
            zones << FaceZones(p, scene.image.size());
        int i = -1;
        for (int j = 0; j < state.faceCount && i < 0; ++j)
            if (matchFace(state.faces[j], scene.faces) == scene.portraitOf)
                i = j;
        std::printf("%s: %d found, analysis %.0f ms", qPrintable(scene.name), int(state.faceCount),
                    analysisMs);
        if (i < 0) {
            for (int j = 0; j < state.faceCount; ++j)
                std::printf(" [box %d,%d %dx%d]", state.faces[j].x, state.faces[j].y, state.faces[j].width,
                            state.faces[j].height);
            std::printf(", the annotated face not found (eyes near %.0f,%.0f)\n",
                        scene.faces[scene.portraitOf][39].x(), scene.faces[scene.portraitOf][39].y());
            continue;
        }
        ++found;
        if (annotatedLandmarks)
            useAnnotatedLandmarks(state.faces[i], scene.faces[scene.portraitOf]);
        shiftEyeOutlines(state.faces[i], qEnvironmentVariableIntValue("EYE_SHIFT"));
        misplaceAsAsked(state, i);
        const FaceZones &z = zones[scene.portraitOf];
        const QImage &image = scene.image;
        const LipColour lips(image, z);
        std::printf(" (%.0f px wide%s):", z.faceWidth(), z.mouthOpen() ? ", mouth open" : "");
        for (size_t n = 0; n < features().size(); ++n) {
            const Feature &feature = features()[n];
            VEKParams params = noFeature();
            feature.set(params);
            const QImage after = retouched(image, params, state, i, nullptr);
            long changed = 0, inside = 0, teeth = 0, pale = 0;
            QRect toothyArea;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (!changedAt(image, after, x, y))
                        continue;
                    ++changed;
                    inside += z.holds(feature.zone, x, y);
                    teeth += feature.lips && z.mouthOpen() && z.holds(FaceZones::Teeth, x, y) &&
                             !z.holds(FaceZones::Lips, x, y);
                    const bool toothy =
                        feature.lips && z.holds(FaceZones::Teeth, x, y) && lips.toothLike(image, x, y);
                    pale += toothy;
                    if (toothy && qEnvironmentVariableIsSet("SHOW_TEETH")) {
                        toothyArea |= QRect(x, y, 1, 1);
                        const uchar *p = image.constScanLine(y) + 3 * x, *q = after.constScanLine(y) + 3 * x;
                        std::printf("\n    tooth-coloured at %d,%d: %d %d %d -> %d %d %d", x, y, p[0], p[1],
                                    p[2], q[0], q[1], q[2]);
                    }
                }
            // Each tooth-coloured pixel's surroundings, four times enlarged.
            if (!toothyArea.isEmpty())
                saveEnlarged(crops,
                             QStringLiteral("%1-%2-toothy")
                                 .arg(scene.name, QString::fromLatin1(feature.name).replace(' ', '_')),
                             image, after, toothyArea.adjusted(-20, -12, 20, 12));
            Totals &t = totals[n];
            t.changed += changed;
            t.inside += inside;
            t.teeth += teeth;
            t.pale += pale;
            ++t.faces;
            const double share = changed ? 100.0 * double(inside) / double(changed) : 100.0;
            t.below += share < 90.0;
            std::printf(" %s %ld px %.0f%%", feature.name, changed, share);
            if (teeth || pale)
                std::printf(" (teeth %ld, tooth-coloured %ld)", teeth, pale);
            const QVector<QPointF> &pts = scene.faces[scene.portraitOf];
            const QPolygonF around = feature.zone == FaceZones::Lips || feature.zone == FaceZones::Teeth
                                         ? QPolygonF(pts.mid(48, 20))
                                     : feature.zone == FaceZones::Eyes ? QPolygonF(pts.mid(17, 31))
                                                                       : QPolygonF(pts.mid(0, 68));
            const QRectF r = around.boundingRect();
            saveCrop(
                crops,
                QStringLiteral("%1-%2").arg(scene.name, QString::fromLatin1(feature.name).replace(' ', '_')),
                image, after,
                r.adjusted(-r.width() / 4, -r.height() / 2, r.width() / 4, r.height() / 2).toAlignedRect(),
                &z, feature.zone, &pts);
        }
        std::printf("\n");
        measureEyeCores(scene, state, i, scene.portraitOf, 1, halves, crops);
        // Teeth whitening at its default (or TEETH_LEVEL) across an open mouth's teeth.
        if (z.mouthOpen()) {
            VEKParams params = noFeature();
            params.fbTeethOn = true;
            params.fbTeeth = RetouchMeasures::teethLevel();
            const QImage after = retouched(image, params, state, i, nullptr);
            const RetouchMeasures::TeethLift t = RetouchMeasures::teethLift(
                image, after, scene.faces[scene.portraitOf],
                [&](const QImage &img, int x, int y) { return lips.teethLike(img, x, y); });
            // A mouth whose opening shows no tooth is no test of evenness (its line still shows any lift).
            const bool shown = LipColour::showsTeeth(image, scene.faces[scene.portraitOf]);
            if (t.columns >= 2 && shown) {
                RetouchMeasures::HalfTotals &h = halves[scene.half];
                ++h.teethFaces;
                h.teethLift += (t.least + t.most) / 2;
                h.teethEvenness = std::min(h.teethEvenness, t.most > 0 ? t.least / t.most : 0.0);
                h.teethCast = std::min({h.teethCast, t.aAfter, t.bAfter});
                const double kept = t.spreadBefore > 0 ? t.spreadAfter / t.spreadBefore : 1.0;
                h.teethShading += kept;
                h.teethLeastShading = std::min(h.teethLeastShading, kept);
            }
            double whiteA = 0, whiteB = 0;
            const bool white =
                RetouchMeasures::eyeWhite(image, scene.faces[scene.portraitOf], whiteA, whiteB);
            if (white && t.columns >= 2 && shown) {
                RetouchMeasures::HalfTotals &h = halves[scene.half];
                ++h.whiteFaces;
                h.teethAgainstWhite = std::min(h.teethAgainstWhite, t.bAfter - whiteB);
                h.teethAgainstWhiteSum += t.bAfter - whiteB;
            }
            std::printf(
                " | teeth %d: %d columns lifted L* %.1f..%.1f, a* %+.1f b* %+.1f (after %+.1f %+.1f), "
                "L* spread %.1f -> %.1f",
                RetouchMeasures::teethLevel(), t.columns, t.least, t.most, t.da, t.db, t.aAfter, t.bAfter,
                t.spreadBefore, t.spreadAfter);
            if (white)
                std::printf(" (eyes' whites a* %+.1f b* %+.1f)", whiteA, whiteB);
            if (!shown)
                std::printf(" (no tooth stands out of the lips: not counted)");
            std::printf(" [columns");
            for (double c : t.lift)
                std::printf(std::isnan(c) ? " -" : " %.1f", c);
            std::printf("]");
            saveCrop(crops, scene.name + QStringLiteral("-teeth%1").arg(RetouchMeasures::teethLevel()), image,
                     after,
                     QPolygonF(scene.faces[scene.portraitOf].mid(48, 12))
                         .boundingRect()
                         .adjusted(-20, -20, 20, 20)
                         .toAlignedRect());
        }
        // The kit's eye widths beside the annotated ones: paint follows the kit's.
        if (const BFBPoint *A = state.faces[i].analysis) {
            const QVector<QPointF> &q = scene.faces[scene.portraitOf];
            std::printf(" | eyes %.0f/%.0f px wide (annotated %.0f/%.0f)",
                        std::hypot(A[12].x - A[15].x, A[12].y - A[15].y),
                        std::hypot(A[18].x - A[21].x, A[18].y - A[21].y),
                        std::hypot(q[36].x() - q[39].x(), q[36].y() - q[39].y()),
                        std::hypot(q[42].x() - q[45].x(), q[42].y() - q[45].y()));
        }
        std::printf(" | lid bands %d px\n", z.area(FaceZones::LidBands));
    }

    long nonSkinOutside = 0, fullBodyMoved[3] = {};
    // Red-eye by half of the photos: tuning, held out.
    long redEyeChanged[2] = {}, paintedRed[2] = {}, paintedRedLeft[2] = {};
    int paintedPupils[2] = {}, paintedFound[2] = {};
    double fullBodyMs[3] = {};
    static const char *modes[] = {"smoothing Default 50", "smoothing Super Smooth 100", "toning 50"};
    std::printf("\nGroup photos (enlarged %.1f times; faces the detector misses placed by their eyes):\n",
                scale);
    for (const Scene &scene : groups) {
        FaceEngineState state;
        analyse(scene, state, true);
        const QImage &image = scene.image;
        QVector<FaceZones> zones;
        for (const QVector<QPointF> &p : scene.faces)
            zones << FaceZones(p, image.size());
        std::printf("%s %dx%d, %d faces:\n", qPrintable(scene.name), image.width(), image.height(),
                    int(state.faceCount));
        for (int m = 0; m < 3 && state.faceCount > 0; ++m) {
            VEKParams params = noFeature();
            if (m < 2) {
                params.fbSmoothOn = true;
                params.fbSmoothMode = 1;
                params.fbSmoothType = m == 0 ? 1 : 2;
                params.fbSmooth = m == 0 ? 50 : 100;
            } else {
                params.fbSkinToningOn = true;
                params.fbSkinToningMode = 1;
                params.fbSkinToning = 50;
            }
            double ms = 0;
            const QImage after = retouched(image, params, state, -1, &ms);
            fullBodyMs[m] = std::max(fullBodyMs[m], ms);
            long nonSkin = 0, moved = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    bool onFace = false;
                    for (const FaceZones &z : zones)
                        onFace = onFace || z.holds(FaceZones::Face, x, y);
                    const uchar *p = image.constScanLine(y) + 3 * x;
                    if (onFace || skinLike(p))
                        continue;
                    ++nonSkin;
                    const uchar *q = after.constScanLine(y) + 3 * x;
                    if (std::memcmp(p, q, 3) == 0)
                        continue;
                    using namespace lumetta::bench;
                    const bool far =
                        ciede2000(srgb8ToLab(p[0], p[1], p[2]), srgb8ToLab(q[0], q[1], q[2])) >= 1.0;
                    moved += far;
                    if (far && moved % 20000 == 1 && qEnvironmentVariableIsSet("SHOW_MOVED"))
                        std::printf("    moved at %d,%d: %d %d %d -> %d %d %d\n", x, y, p[0], p[1], p[2],
                                    q[0], q[1], q[2]);
                }
            if (m == 0)
                nonSkinOutside += nonSkin;
            if (m == 2) {
                halves[scene.half].nonSkin += nonSkin;
                halves[scene.half].toningMoved += moved;
            }
            fullBodyMoved[m] += moved;
            std::printf(
                "  full body %s: %.2f%% of %ld non-skin pixels off the faces moved (dE00 >= 1), %.0f ms\n",
                modes[m], nonSkin ? 100.0 * double(moved) / double(nonSkin) : 0.0, nonSkin, ms);
            saveCrop(crops, QStringLiteral("%1-fullbody%2").arg(scene.name).arg(m), image, after,
                     image.rect());
        }

        // Each eye feature at 50 and 100 on each found face.
        for (int j = 0; j < state.faceCount; ++j) {
            const int k = matchFace(state.faces[j], scene.faces);
            if (k < 0)
                continue;
            misplaceAsAsked(state, j);
            measureEyeCores(scene, state, j, k, 0, halves, crops);
        }

        // Automatic red-eye: red pupils searched for and corrected in the eye boxes only
        // (each eye's contour box grown by half on every side, as the platform searches).
        QImage fixedEyes = image.copy();
        const QVector<QRect> corrected = correctRedEyes(fixedEyes, scene.faces, image);
        long redEye = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                redEye += changedAt(image, fixedEyes, x, y);
        redEyeChanged[scene.half] += redEye;
        std::printf("  red-eye: %ld pixels changed\n", redEye);
        // Each corrected pupil before and after, four times enlarged.
        for (int n = 0; n < corrected.size(); ++n)
            saveEnlarged(crops, QStringLiteral("%1-redeye%2").arg(scene.name).arg(n), image, fixedEyes,
                         corrected[n]);

        // The same faces with flash-red pupils painted into their eyes: each must be found
        // and lose its red.
        QImage painted = image.copy();
        const QVector<PaintedPupil> pupils = paintRedPupils(painted, scene.faces);
        QImage fixedPainted = painted.copy();
        const QVector<QRect> found = correctRedEyes(fixedPainted, scene.faces, painted);
        long red = 0, redLeft = 0;
        int foundHere = 0;
        for (int n = 0; n < pupils.size(); ++n) {
            const PaintedPupil &pupil = pupils[n];
            bool hit = false;
            for (const QRect &f : found)
                hit = hit || f.contains(pupil.centre.toPoint());
            foundHere += hit;
            if (!hit)
                std::printf("    painted pupil %d at %.0f,%.0f (radius %.1f, %d red pixels) not found\n", n,
                            pupil.centre.x(), pupil.centre.y(), pupil.radius, int(pupil.pixels.size()));
            for (const QPoint &q : pupil.pixels) {
                ++red;
                redLeft += redLead(fixedPainted, q.x(), q.y()) > 40;
            }
            const int reach = int(std::ceil(2.5 * pupil.radius)) + 4;
            saveEnlarged(
                crops, QStringLiteral("%1-painted%2").arg(scene.name).arg(n), painted, fixedPainted,
                QRect(pupil.centre.toPoint() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
        }
        paintedPupils[scene.half] += int(pupils.size());
        paintedFound[scene.half] += foundHere;
        paintedRed[scene.half] += red;
        paintedRedLeft[scene.half] += redLeft;
        std::printf("  painted red pupils: %d of %d found, %ld of %ld red pixels keep their red\n", foundHere,
                    int(pupils.size()), redLeft, red);
    }

    std::printf("\nportraits: %d, the face found on %d; slowest analysis %.0f ms\n", int(portraits.size()),
                found, slowestAnalysis);
    std::printf("%-10s %6s %10s %8s %10s %8s %8s %s\n", "feature", "faces", "changed", "inside", "inside px",
                "teeth", "toothy", "faces < 90 %");
    for (size_t n = 0; n < features().size(); ++n) {
        const Totals &t = totals[n];
        std::printf("%-10s %6d %10ld %7.1f%% %10ld %8ld %8ld %d\n", features()[n].name, t.faces, t.changed,
                    t.changed ? 100.0 * double(t.inside) / double(t.changed) : 100.0, t.inside, t.teeth,
                    t.pale, t.below);
    }
    for (int m = 0; m < 3; ++m)
        std::printf(
            "full body %-27s %.2f%% of non-skin pixels off the faces moved, slowest %.0f ms\n", modes[m],
            nonSkinOutside ? 100.0 * double(fullBodyMoved[m]) / double(nonSkinOutside) : 0.0, fullBodyMs[m]);
    for (int h = 0; h < 2; ++h) {
        const char *half = h == 0 ? "tuning" : "held out";
        std::printf("red-eye on photos without red eyes (%s): %ld pixels changed\n", half, redEyeChanged[h]);
        std::printf(
            "red-eye on painted red pupils (%s): %d of %d found, %ld of %ld red pixels keep their red "
            "(%.1f%%)\n",
            half, paintedFound[h], paintedPupils[h], paintedRedLeft[h], paintedRed[h],
            paintedRed[h] ? 100.0 * double(paintedRedLeft[h]) / double(paintedRed[h]) : 0.0);
    }
    RetouchMeasures::printHalves(halves);
    measureRealRedEye(QString::fromLocal8Bit(argv[1]), crops);
    return 0;
}
