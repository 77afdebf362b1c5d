#include "bench/redeye/flashpupil.h"

#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

// The reds a flash gives a pupil, from the faintest a person still calls red.
constexpr FlashRed kReds[] = {
    {202, 150, 154, "pink-red 1.3x"},
    {225, 146, 150, "pink-red 1.5x"},
    {235, 105, 30, "orange-red"},
    {196, 42, 40, "deep red"},
};

// Each red is named by its hue and how many times green and blue it stands.
// (An orange-red standing under twice them is a skin's colour.)
constexpr PupilLook kLooks[] = {
    {{202, 150, 154, "pink 1.3x"}},
    {{222, 110, 116, "pink 2x"}},
    {{228, 72, 76, "pink 3x"}},
    {{186, 143, 140, "red 1.3x"}},
    {{210, 105, 100, "red 2x"}},
    {{206, 68, 62, "red 3x"}},
    {{230, 115, 48, "orange 2x"}},
    {{232, 93, 20, "orange 2.5x"}},
    {{234, 78, 14, "orange 3x"}},
    {{210, 105, 100, "red 2x, 0.3 of iris"}, 0.3},
    {{210, 105, 100, "red 2x, 0.55 of iris"}, 0.55},
    {{210, 105, 100, "red 2x, 0.8 of iris"}, 0.8},
    {{210, 105, 100, "red 2x, no catchlight"}, 0, false},
    {{210, 105, 100, "red 2x, wide soft rim"}, 0, true, 0.5},
    {{202, 150, 154, "pink 1.3x, wide soft rim"}, 0, true, 0.5},
    {{202, 150, 154, "pink 1.3x, 0.8 of iris"}, 0.8},
};

uint32_t hashOf(const QString &text)
{
    uint32_t h = 2166136261u;
    for (const char c : text.toUtf8())
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// A number in [0, 1) from bits `shift`.. of h.
double part(uint32_t h, int shift)
{
    return double((h >> shift) & 0xff) / 256.0;
}

// How much of pixel (x, y) lies inside, by 4 x 4 samples.
template <typename Inside> double coverage(int x, int y, const Inside &inside)
{
    int n = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            n += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
    return n / 16.0;
}

// Whether pixel (x, y)'s middle lies inside, not on the outline: the four
// points a hair from it all inside.
template <typename Inside> bool middleInside(int x, int y, const Inside &inside)
{
    for (const double dy : {0.49, 0.51})
        for (const double dx : {0.49, 0.51})
            if (!inside(x + dx, y + dy))
                return false;
    return true;
}

// A disc whose rim is blurred over `soft` pixels: 1 well inside, 0 well outside.
double softDisc(const QPointF &p, const QPointF &c, double radius, double soft)
{
    const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
    return std::clamp((radius - d) / soft + 0.5, 0.0, 1.0);
}

void blend(uchar *p, const double to[3], double a)
{
    for (int k = 0; k < 3; ++k)
        p[k] = uchar(std::lround(std::clamp(p[k] + a * (to[k] - p[k]), 0.0, 255.0)));
}

} // namespace

QVector<FlashRed> flashReds()
{
    return QVector<FlashRed>(std::begin(kReds), std::end(kReds));
}

QVector<PupilLook> pupilLooks()
{
    return QVector<PupilLook>(std::begin(kLooks), std::end(kLooks));
}

