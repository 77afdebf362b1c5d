/*
 * Shifts, scales and turns the eye outline points held in face records, by amounts read from the
 * EYE_OFF environment variable. The record overload parses the variable and hands the numbers to
 * misplaceEyeOutlines, which edits the points in place. The state overload does this for one face
 * or for all of them, then runs the engine core's analysis over the whole face array, so the
 * points have to be moved first.
 */
#include "bench/faceplacement/misplacedeyes.h"

#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "platform/faces/faceenginestate.h"
#include "platform/faces/faceimage.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <utility>
#include <vector>

void misplaceEyeOutlines(SFBFaceRecord &f, double down, double scale, int only, double turn, double across)
{
    if ((down == 0 && scale == 1 && turn == 0 && across == 0) || !f.analysis)
        return;
    const double c = std::cos(turn * M_PI / 180), s = std::sin(turn * M_PI / 180);
    // Per eye: the six contour slots, the first of twelve lid curve slots, and the two contour
    // slots whose distance counts as the eye's width.
    const struct {
        int first, last, curves, inner, outer;
    } eyes[2] = {{12, 17, 100, 12, 15}, {18, 23, 150, 18, 21}};
    for (int k = 0; k < 2; ++k) {
        if (only >= 0 && k != only)
            continue;
        const auto &e = eyes[k];
        const BFBPoint *A = f.analysis;
        // Width and middle are taken before any point moves, because move overwrites the slots
        // they are read from.
        const double width = std::hypot(A[e.inner].x - A[e.outer].x, A[e.inner].y - A[e.outer].y);
        double cx = 0, cy = 0;
        for (int slot = e.first; slot <= e.last; ++slot)
            cx += A[slot].x / 6.0, cy += A[slot].y / 6.0;
        auto move = [&](BFBPoint &q) {
            const double dx = scale * (q.x - cx), dy = scale * (q.y - cy);
            // Image y grows downward, so a turn of 90 takes a point 10 right of the middle to 10
            // below it. At a width of 40, down 0.1 adds 4 pixels.
            q = {int32_t(std::lround(cx + dx * c - dy * s + across * width)),
                 int32_t(std::lround(cy + dx * s + dy * c + down * width))};
        };
        for (const auto &range : {std::pair<int, int>{e.first, e.last}, {e.curves, e.curves + 11}})
            for (int slot = range.first; slot <= range.second; ++slot) {
                move(f.analysis[slot]);
                // The landmark array may be absent or end before the lid curve slots, so the count
                // is checked slot by slot.
                if (f.landmarks && uint32_t(slot) < f.landmarkCount)
                    move(f.landmarks[slot]);
            }
    }
}

void misplaceAsAsked(SFBFaceRecord &f)
{
    // Empty fields are dropped and later ones slide forward, so a turn alone has to be written out
    // as 0,1,-1,10.
    const QStringList off = qEnvironmentVariable("EYE_OFF").split(QLatin1Char(','), Qt::SkipEmptyParts);
    misplaceEyeOutlines(f, off.size() > 0 ? off[0].toDouble() : 0.0, off.size() > 1 ? off[1].toDouble() : 1.0,
                        off.size() > 2 ? off[2].toInt() : -1, off.size() > 3 ? off[3].toDouble() : 0.0,
                        off.size() > 4 ? off[4].toDouble() : 0.0);
}

void misplaceAsAsked(FaceEngineState &state, int face)
{
    // With EYE_OFF unset this returns before the second analysis, leaving the state as it was.
    if (qEnvironmentVariable("EYE_OFF").isEmpty() || !state.engine || !state.engine->core ||
        !state.faceImage || !state.faces || state.faceCount <= 0)
        return;
    for (int i = 0; i < state.faceCount; ++i)
        if (face < 0 || i == face)
            misplaceAsAsked(state.faces[i]);
    // The engine's own analysis after its kit's step, on every face as the
    // application hands them: faces whose outlines did not move keep what was
    // read off them.
    const SFBImage *image = state.faceImage->descriptor();
    std::vector<BFBFace> faces(size_t(state.faceCount));
    for (int i = 0; i < state.faceCount; ++i)
        BFB_FaceFromRecord(&state.faces[i], image->width, image->height, &faces[size_t(i)]);
    BFBCore *core = state.engine->core;
    core->ops->analyse(core, image, faces.data(), state.faceCount, nullptr);
}
