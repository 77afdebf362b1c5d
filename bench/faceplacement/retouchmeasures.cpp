/*
 * Measures what a retouch did to the eyes by comparing before and after pixels, and adds the
 * results up for a printed report. eyeCoreChange counts altered pixels inside the openings and
 * lidBandDarkening sums the lightness lost just outside them; addEyeCore folds both into a
 * HalfTotals, which printHalves turns into percentages and means. The pixel loops step three bytes
 * per pixel and clip to the before image only, so both images must be RGB888 and the after image
 * at least as large. Annotated points are read at indices 36 to 47, so a list needs at least 48
 * entries.
 */
#include "bench/faceplacement/retouchmeasures.h"

#include "bench/enginequality/ciede2000.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

int RetouchMeasures::halfOf(const QString &fileName)
{
    // The lowest bit of the digest's first byte depends on the name alone, so a photo stays in its
    // half between runs and whatever other photos are present. Renaming the file may move it to
    // the other half.
    return QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Md5).at(0) & 1;
}

namespace
{
// The core of the annotated opening whose six points start at `first`: the
// opening shrunk a quarter toward its centre (iris and white).
QPolygonF eyeCore(const QVector<QPointF> &points, int first)
{
    // The centre is the mean of the six points, not the middle of their box. A corner 20 pixels
    // from it ends up 15 away.
    QPointF centre;
    for (int i = 0; i < 6; ++i)
        centre += points[first + i] / 6;
    QPolygonF core;
    for (int i = 0; i < 6; ++i)
        core << centre + 0.75 * (points[first + i] - centre);
    return core;
}
} // namespace

RetouchMeasures::EyeCore RetouchMeasures::eyeCoreChange(const QImage &before, const QImage &after,
                                                        const QVector<QPointF> &points)
{
    EyeCore out;
    const bool show = qEnvironmentVariableIsSet("SHOW_CORE");
    for (int first : {36, 42}) {
        // Where in the annotated opening's box a changed pixel lies (0..1
        // across from its first point's side, down from its top) tells a lid
        // line crossing the rim from a corner or the whole outline misplaced.
        const QRectF opening = QPolygonF(points.mid(first, 6)).boundingRect();
        const QPolygonF core = eyeCore(points, first);
        const QRect box = core.boundingRect().toAlignedRect().intersected(before.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!core.containsPoint(QPointF(x, y), Qt::OddEvenFill))
                    continue;
                // Counted before the change test, since this is the denominator of the changed
                // share.
                ++out.pixels;
                ++out.eyePixels[first == 36 ? 0 : 1];
                const uchar *p = before.constScanLine(y) + 3 * x, *q = after.constScanLine(y) + 3 * x;
                // One channel moving by 3 levels is enough: 100,100,100 to 102,102,102 counts as
                // unchanged, while 100,100,103 counts as changed.
                const bool changed =
                    std::abs(p[0] - q[0]) >= 3 || std::abs(p[1] - q[1]) >= 3 || std::abs(p[2] - q[2]) >= 3;
                out.changed += changed;
                out.eyeChanged[first == 36 ? 0 : 1] += changed;
                if (changed && show)
                    std::printf(
                        "\n    core pixel %d,%d of eye %d (%.2f across, %.2f down its %.0fx%.0f opening): "
                        "RGB %d,%d,%d -> %d,%d,%d",
                        x, y, first == 36 ? 0 : 1, (x - opening.left()) / opening.width(),
                        (y - opening.top()) / opening.height(), opening.width(), opening.height(), p[0], p[1],
                        p[2], q[0], q[1], q[2]);
            }
    }
    return out;
}

// Estimates the colour of the eyes' whites as the mean a* and b* of the lightest three tenths of
// both eye cores pooled together. When it returns false, a and b are left as the caller had them.
bool RetouchMeasures::eyeWhite(const QImage &image, const QVector<QPointF> &points, double &a, double &b)
{
    std::vector<std::array<double, 3>> core;
    for (int first : {36, 42}) {
        const QPolygonF shrunk = eyeCore(points, first);
        const QRect box = shrunk.boundingRect().toAlignedRect().intersected(image.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shrunk.containsPoint(QPointF(x, y), Qt::OddEvenFill)) {
                    double lab[3];
                    labOf(image.constScanLine(y) + 3 * x, lab);
                    core.push_back({lab[0], lab[1], lab[2]});
                }
    }
    // Integer division makes 34 core pixels the least that will do: 34 gives 10 whites, 33 gives 9
    // and fails.
    const size_t whites = core.size() * 3 / 10;
    if (whites < 10)
        return false;
    // A partial sort suffices: it puts the lightest pixels in front in no particular order, and
    // the mean below doesn't depend on order.
    std::nth_element(core.begin(), core.begin() + ptrdiff_t(whites), core.end(),
                     [](const auto &p, const auto &q) { return p[0] > q[0]; });
    a = b = 0;
    for (size_t i = 0; i < whites; ++i)
        a += core[i][1] / double(whites), b += core[i][2] / double(whites);
    return true;
}

