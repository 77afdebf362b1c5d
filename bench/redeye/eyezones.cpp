/*
 * Builds an index image that gives each pixel its eye and zone, then judges each eye's redness
 * from it. The constructor paints all eyes first and measures afterwards, since the skin around
 * one eye must exclude the openings of the others. The lookups then only decode the index.
 */
#include "bench/redeye/eyezones.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

// The last test rejects orange, where green stands well above blue: (210, 105, 100) passes with 10
// < 105, but (230, 115, 48) fails with 134 against 115.
bool EyeZones::pupilRed(const uchar *p)
{
    const int r = p[0], g = p[1], b = p[2], m = std::max(g, b);
    return r >= 1.3 * m && r - m >= 30 && 2 * (g - b) < r - g;
}

EyeZones::EyeZones(const QVector<QVector<QPointF>> &faces, const QImage &photo)
    : m_index(photo.size(), QImage::Format_Grayscale16)
{
    m_index.fill(0);
    const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
    for (const QVector<QPointF> &f : faces) {
        for (int first : {36, 42}) {
            Eye eye;
            // Moves each landmark to its pixel's middle, matching the distance test below.
            for (int i = 0; i < 6; ++i)
                eye.opening << f[first + i] + QPointF(0.5, 0.5);
            const QRectF box = eye.opening.boundingRect();
            eye.centre = box.center();
            // The width term keeps a usable zone in a nearly closed eye: a box 30 by 8 gives 6,
            // not 4.
            eye.radius = std::max(0.5 * box.height(), 0.2 * box.width());
            // Grown by the box's width on all four sides to take in skin for the comparison, then
            // clipped so the scan lines stay within the photo.
            eye.bounds = box.adjusted(-box.width(), -box.width(), box.width(), box.width()).toAlignedRect() &
                         photo.rect();
            m_eyes << eye;
        }
    }
    // Each eye painted in turn: a later one wins where two overlap.
    for (int k = 0; k < m_eyes.size(); ++k) {
        const Eye &e = m_eyes[k];
        // Eye 0 owns values 1 and 2, eye 1 owns 3 and 4; zero stays free for outside.
        const quint16 opening = quint16(2 * k + 1), pupil = quint16(2 * k + 2);
        QImage mask(photo.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        {
            // The block ends the painter before the mask is read.
            QPainter m(&mask);
            m.setPen(QPen(Qt::white, 1.0));
            m.setBrush(Qt::white);
            m.drawPolygon(e.opening);
        }
        const QRect r = e.bounds;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar *in = mask.constScanLine(y);
            auto *out = reinterpret_cast<quint16 *>(m_index.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!in[x])
                    continue;
                const bool inPupil = std::hypot(x + 0.5 - e.centre.x(), y + 0.5 - e.centre.y()) <= e.radius;
                out[x] = inPupil ? pupil : opening;
            }
        }
    }
    // An eye is red where a fifth of its pupil zone (three pixels at least)
    // has pupil red standing 25 levels above the typical red of the skin and
    // lids around the opening: ruddy skin in a small eye's zone is not red.
    for (int k = 0; k < m_eyes.size(); ++k) {
        Eye &e = m_eyes[k];
        std::vector<int> around;
        for (int y = e.bounds.top(); y <= e.bounds.bottom(); ++y) {
            const auto *idx = reinterpret_cast<const quint16 *>(m_index.constScanLine(y));
            const uchar *p = rgb.constScanLine(y);
            for (int x = e.bounds.left(); x <= e.bounds.right(); ++x)
                if (!idx[x])
                    around.push_back(leadOf(p + 3 * x));
        }
        // With no skin to compare against, the eye stays not red.
        if (around.empty())
            continue;
        // Only the middle element is needed, so a partial ordering replaces a full sort.
        std::nth_element(around.begin(), around.begin() + ptrdiff_t(around.size() / 2), around.end());
        e.skinLead = around[around.size() / 2];
        int zone = 0, red = 0;
        for (int y = e.bounds.top(); y <= e.bounds.bottom(); ++y) {
            const auto *idx = reinterpret_cast<const quint16 *>(m_index.constScanLine(y));
            const uchar *p = rgb.constScanLine(y);
            // Counts only pupil pixels this eye still owns after any overlap.
            for (int x = e.bounds.left(); x <= e.bounds.right(); ++x)
                if (idx[x] == 2 * k + 2) {
                    ++zone;
                    red += redAgainst(p + 3 * x, e.skinLead);
                }
        }
        // A zone of 40 needs 8 red pixels; a zone of 10 needs 3, although a fifth would be 2.
        e.red = red >= 3 && red * 5 >= zone;
    }
}

int EyeZones::leadOf(const uchar *p)
{
    return int(p[0]) - std::max(int(p[1]), int(p[2]));
}

// A skin lead of 40 asks for a lead of 65. At -25 the margin drops out, as pupilRed already
// demands 30.
bool EyeZones::redAgainst(const uchar *p, int skinLead)
{
    return pupilRed(p) && leadOf(p) >= skinLead + 25;
}

// Odd values are openings, even ones pupils. The point must lie within the photo, as no bounds are
// checked.
EyeZones::Place EyeZones::placeOf(int x, int y) const
{
    const quint16 v = reinterpret_cast<const quint16 *>(m_index.constScanLine(y))[x];
    return v == 0 ? Outside : v % 2 ? Opening : Pupil;
}

int EyeZones::eyeAt(int x, int y) const
{
    const quint16 v = reinterpret_cast<const quint16 *>(m_index.constScanLine(y))[x];
    // Integer division joins both zones of an eye: 3 and 4 each give 1.
    return v == 0 ? -1 : (v - 1) / 2;
}
