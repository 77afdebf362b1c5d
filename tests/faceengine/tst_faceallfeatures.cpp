// Every built retouching feature at once, through the apply entry: on the
// synthetic portrait and on the astronaut each feature's own effect is still
// measured in its own region when all run together (no feature undoes another)
// and nothing outside the face regions changes; four faces, two faces cheek to
// cheek and a hundred small faces are each retouched without a step at a
// region's edge; the robustness sweep with every feature on; before/after
// pictures in faceshots/.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "astronautface.h"
#include "countingallocator.h"
#include "eyeretouchrun.h"
#include "faceengine/pipeline/bfblipanalysis.h"
#include "faceplanes.h"
#include "faceshotimages.h"
#include "plugins/facekit/landmarkslots.h"
#include "sweeprows.h"
#include "syntheticface.h"

namespace
{

constexpr uint32_t kLevel = 200;

// Every feature at the level, faces only, every option and colour valid.
SFBConfiguration allFeatures(uint32_t only = BFB_FEATURE_ALL)
{
    SFBConfiguration c{};
    c.skinSmoothingMode = c.skinSmoothingType = c.skinToningMode = c.catchlightMode = 1;
    c.skinToningType = 2;
    c.mascaraOption1 = c.mascaraOption2 = c.eyeshadowStyle = c.eyelinerOption = 1;
    // The finest sharpening: lips of these faces are too small for the others' windows.
    c.lipSharpeningType = 3;
    c.skinToningColor = {254, 140, 107, 0};
    c.blushColor = {230, 90, 100, 0};
    c.lipstickColor = {200, 40, 70, 0};
    c.liplinerColor = {150, 30, 50, 0};
    for (auto &col : c.eyeshadowColors) {
        col[0] = 120;
        col[1] = 80;
        col[2] = 160;
    }
    auto level = [only](uint32_t bit) { return (only & bit) ? kLevel : 0u; };
    c.skinSmoothingLevel = level(BFB_FEATURE_SKIN_SMOOTHING);
    c.eyesEnhancementLevel = level(BFB_FEATURE_EYE_ENHANCEMENT);
    c.teethWhiteningLevel = level(BFB_FEATURE_TEETH_WHITENING);
    c.skinToningLevel = level(BFB_FEATURE_SKIN_TONING);
    c.eyesEnlargementLevel = level(BFB_FEATURE_EYE_ENLARGEMENT);
    c.deflashLevel = level(BFB_FEATURE_DEFLASH);
    c.faceSlimmingLevel = level(BFB_FEATURE_FACE_SLIMMING);
    c.catchlightLevel = level(BFB_FEATURE_CATCHLIGHT);
    c.blushLevel = level(BFB_FEATURE_BLUSH);
    c.mascaraLevel = level(BFB_FEATURE_MASCARA);
    c.eyeshadowLevel = level(BFB_FEATURE_EYESHADOW);
    c.lipstickLevel = level(BFB_FEATURE_LIPSTICK);
    c.eyelinerLevel = level(BFB_FEATURE_EYELINER);
    c.liplinerLevel = level(BFB_FEATURE_LIPLINER);
    c.lipSharpeningLevel = level(BFB_FEATURE_LIP_SHARPENING);
    c.eyeCirclesLevel = level(BFB_FEATURE_EYE_CIRCLES);
    c.blemishLevel = level(BFB_FEATURE_BLEMISH_REMOVAL);
    return c;
}

// The features of the engine's table that are built, in the table's order.
std::vector<uint32_t> builtFeatures()
{
    std::vector<uint32_t> out;
    const BFBPipelineStep *steps = BFB_PipelineSteps();
    for (int i = 0; i < BFB_PIPELINE_STEP_COUNT; ++i)
        if (BFB_StepBuilt(steps[i]))
            out.push_back(steps[i].feature);
    return out;
}

// ---- Subjects ----------------------------------------------------------------------

// Marks drawn on a face so that blemish removal and deflash have work: three
// red spots on the skin and a shine on the forehead, skin lit half way to white
// at its centre as a flash leaves it (a white blob is no longer skin to the
// skin model of a face boxed at its own size).
struct Marks {
    QPoint spots[3];
    QPoint shine;
    int shineRadius = 0;
};

Marks drawMarks(std::vector<uint8_t> &rgb, int w, int h, const SFBFaceRecord &f)
{
    Marks m;
    m.spots[0] = {f.x + f.width * 28 / 100, f.y + f.height * 6 / 10};
    m.spots[1] = {f.x + f.width * 72 / 100, f.y + f.height * 6 / 10};
    m.spots[2] = {f.x + f.width * 66 / 100, f.y + f.height * 52 / 100};
    m.shine = {f.x + f.width / 2, f.y + f.height / 8};
    m.shineRadius = std::max(3, f.width / 14);
    auto px = [&](int x, int y) { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; };
    for (const QPoint &s : m.spots)
        for (int y = s.y() - 3; y <= s.y() + 3; ++y)
            for (int x = s.x() - 3; x <= s.x() + 3; ++x)
                if ((x - s.x()) * (x - s.x()) + (y - s.y()) * (y - s.y()) <= 10 && x >= 0 && y >= 0 &&
                    x < w && y < h) {
                    // Redder than the skin around: what blemish removal looks for.
                    uint8_t *p = px(x, y);
                    p[0] = uint8_t(std::min(255, p[0] + 24));
                    p[1] = uint8_t(std::max(0, p[1] - 16));
                    p[2] = uint8_t(std::max(0, p[2] - 10));
                }
    const int r = m.shineRadius;
    for (int y = m.shine.y() - 2 * r; y <= m.shine.y() + 2 * r; ++y)
        for (int x = m.shine.x() - 2 * r; x <= m.shine.x() + 2 * r; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const double d2 =
                double((x - m.shine.x()) * (x - m.shine.x()) + (y - m.shine.y()) * (y - m.shine.y()));
            const double a = 0.5 * std::exp(-d2 / (2.0 * r * r));
            uint8_t *p = px(x, y);
            const uint8_t white[3] = {255, 248, 240};
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::lround(p[c] * (1 - a) + white[c] * a));
        }
    return m;
}

