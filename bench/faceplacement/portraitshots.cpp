/*
 * Loads a portrait, has its faces analysed, and retouches the first one several times over, with
 * one feature switched on per pass. The analysis points of that face give the crop boxes for eyes
 * and mouth, and also the eye openings round which the lid band's darkening is measured. Every
 * pass starts from the same unretouched photo, so the saved pairs don't build on each other.
 */
#include "bench/faceplacement/portraitshots.h"

#include "bench/faceapply/rgbview.h"
#include "bench/faceplacement/benchcrops.h"
#include "bench/faceplacement/benchretouch.h"
#include "bench/faceplacement/misplacedeyes.h"
#include "bench/faceplacement/retouchmeasures.h"
#include "platform/faces/faceretouching.h"

#include <QPolygonF>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

// The box of the analysis points first..last of a face, grown by a sixth of
// its width across and by its height, at least a fifth of its width, up and down.
QRect around(const BFBPoint *A, int first, int last)
{
    QPolygonF points;
    for (int i = first; i <= last; ++i)
        points << QPointF(A[i].x, A[i].y);
    const QRectF r = points.boundingRect();
    // The floor of a fifth keeps the box of a nearly closed mouth from becoming a sliver: points
    // spanning 120 by 10 grow by 20 at each side and by 24 above and below, to 160 by 58.
    const double across = r.width() / 6, down = std::max(r.height(), r.width() / 5);
    return r.adjusted(-across, -down, across, down).toAlignedRect();
}

} // namespace

bool savePortraitShots(const QString &path, int side, const QString &folder, const QString &name)
{
    QImage photo(path);
    if (photo.isNull())
        return false;
    if (side > 0)
        photo = photo.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The three-byte RGB layout is what RetouchMeasures steps through when it reads pixels.
    photo = photo.convertToFormat(QImage::Format_RGB888);
    FaceEngineState state;
    state.create = &SFB_Create;
    state.faceRetouchingEnabled = true;
    // The analysis gets a deep copy, so nothing it does to the pixels can reach the photo used as
    // the before picture.
    QImage analysed = photo.copy();
    FaceRetouching::runFaceAnalysis(rgbViewOf(analysed), false, state);
    if (state.faceCount < 1 || !state.faces[0].analysis)
        return false;
    // This has to come before the points are read below, so that crops and openings follow the
    // moved outlines.
    misplaceAsAsked(state, 0);
    const BFBPoint *A = state.faces[0].analysis;
    const QRect eyes = around(A, 12, 23), mouth = around(A, 32, 43);
    std::printf("  the kit's doubt about the eyes (spread in eye widths): %.3f %.3f\n",
                A[SFB_EYE_SPREAD_ENTRY].x / 1024.0, A[SFB_EYE_SPREAD_ENTRY].y / 1024.0);
    const struct {
        const char *feature;
        std::function<void(VEKParams &)> set;
        bool onEyes;
    } shots[] = {
        {"eyeliner100", [](VEKParams &p) { p.bEyeliner = true, p.iEyeliner = 100; }, true},
        {"mascara100", [](VEKParams &p) { p.bMascara = true, p.iMascara = 100; }, true},
        {"eyeshadow100", [](VEKParams &p) { p.bEyeshadow = true, p.iEyeshadow = 100; }, true},
        {"teeth100", [](VEKParams &p) { p.fbTeethOn = true, p.fbTeeth = 100; }, false},
        {"teeth50", [](VEKParams &p) { p.fbTeethOn = true, p.fbTeeth = 50; }, false},
    };
    for (const auto &shot : shots) {
        // Fresh parameters for each shot keep the previous shot's feature from carrying over.
        VEKParams params = noFeature();
        shot.set(params);
        const QImage after = retouched(photo, params, state, 0, nullptr);
        const QRect area = (shot.onEyes ? eyes : mouth).intersected(photo.rect());
        if (shot.onEyes) {
            // How clearly it shows round the kit's eye outlines.
            QVector<QPolygonF> openings(2);
            // Walks round the contour starting at a corner, which puts the opposite corner at
            // index 3. lidBandDarkening takes the eye's width between index 0 and index 3, so the
            // order matters as well as the shape.
            for (int i : {15, 16, 17, 12, 13, 14})
                openings[0] << QPointF(A[i].x, A[i].y);
            for (int i : {21, 20, 19, 18, 23, 22})
                openings[1] << QPointF(A[i].x, A[i].y);
            std::printf("  %s: lid band darkened by L* %.1f\n", shot.feature,
                        RetouchMeasures::lidBandDarkening(photo, after, openings).mean());
        }
        // Enlarged to about 800 pixels across, at most four times.
        const int k = std::clamp(800 / std::max(1, area.width()), 1, 4);
        // A box 300 pixels wide is doubled; one of 160 would allow five times but stops at four.
        // The default fast scaling repeats pixels without blending them, so single changed pixels
        // stay visible.
        saveCrop(folder, QStringLiteral("%1-%2").arg(name, QLatin1String(shot.feature)),
                 photo.copy(area).scaled(area.size() * k), after.copy(area).scaled(area.size() * k),
                 QRect(QPoint(), area.size() * k));
    }
    return true;
}
