#include "bench/redeye/placedeyes.h"

#include <QPointF>

#include <cmath>
#include <iterator>

namespace
{

struct PlacedEye {
    double centreX, centreY; // in pixels of the photo, a pixel's middle at +0.5
    double halfWidth, halfHeight;
    double tilt; // degrees, the far corner raised when negative (y runs down)
    bool red;    // its pupil red, as seen
};

struct PlacedPhoto {
    const char *fileName;
    PlacedEye eyes[2]; // the one on the photo's left first
};

// Placed on the photo enlarged eight times, along the lids' edges (not the
// lashes) and into the corners' white.
constexpr PlacedPhoto kPlaced[] = {
    {"gimp-red-eye-before.jpg",
     {{84.0, 86.5, 37.0, 18.0, -2.0, true}, {224.0, 33.0, 36.0, 19.0, -14.4, true}}},
};

// The six points of an eye as the landmark model orders them: the left
// corner, the upper lid left to right, the right corner, the lower lid
// right to left; whole-pixel coordinates as landmarks give them.
void lay(const PlacedEye &e, FacePoints &face, int first)
{
    const double t = e.tilt * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    // A third of the way in from each corner: a third of the width from the middle.
    const double lid = e.halfHeight * std::sqrt(8.0 / 9.0), third = e.halfWidth / 3.0;
    const QPointF along[6] = {{-e.halfWidth, 0}, {-third, -lid}, {third, -lid},
                              {e.halfWidth, 0},  {third, lid},   {-third, lid}};
    for (int i = 0; i < 6; ++i)
        face[first + i] = QPointF(e.centreX - 0.5 + c * along[i].x() - s * along[i].y(),
                                  e.centreY - 0.5 + s * along[i].x() + c * along[i].y());
}

} // namespace

PlacedEyes placedEyes(const QString &fileName)
{
    PlacedEyes placed;
    for (const PlacedPhoto &p : kPlaced) {
        if (fileName != QLatin1String(p.fileName))
            continue;
        const QPointF middle(0.5 * (p.eyes[0].centreX + p.eyes[1].centreX) - 0.5,
                             0.5 * (p.eyes[0].centreY + p.eyes[1].centreY) - 0.5);
        FacePoints face(68, middle);
        lay(p.eyes[0], face, 36);
        lay(p.eyes[1], face, 42);
        placed.faces << face;
        placed.red << p.eyes[0].red << p.eyes[1].red;
    }
    return placed;
}