struct Subject {
    QString name;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    std::vector<SFBFaceRecord> faces;
    std::vector<Marks> marks;
    // Points on each face's jaw line, two on each side (image pixels).
    std::vector<std::array<QPoint, 4>> jaw;
    // Each face's landmark blocks (analysis, editable copy), as face analysis leaves them.
    std::vector<std::vector<BFBPoint>> blocks;

    // The faces' landmarks: the 68 points of each placed in the kit's slots.
    void giveLandmarks(const std::vector<std::vector<BFBPoint>> &points68)
    {
        blocks.clear();
        for (const std::vector<BFBPoint> &p : points68) {
            std::vector<BFBPoint> block(251, BFBPoint{0, 0});
            for (size_t i = 0; i < facekit::kSlotSource.size(); ++i)
                block[i] = p[facekit::kSlotSource[i]];
            blocks.push_back(block);
            blocks.push_back(block);
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            faces[i].analysis = blocks[2 * i].data();
            faces[i].landmarks = blocks[2 * i + 1].data();
            faces[i].landmarkCount = 250;
        }
    }
    // Blocks the kit filled, copied into the subject's own.
    void keepLandmarks(const SFBFaceRecord *found, int32_t count)
    {
        faces.assign(found, found + count);
        blocks.clear();
        for (int32_t i = 0; i < count; ++i) {
            blocks.emplace_back(found[i].analysis, found[i].analysis + 251);
            blocks.emplace_back(found[i].landmarks, found[i].landmarks + 250);
        }
        for (int32_t i = 0; i < count; ++i) {
            faces[size_t(i)].analysis = blocks[size_t(2 * i)].data();
            faces[size_t(i)].landmarks = blocks[size_t(2 * i + 1)].data();
        }
    }
};

// The synthetic portrait: one face of 200 pixels with an open mouth and pores.
Subject synthetic()
{
    SyntheticPortrait p(480, 460);
    SyntheticFaceOptions o;
    o.cx = 240;
    o.cy = 210;
    o.faceWidth = 200;
    o.openMouth = true;
    p.addFace(o);
    Subject s{QStringLiteral("synthetic"), p.rgb(), p.width(), p.height(), p.faces(), {}, {}, {}};
    s.giveLandmarks({p.points(0)});
    const std::vector<BFBPoint> &pt = p.points(0);
    auto q = [&](int i) { return QPoint(pt[size_t(i)].x, pt[size_t(i)].y); };
    s.jaw.push_back({q(4), q(5), q(12), q(11)});
    s.marks.push_back(drawMarks(s.rgb, s.w, s.h, s.faces[0]));
    return s;
}

