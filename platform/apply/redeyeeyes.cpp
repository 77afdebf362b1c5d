#include "platform/apply/redeyeeyes.h"

namespace
{

// The eye boxes hug the lids; a pupil's centre may sit on their edge when the
// eye looks aside or the landmarks land a little off, so each box grows by
// half its size on every side. That stays far inside the face.
constexpr double kMargin = 0.5;

} // namespace

RedEyeEyeBoxes::RedEyeEyeBoxes(const std::vector<FAEFaceRect> &faces)
{
    for (const FAEFaceRect &f : faces)
        for (const int32_t *eye : {f.eye1, f.eye2}) {
            if (eye[2] <= 0 || eye[3] <= 0)
                continue;
            const double mx = eye[2] * kMargin, my = eye[3] * kMargin;
            m_boxes.push_back({eye[0] - mx, eye[1] - my, eye[0] + eye[2] + mx, eye[1] + eye[3] + my});
        }
}

bool RedEyeEyeBoxes::holds(double x, double y, int referenceWidth, int fullWidth) const
{
    if (referenceWidth <= 0 || fullWidth <= 0)
        return false;
    const double s = double(fullWidth) / referenceWidth;
    const double fx = x * s, fy = y * s;
    for (const Box &b : m_boxes)
        if (fx >= b.x0 && fx <= b.x1 && fy >= b.y0 && fy <= b.y1)
            return true;
    return false;
}