// Gives the vector from the annotated outline's middle to the kit's, in eye widths: a kit middle 6
// pixels to the right on an eye 40 wide gives 0.15, 0. Only the mean of the kit's points is used,
// so their order doesn't matter. The width is held to at least one pixel, so coinciding corner
// points can't cause a division by zero.
QPointF RetouchMeasures::outlineOffset(const QPointF kit[6], const QVector<QPointF> &points, int eye)
{
    QPointF k, annotated;
    for (int i = 0; i < 6; ++i) {
        k += kit[i] / 6;
        annotated += points[36 + 6 * eye + i] / 6;
    }
    const double width = std::max(1.0, QLineF(points[36 + 6 * eye], points[39 + 6 * eye]).length());
    return (k - annotated) / width;
}

QVector<QPolygonF> RetouchMeasures::annotatedOpenings(const QVector<QPointF> &points)
{
    return {QPolygonF(points.mid(36, 6)), QPolygonF(points.mid(42, 6))};
}

// Sums the L* lost over pixels outside each opening but within an eighth of its width from the
// outline, which is 5 pixels for an eye 40 wide. The sum is signed: a pixel going from 70 to 62
// adds 8, and one that gets lighter by 2 takes 2 away. The caller receives the sum and the pixel
// count, not the mean.
RetouchMeasures::LidBand RetouchMeasures::lidBandDarkening(const QImage &before, const QImage &after,
                                                           const QVector<QPolygonF> &openings)
{
    LidBand out;
    for (const QPolygonF &eye : openings) {
        if (eye.size() < 4)
            continue;
        // Width runs from the first vertex to the one halfway round the list, so an opening has to
        // start at an eye corner.
        const double width = QLineF(eye[0], eye[eye.size() / 2]).length(), reach = width / 8;
        const QRect box = eye.boundingRect()
                              .adjusted(-reach, -reach, reach, reach)
                              .toAlignedRect()
                              .intersected(before.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPointF p(x, y);
                if (eye.containsPoint(p, Qt::OddEvenFill))
                    continue;
                double nearest = 1e30;
                // Finds the distance to the closest edge, with j trailing i so that the first pass
                // takes the edge closing the polygon. Clamping t keeps the foot of the
                // perpendicular on the edge, and two equal vertices give t 0, which measures to
                // the point itself.
                for (int i = 0, j = int(eye.size()) - 1; i < eye.size(); j = i++) {
                    const QPointF a = eye[j], e = eye[i] - eye[j];
                    const double len2 = QPointF::dotProduct(e, e);
                    const double t =
                        len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, e) / len2, 0.0, 1.0) : 0.0;
                    const QPointF d = p - a - t * e;
                    nearest = std::min(nearest, std::hypot(d.x(), d.y()));
                }
                if (nearest > reach)
                    continue;
                double l0[3], l1[3];
                labOf(before.constScanLine(y) + 3 * x, l0);
                labOf(after.constScanLine(y) + 3 * x, l1);
                out.darkening += l0[0] - l1[0];
                ++out.pixels;
            }
    }
    return out;
}

// Reads the bytes as red, green, blue and fills lab in the order L*, a*, b*, which the callers
// rely on by index.
void RetouchMeasures::labOf(const uchar *p, double lab[3])
{
    const auto l = lumetta::bench::srgb8ToLab(p[0], p[1], p[2]);
    lab[0] = l.L;
    lab[1] = l.a;
    lab[2] = l.b;
}

// The position in this table is the feature index of the HalfTotals arrays, and kEyeLevels gives
// the level index in the same way, so reordering either one relabels the printed figures. Each
// setter turns on the feature's switch along with its amount.
const RetouchMeasures::EyeFeature RetouchMeasures::kEyeFeatures[3] = {
    {"eyeliner", [](VEKParams &p, int v) { p.bEyeliner = true, p.iEyeliner = v; }},
    {"mascara", [](VEKParams &p, int v) { p.bMascara = true, p.iMascara = v; }},
    {"eyeshadow", [](VEKParams &p, int v) { p.bEyeshadow = true, p.iEyeshadow = v; }},
};
const int RetouchMeasures::kEyeLevels[2] = {50, 100};