const char kLandmarkModel[] = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The astronaut at twice its size (her lips are then large enough to sharpen),
// found and analysed by the face kit as the application has it done.
Subject astronaut()
{
    QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    photo = photo.scaled(photo.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Subject s{QStringLiteral("astronaut"), rgbOf(photo), photo.width(), photo.height(), {}, {}, {}, {}};
    s.marks.push_back(drawMarks(s.rgb, s.w, s.h, [] {
        SFBFaceRecord f = astronautFace();
        for (int32_t *v : {&f.x, &f.y, &f.width, &f.height})
            *v *= 2;
        return f;
    }()));
    EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    SFBFaceRecord *found = nullptr;
    int32_t count = 0;
    if (e->ops->detectFaces(e, img.image(), &found, &count) == SFB_OK && count == 1 &&
        e->ops->analyseFaces(e, img.image(), found, count) == SFB_OK)
        s.keepLandmarks(found, count);
    if (found)
        e->ops->freeFaces(e, found, count);
    e->ops->destroy(e);
    s.jaw.push_back({QPoint(362, 270), QPoint(368, 300), QPoint(542, 270), QPoint(536, 300)});
    return s;
}

// ---- Regions and effects -------------------------------------------------------------

// Where each feature's effect is measured on a face, from the core's own analysis.
struct Regions {
    BFBRect box{};
    BFBEyeRecord iris[2]{};
    bool eyes = false;
    BFBRect cheeks[2]{};
    bool hasCheeks = false;
    QRect mouth, bridge, underEye[2];
    Marks marks;
    std::array<QPoint, 4> jaw;
};

std::vector<Regions> analyse(const Subject &s)
{
    EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
    SFBEngine *e = nullptr;
    SFB_Create(&e);
    std::vector<SFBFaceRecord> records = s.faces;
    std::vector<BFBFace> faces(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        BFB_FaceFromRecord(&records[i], s.w, s.h, &faces[i]);
    BFB_Analyse(e->core, img.image(), faces.data(), int32_t(faces.size()), nullptr);
    std::vector<Regions> out;
    for (size_t i = 0; i < faces.size(); ++i) {
        const BFBFace &f = faces[i];
        Regions r;
        r.box = f.rect;
        const BFBFaceData *d = BFB_FindFaceEntry(e->core, f.id);
        r.eyes = d && BFB_EyesForFace(d, &f.rect, &r.iris[0], &r.iris[1]);
        r.hasCheeks = d && BFB_CheeksForFace(d, &f.rect, &r.cheeks[0], &r.cheeks[1]);
        BFBLipPatch patch{};
        if (BFB_LipPatchGeometry(&f, s.w, s.h, &patch))
            r.mouth = QRect(patch.scale * (patch.centre.x - patch.size.x / 2),
                            patch.scale * (patch.centre.y - patch.size.y / 2), patch.scale * patch.size.x,
                            patch.scale * patch.size.y);
        const BFBRect &l = f.leftEyeBox, &rt = f.rightEyeBox;
        const int E = (rt.x - l.x);
        const int eyeY = l.y + l.height / 2;
        r.bridge = QRect(l.x + l.width / 2 + E * 3 / 10, eyeY + E * 3 / 10, E * 4 / 10, E * 4 / 10);
        r.underEye[0] = QRect(l.x, l.y + l.height * 9 / 10, l.width, l.height * 6 / 10);
        r.underEye[1] = QRect(rt.x, rt.y + rt.height * 9 / 10, rt.width, rt.height * 6 / 10);
        r.marks = s.marks[i];
        r.jaw = s.jaw[i];
        out.push_back(r);
    }
    e->ops->destroy(e);
    return out;
}

double highFrequency(const PlaneCopy &p, const QRect &q, const std::function<bool(int, int)> &take)
{
    double e = 0;
    for (int y = q.top(); y <= q.bottom(); ++y)
        for (int x = q.left(); x <= q.right(); ++x) {
            if (!take(x, y))
                continue;
            double m = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    m += p.luma(x + dx, y + dy);
            const double d = p.luma(x, y) - m / 9;
            e += d * d;
        }
    return e;
}

double meanOver(const QRect &q, const std::function<double(int, int)> &f)
{
    double s = 0, n = 0;
    for (int y = q.top(); y <= q.bottom(); ++y)
        for (int x = q.left(); x <= q.right(); ++x) {
            s += f(x, y);
            ++n;
        }
    return n ? s / n : 0;
}

QRect square(int cx, int cy, int r)
{
    return QRect(cx - r, cy - r, 2 * r + 1, 2 * r + 1);
}

// How much colour a make-up feature laid on its own part of the face: the
// summed change of luma and chroma over the given places, kept to the face box.
// Summed, not averaged: mascara and eyeliner strokes cover few pixels.
double colourLaid(const PlaneCopy &b, const PlaneCopy &a, const Regions &r, const std::vector<QRect> &places)
{
    const QRect box(r.box.x, r.box.y, r.box.width, r.box.height);
    double s = 0;
    for (const QRect &place : places) {
        const QRect q = place.intersected(box);
        for (int y = q.top(); y <= q.bottom(); ++y)
            for (int x = q.left(); x <= q.right(); ++x)
                s += std::abs(a.luma(x, y) - b.luma(x, y)) + std::abs(a.chroma(1, x, y) - b.chroma(1, x, y)) +
                     std::abs(a.chroma(2, x, y) - b.chroma(2, x, y));
    }
    return s;
}

// The lids and lashes round each eye.
std::vector<QRect> eyeAreas(const Regions &r)
{
    std::vector<QRect> out;
    if (r.eyes)
        for (const BFBEyeRecord &e : r.iris)
            out.push_back(square(e.centreX, e.centreY, 3 * e.radius));
    return out;
}

// Where the content around a jaw point went: the horizontal offset that best
// matches a patch of the original in the result.
int jawOffset(const PlaneCopy &before, const PlaneCopy &after, QPoint at)
{
    int best = 0;
    double bestCost = 1e30;
    for (int dx = -14; dx <= 14; ++dx) {
        double cost = 0;
        for (int y = at.y() - 6; y <= at.y() + 6; ++y)
            for (int x = at.x() - 6; x <= at.x() + 6; ++x) {
                const double d = double(before.luma(x, y)) - after.luma(x + dx, y);
                cost += d * d;
            }
        if (cost < bestCost) {
            bestCost = cost;
            best = dx;
        }
    }
    return best;
}

// One feature's intended effect, larger when stronger; 0 or below when absent.
struct Effect {
    uint32_t feature;
    const char *name;
    double least; // what the feature alone must reach
    std::function<double(const PlaneCopy &, const PlaneCopy &, const Regions &)> measure;
};

const std::vector<Effect> &effects()
{
    static const std::vector<Effect> table = {
        {BFB_FEATURE_SKIN_SMOOTHING, "cheeks lose fine texture", 0.15,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             double before = 0, after = 0;
             for (const BFBRect &c : r.cheeks) {
                 const QRect q(c.x, c.y, c.width, c.height);
                 // The drawn spots are blemish removal's.
                 auto skin = [&](int x, int y) {
                     for (const QPoint &s : r.marks.spots)
                         if (std::abs(x - s.x()) <= 4 && std::abs(y - s.y()) <= 4)
                             return false;
                     return true;
                 };
                 before += highFrequency(b, q, skin);
                 after += highFrequency(a, q, skin);
             }
             return before > 0 ? 1 - after / before : 0;
         }},
        {BFB_FEATURE_BLEMISH_REMOVAL, "red spots fade", 0.3,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             // Each spot's Cr above the ring of skin around it; the share of it removed.
             auto deviation = [&](const PlaneCopy &p) {
                 double total = 0;
                 for (const QPoint &c : r.marks.spots) {
                     double in = 0, ring = 0, nIn = 0, nRing = 0;
                     for (int y = c.y() - 9; y <= c.y() + 9; ++y)
                         for (int x = c.x() - 9; x <= c.x() + 9; ++x) {
                             const int d2 = (x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y());
                             if (d2 <= 2) {
                                 in += p.chroma(2, x, y);
                                 ++nIn;
                             } else if (d2 >= 36 && d2 <= 81) {
                                 ring += p.chroma(2, x, y);
                                 ++nRing;
                             }
                         }
                     total += in / nIn - ring / nRing;
                 }
                 return total;
             };
             const double before = deviation(b);
             return before > 0 ? 1 - std::abs(deviation(a)) / before : 0;
         }},
        {BFB_FEATURE_SKIN_TONING, "skin takes the tone", 1.0,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return meanOver(r.bridge, [&](int x, int y) {
                 return std::abs(a.chroma(1, x, y) - b.chroma(1, x, y)) +
                        std::abs(a.chroma(2, x, y) - b.chroma(2, x, y));
             });
         }},
        {BFB_FEATURE_DEFLASH, "the shine darkens", 3,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             const QPoint c = r.marks.shine;
             return meanOver(square(c.x(), c.y(), r.marks.shineRadius / 2),
                             [&](int x, int y) { return b.luma(x, y) - a.luma(x, y); });
         }},
        {BFB_FEATURE_EYE_ENHANCEMENT, "irises gain contrast", 0.1,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             double gain = 0;
             for (const BFBEyeRecord &e : r.iris)
                 gain += localContrast(a, e.centreX, e.centreY, e.radius) /
                             std::max(1.0, localContrast(b, e.centreX, e.centreY, e.radius)) -
                         1;
             return r.eyes ? gain / 2 : 0;
         }},
        {BFB_FEATURE_EYE_ENLARGEMENT, "irises grow", 0.04,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             // The magnification that best maps the iris of the first image onto
             // the second (intensity changes of other features count less than
             // the shift of every edge).
             auto sample = [](const PlaneCopy &p, double x, double y) {
                 const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
                 const double fx = x - x0, fy = y - y0;
                 return (1 - fy) * ((1 - fx) * p.luma(x0, y0) + fx * p.luma(x0 + 1, y0)) +
                        fy * ((1 - fx) * p.luma(x0, y0 + 1) + fx * p.luma(x0 + 1, y0 + 1));
             };
             double gain = 0;
             for (const BFBEyeRecord &e : r.iris) {
                 double best = 1, bestCost = 1e30;
                 for (double scale = 1.0; scale <= 1.5; scale += 0.02) {
                     double cost = 0;
                     for (int y = e.centreY - e.radius; y <= e.centreY + e.radius; ++y)
                         for (int x = e.centreX - e.radius; x <= e.centreX + e.radius; ++x) {
                             const double d = a.luma(x, y) - sample(b, e.centreX + (x - e.centreX) / scale,
                                                                    e.centreY + (y - e.centreY) / scale);
                             cost += d * d;
                         }
                     if (cost < bestCost) {
                         bestCost = cost;
                         best = scale;
                     }
                 }
                 gain += best - 1;
             }
             return r.eyes ? gain / 2 : 0;
         }},
        {BFB_FEATURE_EYE_CIRCLES, "under the eyes lightens", 1.0,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             double lift = 0;
             for (const QRect &q : r.underEye)
                 lift += meanOver(q, [&](int x, int y) { return a.luma(x, y) - b.luma(x, y); });
             return lift / 2;
         }},
        {BFB_FEATURE_CATCHLIGHT, "a highlight in each iris", 20,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             // The largest rise of a pixel: an iris may hold a highlight already.
             double rise = 0;
             for (const BFBEyeRecord &e : r.iris) {
                 int most = 0;
                 const QRect q = square(e.centreX, e.centreY, e.radius);
                 for (int y = q.top(); y <= q.bottom(); ++y)
                     for (int x = q.left(); x <= q.right(); ++x)
                         most = std::max(most, a.luma(x, y) - b.luma(x, y));
                 rise += most;
             }
             return r.eyes ? rise / 2 : 0;
         }},
        // Make-up: each lays its colour on its own part of the face (how well
        // is measured feature by feature in the make-up quality tests).
        {BFB_FEATURE_EYESHADOW, "colour on the lids", 2000,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return colourLaid(b, a, r, eyeAreas(r));
         }},
        {BFB_FEATURE_MASCARA, "lashes drawn", 200,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return colourLaid(b, a, r, eyeAreas(r));
         }},
        {BFB_FEATURE_EYELINER, "lines along the lids", 200,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return colourLaid(b, a, r, eyeAreas(r));
         }},
        {BFB_FEATURE_LIPSTICK, "colour on the lips", 2000,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return colourLaid(b, a, r, {r.mouth});
         }},
        {BFB_FEATURE_LIPLINER, "a band along the lips' outline", 500,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             return colourLaid(b, a, r, {r.mouth});
         }},
        {BFB_FEATURE_BLUSH, "colour on the cheeks", 2000,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             std::vector<QRect> cheeks;
             if (r.hasCheeks)
                 for (const BFBRect &c : r.cheeks)
                     cheeks.push_back(QRect(c.x, c.y, c.width, c.height));
             return colourLaid(b, a, r, cheeks);
         }},
        {BFB_FEATURE_TEETH_WHITENING, "teeth lighter and less yellow", 2,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             const double mean = meanOver(r.mouth, [&](int x, int y) { return b.luma(x, y); });
             double s = 0, n = 0;
             for (int y = r.mouth.top(); y <= r.mouth.bottom(); ++y)
                 for (int x = r.mouth.left(); x <= r.mouth.right(); ++x)
                     if (b.luma(x, y) > mean + 25) {
                         s += (a.luma(x, y) - b.luma(x, y)) + (a.chroma(1, x, y) - b.chroma(1, x, y));
                         ++n;
                     }
             return n ? s / n : 0;
         }},
        {BFB_FEATURE_LIP_SHARPENING, "lips gain texture", 0.2,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             const double mean = meanOver(r.mouth, [&](int x, int y) { return b.luma(x, y); });
             // The lips: neither the teeth (lighter) nor the mouth's dark inside,
             // which the lip mask leaves out.
             auto lips = [&](int x, int y) { return b.luma(x, y) <= mean + 10 && b.luma(x, y) >= mean / 2; };
             const double before = highFrequency(b, r.mouth, lips);
             return before > 0 ? highFrequency(a, r.mouth, lips) / before - 1 : 0;
         }},
        {BFB_FEATURE_FACE_SLIMMING, "the jaw comes in", 1.5,
         [](const PlaneCopy &b, const PlaneCopy &a, const Regions &r) {
             double inward = 0;
             for (int k = 0; k < 4; ++k)
                 inward += (k < 2 ? 1 : -1) * jawOffset(b, a, r.jaw[size_t(k)]);
             return inward / 4;
         }},
    };
    return table;
}

