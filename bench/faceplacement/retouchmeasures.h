#pragma once

// What bench_faceplacement measures of one face's retouching beside where it
// lands: how much of each eye's opening eye make-up reaches, how evenly teeth
// whitening lifts the teeth and whether it leaves a cast, and which half of
// the photos (tuning or held out) a photo belongs to.

#include "model/params/vekparams.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

namespace RetouchMeasures
{

// 0 for the tuning half, 1 for the held-out half: split by a hash of the
// photo's file name, never by what it shows.
int halfOf(const QString &fileName);

// The core of both eye openings of a face (its 68 points): each annotated
// opening shrunk a quarter toward its centre, so only iris and white, and how
// many of its pixels a retouch changed.
struct EyeCore {
    long pixels = 0, changed = 0;
    long eyePixels[2] = {}, eyeChanged[2] = {}; // each eye's (annotated points 36-41, 42-47)
};
EyeCore eyeCoreChange(const QImage &before, const QImage &after, const QVector<QPointF> &points);

// How clearly eye make-up shows: the mean L* darkening of the lid band, the
// pixels outside each eye's opening within an eighth of the eye's width of it
// (the corners' distance), where the lash line and the liner lie. A make-up
// kept off the opening by staying far from it shows little here.
struct LidBand {
    long pixels = 0;
    double darkening = 0; // summed over the pixels
    double mean() const { return pixels ? darkening / double(pixels) : 0.0; }
};
LidBand lidBandDarkening(const QImage &before, const QImage &after, const QVector<QPolygonF> &openings);
// The two annotated eye openings of a face's 68 points.
QVector<QPolygonF> annotatedOpenings(const QVector<QPointF> &points);

// Teeth whitening across the mouth's opening (its 68 points; `toothLike`
// tells a tooth's pixel of the photo before): the opening split into six
// columns from corner to corner, the mean L* lift of the tooth pixels of each
// column that holds enough of them, and the mean a* and b* change over all.
struct TeethLift {
    static constexpr int kColumns = 6;
    double lift[kColumns] = {}; // each column's mean lift; NaN where too few tooth pixels
    int columns = 0;            // columns measured
    double least = 0, most = 0; // the smallest and largest column's mean lift
    double da = 0, db = 0;
    double aAfter = 0, bAfter = 0; // the teeth's mean a* and b* after: below 0 a green or blue cast
    // The spread (standard deviation) of the teeth's L* before and after: the
    // share of it left is the shading whitening kept (a flat white slab keeps none).
    double spreadBefore = 0, spreadAfter = 0;
    long pixels = 0;
};
template <typename ToothLike>
TeethLift teethLift(const QImage &before, const QImage &after, const QVector<QPointF> &points,
                    const ToothLike &toothLike);

// The white of the light on a face as its eyes show it: the mean a* and b*
// of the lightest three tenths of both annotated openings' cores (the whites
// beside the darker iris); false when the cores hold too few pixels.
bool eyeWhite(const QImage &image, const QVector<QPointF> &points, double &a, double &b);

// The level teeth whitening is measured at: its default 50, or TEETH_LEVEL
// in the environment.
int teethLevel();

// CIE L*, a*, b* of an 8-bit sRGB pixel.
void labOf(const uchar *p, double lab[3]);

// Eye make-up at a slider level, alone: the three eye features, measured at 50 and 100.
struct EyeFeature {
    const char *name;
    void (*set)(VEKParams &, int);
};
extern const EyeFeature kEyeFeatures[3];
extern const int kEyeLevels[2];

// How far the middle of the kit's outline of eye `eye` (0: points 36-41, 1:
// 42-47) lies from the annotated opening's, across and down in the opening's
// widths; `kit` holds the outline's six points.
QPointF outlineOffset(const QPointF kit[6], const QVector<QPointF> &points, int eye);
// An outline this far off (in eye widths) is misplaced: make-up laid along it
// lands on the iris and the white whatever keeps it outside the outline.
constexpr double kOffOutline = 0.1;

// Per half of the photos: the eye openings' cores each eye feature changed at
// each level, teeth whitening's evenness and cast, Full Body toning's moved pixels.
struct HalfTotals {
    // By kind of scene (0 group photos, 1 portraits), feature and level.
    long corePixels[2][3][2] = {}, coreChanged[2][3][2] = {};
    // Of those, on eyes whose kit outline lies off the annotated opening (see kOffOutline).
    long offCorePixels[2][3][2] = {}, offCoreChanged[2][3][2] = {};
    double worstCore[2][3][2] = {};
    LidBand band[2][3][2];
    int teethFaces = 0;
    double teethLift = 0, teethEvenness = 1e9, teethCast = 1e9; // cast: the lowest b* after
    // The share of the teeth's L* spread whitening kept: summed over the mouths, and the least.
    double teethShading = 0, teethLeastShading = 1e9;
    // The teeth's b* after against the eyes' whites' (eyeWhite): the lowest
    // and the sum over the mouths, below 0 bluer than the white of the face's light.
    int whiteFaces = 0;
    double teethAgainstWhite = 1e9, teethAgainstWhiteSum = 0;
    long nonSkin = 0, toningMoved = 0;