// Prints one block per half, with index 0 as the tuning half. Eye-core lines appear even without
// samples, showing 0 % where there were no pixels, while the teeth lines are left out when no face
// was counted, as they divide by that count.
void RetouchMeasures::printHalves(const HalfTotals halves[2])
{
    static const char *names[2] = {"tuning half", "held-out half"};
    for (int h = 0; h < 2; ++h) {
        const HalfTotals &t = halves[h];
        std::printf("%s:\n", names[h]);
        static const char *kinds[2] = {"group photos", "portraits"};
        for (int kind = 0; kind < 2; ++kind)
            for (int f = 0; f < 3; ++f)
                for (int l = 0; l < 2; ++l) {
                    const long pixels = t.corePixels[kind][f][l], changed = t.coreChanged[kind][f][l];
                    std::printf(
                        "  %-12s %-9s at %3d: %.2f%% of %ld eye-core pixels changed (worst face %.1f%%; "
                        "target <= 2 %%), lid band darkened by L* %.1f; on eyes whose kit outline lies "
                        "%.1f eye widths off or more: %ld changed of %ld\n",
                        kinds[kind], kEyeFeatures[f].name, kEyeLevels[l],
                        pixels ? 100.0 * double(changed) / double(pixels) : 0.0, pixels,
                        t.worstCore[kind][f][l], t.band[kind][f][l].mean(), kOffOutline,
                        t.offCoreChanged[kind][f][l], t.offCorePixels[kind][f][l]);
                }
        // Lift and shading are running sums, divided here by the number of faces. Evenness, cast
        // and least shading are extremes over the faces and are printed undivided.
        if (t.teethFaces)
            std::printf(
                "  teeth at %d on %d open mouths: mean L* lift %.1f, the least-lifted column at least "
                "%.0f%% of the most-lifted (worst mouth), lowest a* or b* of the teeth after %.1f (below 0: "
                "a green or blue cast), their L* spread kept %.0f%% on average, %.0f%% at the least\n",
                teethLevel(), t.teethFaces, t.teethLift / t.teethFaces, 100 * t.teethEvenness, t.teethCast,
                100 * t.teethShading / t.teethFaces, 100 * t.teethLeastShading);
        if (t.whiteFaces)
            std::printf(
                "  teeth at %d against the eyes' whites on %d mouths: b* after less the whites' %.1f on "
                "average, %.1f at the lowest (below 0: bluer than the white of the face's light)\n",
                teethLevel(), t.whiteFaces, t.teethAgainstWhiteSum / t.whiteFaces, t.teethAgainstWhite);
        std::printf("  full body toning 50: %.2f%% of %ld non-skin pixels off the faces moved (dE00 >= 1)\n",
                    t.nonSkin ? 100.0 * double(t.toningMoved) / double(t.nonSkin) : 0.0, t.nonSkin);
    }
}

int RetouchMeasures::teethLevel()
{
    // The environment is read on the first call only, so a later change has no effect. A value
    // that isn't a number gives level 0, not the default of 50.
    static const int level =
        qEnvironmentVariableIsSet("TEETH_LEVEL") ? qEnvironmentVariableIntValue("TEETH_LEVEL") : 50;
    return level;
}

// Adds one face's measurements to the totals for its photo kind, feature and level, and returns
// that face's changed share in percent: 30 changed of 600 gives 5. A face without core pixels
// gives 0 and so can't raise the worst share.
double RetouchMeasures::HalfTotals::addEyeCore(int kind, int feature, int level, const EyeCore &core,
                                               const LidBand &lid, const bool off[2])
{
    // Eyes flagged as off go into an extra tally and still count in the general totals below, so
    // the two sets of figures overlap.
    for (int eye = 0; eye < 2; ++eye)
        if (off[eye]) {
            offCorePixels[kind][feature][level] += core.eyePixels[eye];
            offCoreChanged[kind][feature][level] += core.eyeChanged[eye];
        }
    band[kind][feature][level].pixels += lid.pixels;
    band[kind][feature][level].darkening += lid.darkening;
    corePixels[kind][feature][level] += core.pixels;
    coreChanged[kind][feature][level] += core.changed;
    const double share = core.pixels ? 100.0 * double(core.changed) / double(core.pixels) : 0.0;
    worstCore[kind][feature][level] = std::max(worstCore[kind][feature][level], share);
    return share;
}