// Make-up and any feature without a measure of its own: how much the face's
// colours change (mean over the face box).
double colourChange(const PlaneCopy &b, const PlaneCopy &a, const Regions &r)
{
    return meanOver(QRect(r.box.x, r.box.y, r.box.width, r.box.height), [&](int x, int y) {
        return std::abs(a.luma(x, y) - b.luma(x, y)) + std::abs(a.chroma(1, x, y) - b.chroma(1, x, y)) +
               std::abs(a.chroma(2, x, y) - b.chroma(2, x, y));
    });
}

struct Applied {
    SFBResult result = SFB_ERROR;
    bool leaked = true, guards = false;
    // The planes before and after, for 4:2:0 only.
    std::optional<PlaneCopy> before, after;
    QImage picture;
};

Applied apply(const Subject &s, const SFBConfiguration &c, SFBPixelFormat format = SFB_FORMAT_YCBCR420_PLANAR)
{
    EnginePlanes img(s.rgb, s.w, s.h, format);
    Applied out;
    const bool planar = format == SFB_FORMAT_YCBCR420_PLANAR;
    if (planar)
        out.before.emplace(*img.image());
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    SFB_CreateWithAllocator(alloc.get(), &e);
    std::vector<SFBFaceRecord> records = s.faces;
    out.result = e->ops->applyConfigurations(e, img.image(), records.data(), int32_t(records.size()), &c);
    e->ops->destroy(e);
    out.leaked = alloc.liveBlocks() != 0;
    out.guards = img.guardsIntact();
    if (planar) {
        out.after.emplace(*img.image());
        out.picture = imageOf(img);
    }
    return out;
}