    // Adds one face's eye cores, `off` telling which eyes' kit outlines lie
    // off their openings; the share changed, in per cent.
    double addEyeCore(int kind, int feature, int level, const EyeCore &core, const LidBand &lid,
                      const bool off[2]);
};
void printHalves(const HalfTotals halves[2]);

} // namespace RetouchMeasures

#include <QPolygonF>

#include <algorithm>
#include <cmath>

template <typename ToothLike>
RetouchMeasures::TeethLift RetouchMeasures::teethLift(const QImage &before, const QImage &after,
                                                      const QVector<QPointF> &points,
                                                      const ToothLike &toothLike)
{
    constexpr int kColumns = TeethLift::kColumns, kLeast = 20;
    TeethLift out;
    std::fill(out.lift, out.lift + kColumns, std::nan(""));
    const QPolygonF opening(points.mid(60, 8));
    const QRect box = opening.boundingRect().toAlignedRect().intersected(before.rect());
    const double x0 = points[60].x(), x1 = points[64].x();
    if (x1 <= x0)
        return out;
    double lift[kColumns] = {}, a = 0, b = 0, sum[2] = {}, squares[2] = {};
    long count[kColumns] = {};
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!opening.containsPoint(QPointF(x, y), Qt::OddEvenFill) || !toothLike(before, x, y))
                continue;
            const int c = std::clamp(int((x - x0) / (x1 - x0) * kColumns), 0, kColumns - 1);
            double l0[3], l1[3];
            labOf(before.constScanLine(y) + 3 * x, l0);
            labOf(after.constScanLine(y) + 3 * x, l1);
            lift[c] += l1[0] - l0[0];
            a += l1[1] - l0[1];
            b += l1[2] - l0[2];
            out.aAfter += l1[1];
            out.bAfter += l1[2];
            sum[0] += l0[0], squares[0] += l0[0] * l0[0];
            sum[1] += l1[0], squares[1] += l1[0] * l1[0];
            ++count[c];
            ++out.pixels;
        }
    if (!out.pixels)
        return out;
    out.da = a / double(out.pixels);
    out.db = b / double(out.pixels);
    out.aAfter /= double(out.pixels);
    out.bAfter /= double(out.pixels);
    auto spread = [&](int k) {
        const double mean = sum[k] / double(out.pixels);
        return std::sqrt(std::max(0.0, squares[k] / double(out.pixels) - mean * mean));
    };
    out.spreadBefore = spread(0);
    out.spreadAfter = spread(1);
    out.least = 1e9;
    out.most = -1e9;
    for (int c = 0; c < kColumns; ++c) {
        if (count[c] < kLeast)
            continue;
        const double mean = lift[c] / double(count[c]);
        out.lift[c] = mean;
        out.least = std::min(out.least, mean);
        out.most = std::max(out.most, mean);
        ++out.columns;
    }
    return out;
}