QVector<FlashPupil> paintFlashPupils(QImage &photo, const QVector<FacePoints> &faces,
                                     const QString &photoName, const FlashRed *only, const PupilLook *look)
{
    QVector<FlashPupil> painted;
    for (const FacePoints &f : faces)
        for (int first : {36, 42}) {
            const int eye = painted.size();
            painted << FlashPupil{};
            QPolygonF opening;
            for (int i = 0; i < 6; ++i)
                opening << f[first + i] + QPointF(0.5, 0.5);
            const QRectF box = opening.boundingRect();
            if (box.height() < 4)
                continue;
            auto inOpening = [&](double x, double y) {
                return opening.containsPoint(QPointF(x, y), Qt::OddEvenFill);
            };
            // The iris: the darkest third of the opening's pixels, about
            // their middle; the white: the lightest third.
            std::vector<std::pair<int, QPoint>> byLuma;
            for (int y = int(box.top()); y <= int(box.bottom()); ++y)
                for (int x = int(box.left()); x <= int(box.right()); ++x)
                    if (photo.rect().contains(x, y) && inOpening(x + 0.5, y + 0.5)) {
                        const uchar *p = photo.constScanLine(y) + 3 * x;
                        byLuma.push_back({299 * p[0] + 587 * p[1] + 114 * p[2], QPoint(x, y)});
                    }
            if (byLuma.size() < 6)
                continue;
            std::sort(byLuma.begin(), byLuma.end(),
                      [](const auto &a, const auto &b) { return a.first < b.first; });
            const size_t third = byLuma.size() / 3;
            QPointF irisCentre;
            double irisColour[3] = {}, whiteColour[3] = {};
            int whites = 0;
            for (size_t i = 0; i < third; ++i) {
                irisCentre += QPointF(byLuma[i].second) + QPointF(0.5, 0.5);
                const uchar *dark = photo.constScanLine(byLuma[i].second.y()) + 3 * byLuma[i].second.x();
                for (int k = 0; k < 3; ++k)
                    irisColour[k] += dark[k] / double(third);
                // The white: the lightest pixels that have little colour (a
                // lid the outline takes in is light too, but skin-coloured).
                const QPoint lightAt = byLuma[byLuma.size() - 1 - i].second;
                const uchar *light = photo.constScanLine(lightAt.y()) + 3 * lightAt.x();
                const int most = std::max({light[0], light[1], light[2]});
                if (most - std::min({light[0], light[1], light[2]}) <= most / 5) {
                    for (int k = 0; k < 3; ++k)
                        whiteColour[k] += light[k];
                    ++whites;
                }
            }
            irisCentre /= double(third);
            for (double &c : whiteColour)
                c = whites ? c / whites : 215.0;

            const uint32_t h = hashOf(photoName + QLatin1Char('#') + QString::number(eye));
            FlashPupil &fp = painted.back();
            const FlashRed red = look ? look->red : only ? *only : kReds[h % 4];
            fp.kind = QString::fromLatin1(red.name);
            if (look && look->ofIris > 0) {
                // An iris of about the size eyes have against their opening,
                // a little larger or smaller eye by eye.
                fp.iris = box.width() * (0.19 + 0.05 * part(h, 4));
                fp.radius = look->ofIris * fp.iris;
            } else {
                fp.radius = box.height() * (0.28 + 0.12 * part(h, 4));
                fp.iris = std::max(fp.radius + 1.5, 0.21 * box.width());
            }
            fp.centre = irisCentre;
            fp.irisLead = int(std::lround(irisColour[0] - std::max(irisColour[1], irisColour[2])));
            // One eye in three looks aside: its iris moves along the opening
            // and the white fills where it was.
            const int gaze = int((h >> 12) % 3) - 1;
            const double shift = gaze * (0.2 + 0.15 * part(h, 14)) * 0.5 * box.width();
            // One in three has its pupil raised under the upper lid.
            const bool underLid = (h >> 22) % 3 == 0;
            fp.centre += QPointF(shift, underLid ? -0.5 * fp.radius : 0.0);
            const QPointF glint = fp.centre + QPointF(-0.35, -0.3) * fp.radius;
            const double soft = std::max(1.2, (look ? look->soft : 0.2) * fp.radius);
            const bool catchlight = !look || look->catchlight;
            fp.done = true;

            const double reach = std::abs(shift) + fp.iris + 3;
            for (int y = int(std::floor(fp.centre.y() - reach)); y <= int(std::ceil(fp.centre.y() + reach));
                 ++y)
                for (int x = int(std::floor(fp.centre.x() - reach));
                     x <= int(std::ceil(fp.centre.x() + reach)); ++x) {
                    if (!photo.rect().contains(x, y))
                        continue;
                    // The lids cover the pupil: a pixel whose middle lies past
                    // the opening's outline, or on it, is lid and keeps its
                    // colour, and the pupil's edge there fades within the
                    // opening's own pixels, by how much of each it covers.
                    if (!middleInside(x, y, inOpening))
                        continue;
                    const double open = coverage(x, y, inOpening);
                    uchar *p = photo.scanLine(y) + 3 * x;
                    const QPointF at(x + 0.5, y + 0.5);
                    if (shift != 0) {
                        blend(p, whiteColour, open * softDisc(at, irisCentre, fp.iris, 1.0));
                        blend(p, irisColour, open * softDisc(at, fp.centre, fp.iris, 1.0));
                    }
                    // The retina's red, brightest in the middle.
                    const double d = QLineF(at, fp.centre).length() / fp.radius;
                    const double light = std::clamp(1.08 - 0.3 * d * d, 0.7, 1.08);
                    const double colour[3] = {red.r * light, red.g * light, red.b * light};
                    blend(p, colour, open * softDisc(at, fp.centre, fp.radius, soft));
                    const double white[3] = {250, 248, 245};
                    if (catchlight)
                        blend(p, white, open * softDisc(at, glint, std::max(0.7, 0.2 * fp.radius), 0.8));
                }
        }
    return painted;
}