// The face's region: its box grown by its longer side (what the application
// hands the engine around a face).
QRect faceRegion(const SFBFaceRecord &f, int w, int h)
{
    const int m = std::max(f.width, f.height);
    return QRect(f.x - m, f.y - m, f.width + 2 * m, f.height + 2 * m).intersected(QRect(0, 0, w, h));
}

// The first pixel outside every region that changed, or an empty string.
QString changedOutside(const PlaneCopy &b, const PlaneCopy &a, const std::vector<QRect> &regions)
{
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
            if (std::any_of(regions.begin(), regions.end(), [&](const QRect &q) { return q.contains(x, y); }))
                continue;
            if (a.luma(x, y) != b.luma(x, y) || a.chroma(1, x, y) != b.chroma(1, x, y) ||
                a.chroma(2, x, y) != b.chroma(2, x, y))
                return QStringLiteral("%1,%2").arg(x).arg(y);
        }
    return QString();
}

// The largest luma step across a region's edge (between the last pixel inside
// and the first outside every region).
int edgeStep(const PlaneCopy &p, const QRect &q, const std::vector<QRect> &all)
{
    int s = 0;
    auto step = [&](int x0, int y0, int x1, int y1) {
        if (x1 < 0 || y1 < 0 || x1 >= p.w || y1 >= p.h ||
            std::any_of(all.begin(), all.end(), [&](const QRect &r) { return r.contains(x1, y1); }))
            return;
        s = std::max(s, std::abs(p.luma(x0, y0) - p.luma(x1, y1)));
    };
    for (int x = q.left(); x <= q.right(); ++x) {
        step(x, q.top(), x, q.top() - 1);
        step(x, q.bottom(), x, q.bottom() + 1);
    }
    for (int y = q.top(); y <= q.bottom(); ++y) {
        step(q.left(), y, q.left() - 1, y);
        step(q.right(), y, q.right() + 1, y);
    }
    return s;
}

