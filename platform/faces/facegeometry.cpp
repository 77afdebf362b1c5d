/*
 * Derives face geometry in whole pixels. fromEyes makes a face's box and angle from its two eyes,
 * fillEyePositions goes the other way and estimates eyes that are missing, and Scaled holds a copy
 * of a face list converted to another image size. An eye at (0, 0) counts as not set.
 */
#include "platform/faces/facegeometry.h"

#include <algorithm>
#include <cmath>

namespace
{

// Keeps an estimate only when it lies strictly inside the face box.
bool storeInside(const VEK_FACE &f, float ex, float ey, VEK_POINT &eye)
{
    // A rejected estimate leaves the eye untouched, so it stays unset.
    if (!(float(f.x) < ex && ex < float(f.x + f.width) && float(f.y) < ey && ey < float(f.y + f.height)))
        return false;
    // A box may start left of or above the image, so an estimate inside it can still be negative.
    eye.x = std::max(0, int32_t(ex));
    eye.y = std::max(0, int32_t(ey));
    return true;
}

bool meanOf(const VEK_FACE &f, uint32_t first, uint32_t last, float *x, float *y)
{
    // The range includes `last`, so at least last + 1 landmarks are needed.
    if (!f.landmarks || f.landmarkCount <= last)
        return false;
    float sx = 0, sy = 0;
    for (uint32_t i = first; i <= last; ++i) {
        sx += float(f.landmarks[i].x);
        sy += float(f.landmarks[i].y);
    }
    const float n = float(last - first + 1);
    *x = sx / n;
    *y = sy / n;
    return true;
}

inline int32_t scaled(int32_t v, int newSide, int analysisSide)
{
    // Multiplies in 64 bits before dividing, to keep precision and avoid overflow: 333 from side
    // 1000 to 1500 gives 499. The caller makes sure analysisSide is not zero.
    return int32_t(int64_t(v) * newSide / analysisSide);
}

} // namespace

void FaceGeometry::fromEyes(VEK_FACE &face)
{
    const float dx = float(face.rightEye.x - face.leftEye.x);
    const float dy = float(face.leftEye.y - face.rightEye.y);
    float a = std::atan2(dy, dx) * 360.0f / 6.2831853f;
    if (a < 0.0f)
        a += 360.0f;
    // Turns 0..360 into a signed angle of the opposite sense: about 45 becomes -45, and about 315
    // becomes 45.
    face.angle = int32_t(a <= 180.0f ? -a : 360.0f - a);
    // The box is 2.2 eye distances wide, centred half an eye distance from the eyes' midpoint, at
    // right angles to their line. Eyes at (100, 100) and (200, 100) give side 220, centre (150,
    // 150) and corner (40, 40). Coinciding eyes give an empty box.
    const float side = std::sqrt(dx * dx + dy * dy) * 2.2f;
    const float cx = float(face.leftEye.x) + (dx + dy) / 2.0f;
    const float cy = float(face.leftEye.y) - (dy - dx) / 2.0f;
    face.x = int32_t(cx - side / 2.0f);
    face.y = int32_t(cy - side / 2.0f);
    face.width = int32_t(side);
    face.height = int32_t(side);
}

void FaceGeometry::fillEyePositions(VEK_FACE *faces, int count)
{
    for (int i = 0; faces && i < count; ++i) {
        VEK_FACE &f = faces[i];
        // Noted before the left eye is filled, so the right eye is never estimated from an
        // estimate.
        const bool leftWasSet = f.leftEye.x != 0 || f.leftEye.y != 0;
        float ex = 0, ey = 0;
        if (!leftWasSet) {
            // The mean of the eye's six landmarks comes first, then the other eye, then a fixed
            // place in the box.
            if (!meanOf(f, 12, 17, &ex, &ey)) {
                if (f.rightEye.x != 0 || f.rightEye.y != 0) {
                    // 0.455 is about 1 / 2.2, the eye distance in a box made by fromEyes: width
                    // 220 gives about 100.
                    ex = float(f.rightEye.x) - 0.455f * float(f.width);
                    ey = float(f.rightEye.y);
                } else {
                    ex = float(f.x) + 0.3f * float(f.width);
                    ey = float(f.y) + 0.3f * float(f.height);
                }
            }
            storeInside(f, ex, ey, f.leftEye);
        }
        if (f.rightEye.x == 0 && f.rightEye.y == 0) {
            if (!meanOf(f, 18, 23, &ex, &ey)) {
                if (leftWasSet) {
                    ex = float(f.leftEye.x) + 0.455f * float(f.width);
                    ey = float(f.leftEye.y);
                } else {
                    // Mirrors the left eye's place: a box at x 100 with width 200 puts the eyes at
                    // 160 and 240.
                    ex = float(f.x) + float(f.width) - 0.3f * float(f.width);
                    ey = float(f.y) + 0.3f * float(f.height);
                }
            }
            storeInside(f, ex, ey, f.rightEye);
        }
    }
}

FaceGeometry::Scaled::Scaled(const VEK_FACE *faces, int count, int newSide, int analysisSide)
{
    // Unusable input leaves the list empty and rules out a division by zero.
    if (!faces || count <= 0 || newSide <= 0 || analysisSide <= 0)
        return;
    // The copied records still point at the caller's landmarks until each is relinked below.
    m_faces.assign(faces, faces + count);
    m_landmarks.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        VEK_FACE &f = m_faces[size_t(i)];
        auto s = [&](int32_t v) { return scaled(v, newSide, analysisSide); };
        f.x = s(f.x);
        f.y = s(f.y);
        f.width = s(f.width);
        f.height = s(f.height);
        for (VEK_POINT *p : {&f.leftEye, &f.rightEye, &f.mouth}) {
            p->x = s(p->x);
            p->y = s(p->y);
        }
        std::vector<VEK_POINT> &points = m_landmarks[size_t(i)];
        if (faces[i].landmarks && faces[i].landmarkCount > 0) {
            points.assign(faces[i].landmarks, faces[i].landmarks + faces[i].landmarkCount);
            for (VEK_POINT &p : points) {
                p.x = s(p.x);
                p.y = s(p.y);
            }
        }
        // Points the record at this object's own scaled landmarks, or at null with count 0 when
        // the face has none.
        f.landmarks = points.empty() ? nullptr : points.data();
        f.landmarkCount = uint32_t(points.size());
    }
}
