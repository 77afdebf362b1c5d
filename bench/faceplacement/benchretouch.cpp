/*
 * Retouches a copy of a photo one face region at a time, starting from parameters on which a
 * caller switches on the feature to measure. A region is pasted back before the next is cut out,
 * so overlapping regions build on one another.
 */
#include "bench/faceplacement/benchretouch.h"

#include "bench/faceapply/rgbview.h"
#include "platform/faces/faceconfiguration.h"
#include "platform/faces/faceretouching.h"

#include <QPainter>

#include <chrono>
#include <cstdio>

VEKParams noFeature()
{
    VEKParams p = defaultParams();
    p.bGroupFace = p.bGroupEyes = p.bGroupSkin = p.bGroupMakeup = true;
    p.fbSmoothOn = false;
    return p;
}

QImage retouched(const QImage &photo, const VEKParams &params, FaceEngineState &state, int only, double *ms)
{
    QImage out = photo.copy();
    // The time covers listing the regions and copying them, but not the photo's own copy.
    const auto start = std::chrono::steady_clock::now();
    for (const FaceRegion &where :
         FaceRetouching::faceRegions(state, out.width(), out.height(), FaceConfiguration::allSkin(params))) {
        if (only >= 0 && where.face != only)
            continue;
        QImage region = out.copy(where.area);
        // The view must refer to the region's own pixels, since the region is what gets drawn
        // back.
        PlatformImage view = rgbViewOf(region);
        if (!FaceRetouching::retouchFaceRegion(params, view, where, false, state))
            std::fprintf(stderr, "  retouching failed on a region\n");
        QPainter(&out).drawImage(where.area.topLeft(), region);
    }
    if (ms)
        *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return out;
}