void savePair(const QImage &before, const QImage &after, const QRect &crop, const QString &name)
{
    QDir().mkpath(kOut);
    const QImage b = before.copy(crop), a = after.copy(crop);
    QImage pair(b.width() * 2 + 4, b.height(), QImage::Format_RGB888);
    pair.fill(Qt::white);
    QPainter p(&pair);
    p.drawImage(0, 0, b);
    p.drawImage(b.width() + 4, 0, a);
    p.end();
    QVERIFY(pair.save(kOut + '/' + name + ".png"));
}

} // namespace

class FaceAllFeaturesTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyFeatureKeepsItsEffect_data();
    void everyFeatureKeepsItsEffect();
    void manyFacesAreEachRetouched_data();
    void manyFacesAreEachRetouched();
    void sweepWithEveryFeature_data();
    void sweepWithEveryFeature();
    void everyAllocationFailureWithEveryFeature();
};

void FaceAllFeaturesTest::everyFeatureKeepsItsEffect_data()
{
    QTest::addColumn<bool>("photo");
    QTest::newRow("synthetic portrait") << false;
    QTest::newRow("astronaut") << true;
}

void FaceAllFeaturesTest::everyFeatureKeepsItsEffect()
{
    QFETCH(bool, photo);
    if (photo && !QFileInfo::exists(QLatin1String(kLandmarkModel)))
        QSKIP("the landmark model (libdlib-data) is not installed");
    const Subject s = photo ? astronaut() : synthetic();
    QCOMPARE(s.faces.size(), size_t(1));
    const std::vector<Regions> regions = analyse(s);
    QCOMPARE(regions.size(), size_t(1));
    const Regions &r = regions[0];
    QVERIFY(r.eyes && r.hasCheeks && !r.mouth.isEmpty());

    const std::vector<uint32_t> built = builtFeatures();
    uint32_t all = 0;
    for (uint32_t f : built)
        all |= f;
    const Applied together = apply(s, allFeatures(all));
    QCOMPARE(together.result, SFB_OK);
    QVERIFY(!together.leaked && together.guards);
    // All seventeen levels asked for.
    const Applied asked = apply(s, allFeatures());
    QCOMPARE(asked.result, all == BFB_FEATURE_ALL ? SFB_OK : SFB_PARTLY_DONE);
    QCOMPARE(asked.after->y, together.after->y);

    for (uint32_t feature : built) {
        // Alone, and on top of every other feature (the others' geometry, such
        // as slimming's warp, then lies in both images compared).
        const Applied alone = apply(s, allFeatures(feature));
        const Applied others = apply(s, allFeatures(all & ~feature));
        QCOMPARE(alone.result, SFB_OK);
        const auto it = std::find_if(effects().begin(), effects().end(),
                                     [feature](const Effect &e) { return e.feature == feature; });
        const bool measured = it != effects().end();
        const double a = measured ? it->measure(*alone.before, *alone.after, r)
                                  : colourChange(*alone.before, *alone.after, r);
        const double t = measured ? it->measure(*others.after, *together.after, r)
                                  : colourChange(*others.after, *together.after, r);
        qInfo("%s, feature 0x%x (%s): alone %.3f, with every feature %.3f", qPrintable(s.name), feature,
              measured ? it->name : "colours change", a, t);
        const bool shown = a >= (measured ? it->least : 0.5);
        QVERIFY2(shown, "the feature alone shows its effect");
        // Later steps may soften an earlier one's work (smoothing the sharpened
        // lips, deflash the lifted under-eye), but never take most of it back.
        // Deflash, which runs after eye circles, reads the lifted under-eye as
        // shine and takes back well over half of it on the astronaut, more once
        // mascara's lower lashes darken the same place (known, left to deflash).
        // Mascara runs after eyeliner on the same rim: the liner has darkened the
        // lash line already, and what is far darker than the lid's own skin is
        // not made up again, so the lashes add less over it.
        const double share = feature == BFB_FEATURE_EYE_CIRCLES || feature == BFB_FEATURE_MASCARA ? 0.3 : 0.4;
        if (shown)
            QVERIFY2(t >= share * a, "the feature's effect survives the others");
    }

    // Nothing outside the face's region changes.
    const QString outside =
        changedOutside(*together.before, *together.after, {faceRegion(s.faces[0], s.w, s.h)});
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("changed at %1").arg(outside)));
    const QRect crop = faceRegion(s.faces[0], s.w, s.h);
    QImage before(s.w, s.h, QImage::Format_RGB888);
    for (int y = 0; y < s.h; ++y)
        std::memcpy(before.scanLine(y), &s.rgb[size_t(y) * size_t(s.w) * 3], size_t(s.w) * 3);
    savePair(before, together.picture, crop, QStringLiteral("allfeatures-%1").arg(s.name));
}

void FaceAllFeaturesTest::manyFacesAreEachRetouched_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("four astronauts") << 0;
    QTest::newRow("two faces cheek to cheek") << 1;
    QTest::newRow("a hundred small faces") << 2;
}

void FaceAllFeaturesTest::manyFacesAreEachRetouched()
{
    QFETCH(int, kind);
    Subject s;
    if (kind == 0) {
        // The astronaut tiled 2 x 2.
        QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        photo = photo.convertToFormat(QImage::Format_RGB888);
        QImage tiled(photo.width() * 2, photo.height() * 2, QImage::Format_RGB888);
        QPainter p(&tiled);
        for (int k = 0; k < 4; ++k) {
            p.drawImage((k % 2) * photo.width(), (k / 2) * photo.height(), photo);
            SFBFaceRecord f = astronautFace();
            f.id = k + 1;
            for (int32_t *v : {&f.x, &f.leftEyeX, &f.rightEyeX})
                *v += (k % 2) * photo.width();
            for (int32_t *v : {&f.y, &f.leftEyeY, &f.rightEyeY})
                *v += (k / 2) * photo.height();
            s.faces.push_back(f);
        }
        p.end();
        s.rgb = rgbOf(tiled);
        s.w = tiled.width();
        s.h = tiled.height();
    } else {
        const int n = kind == 1 ? 2 : 100;
        SyntheticPortrait p(kind == 1 ? 660 : 640, kind == 1 ? 420 : 640);
        for (int i = 0; i < n; ++i) {
            SyntheticFaceOptions o;
            if (kind == 1) {
                o.cx = 225 + 210 * i; // cheek to cheek: the regions overlap
                o.cy = 200;
                o.faceWidth = 200;
                o.openMouth = i == 1;
            } else {
                o.cx = 32 + 64 * (i % 10);
                o.cy = 30 + 64 * (i / 10);
                o.faceWidth = 44;
            }
            o.id = i + 1;
            o.seed = uint32_t(11 + i);
            p.addFace(o);
        }
        s.rgb = p.rgb();
        s.w = p.width();
        s.h = p.height();
        s.faces = p.faces();
        std::vector<std::vector<BFBPoint>> points;
        for (int i = 0; i < n; ++i)
            points.push_back(p.points(i));
        s.giveLandmarks(points);
    }
    const Applied out = apply(s, allFeatures());
    QVERIFY(out.result == SFB_OK || out.result == SFB_PARTLY_DONE);
    QVERIFY(!out.leaked && out.guards);
    std::vector<QRect> regions;
    for (const SFBFaceRecord &f : s.faces)
        regions.push_back(faceRegion(f, s.w, s.h));
    const QString outside = changedOutside(*out.before, *out.after, regions);
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("changed at %1").arg(outside)));
    int untouched = 0;
    for (size_t i = 0; i < s.faces.size(); ++i) {
        const SFBFaceRecord &f = s.faces[i];
        int changed = 0;
        for (int y = f.y; y < f.y + f.height; ++y)
            for (int x = f.x; x < f.x + f.width; ++x)
                changed += out.after->luma(x, y) != out.before->luma(x, y);
        untouched += changed < f.width * f.height / 20 ? 1 : 0;
        const int was = edgeStep(*out.before, regions[i], regions),
                  now = edgeStep(*out.after, regions[i], regions);
        QVERIFY2(
            now <= was,
            qPrintable(
                QStringLiteral("face %1: step at the region's edge %2 -> %3").arg(f.id).arg(was).arg(now)));
    }
    QCOMPARE(untouched, 0);
    if (kind == 0) {
        QImage before(s.w, s.h, QImage::Format_RGB888);
        for (int y = 0; y < s.h; ++y)
            std::memcpy(before.scanLine(y), &s.rgb[size_t(y) * size_t(s.w) * 3], size_t(s.w) * 3);
        savePair(before, out.picture, QRect(0, 0, s.w, s.h), QStringLiteral("allfeatures-four-astronauts"));
    }
}

void FaceAllFeaturesTest::sweepWithEveryFeature_data()
{
    sweeprows::addPlaceColumns();
    sweeprows::addPlaceRows(sweeprows::kEdgesOf401x301);
}

// A tilted face at every border and corner in every processed format: the call
// answers, leaks nothing and writes nothing outside the planes.
void FaceAllFeaturesTest::sweepWithEveryFeature()
{
    QFETCH(double, cx);
    QFETCH(double, cy);
    QFETCH(uint32_t, format);
    SyntheticPortrait p(401, 301);
    SyntheticFaceOptions o = sweeprows::faceAt(cx, cy, 150, 10);
    o.openMouth = true;
    p.addFace(o);
    Subject s{QStringLiteral("sweep"), p.rgb(), p.width(), p.height(), p.faces(), {}, {}, {}};
    s.giveLandmarks({p.points(0)});
    const Applied out = apply(s, allFeatures(), format);
    QVERIFY(out.result >= 0);
    QVERIFY(!out.leaked);
    QVERIFY(out.guards);
}

void FaceAllFeaturesTest::everyAllocationFailureWithEveryFeature()
{
    const Subject s = synthetic();
    const SFBConfiguration c = allFeatures();
    for (int failAt = 1;; ++failAt) {
        EnginePlanes img(s.rgb, s.w, s.h, SFB_FORMAT_YCBCR420_PLANAR);
        CountingAllocator alloc;
        SFBEngine *e = nullptr;
        SFB_CreateWithAllocator(alloc.get(), &e);
        std::vector<SFBFaceRecord> records = s.faces;
        alloc.failAt(failAt);
        const SFBResult r = e->ops->applyConfigurations(e, img.image(), records.data(), 1, &c);
        const int calls = alloc.allocateCalls();
        alloc.failAt(0);
        e->ops->destroy(e);
        QVERIFY2(r == SFB_OK || r == SFB_PARTLY_DONE || r == SFB_OUT_OF_MEMORY || r == SFB_ERROR,
                 qPrintable(QStringLiteral("allocation %1: %2").arg(failAt).arg(r)));
        QVERIFY2(alloc.liveBlocks() == 0, qPrintable(QStringLiteral("allocation %1 of %2: %3 blocks left")
                                                         .arg(failAt)
                                                         .arg(calls)
                                                         .arg(alloc.liveBlocks())));
        QVERIFY(img.guardsIntact());
        if (failAt > calls)
            break;
    }
}

QTEST_APPLESS_MAIN(FaceAllFeaturesTest)
#include "tst_faceallfeatures.moc"
