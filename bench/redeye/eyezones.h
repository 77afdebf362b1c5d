#pragma once

// The eyes of a photo's faces as the red-eye bench judges them: each eye's
// opening (the polygon of its six landmarks), its pupil zone (the iris-sized
// disc about the opening's middle, within the opening) and whether it is red
// (a fifth of that zone or more holds pupil-like red: red at least 1.3 times
// green and blue and 30 levels above them, without a brown's orange, and 25
// levels redder than the skin around the eye).

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QVector>

class EyeZones
{
  public:
    enum Place { Outside, Opening, Pupil };
    struct Eye {
        QPolygonF opening;
        QPointF centre;
        double radius = 0; // of the pupil zone
        bool red = false;
        int skinLead = 0; // median red lead of the skin and lids around the opening
        QRect bounds;
    };

    EyeZones(const QVector<QVector<QPointF>> &faces, const QImage &photo);

    Place placeOf(int x, int y) const;
    // The eye whose opening holds (x, y), or -1.
    int eyeAt(int x, int y) const;
    const QVector<Eye> &eyes() const { return m_eyes; }
    // Marks eye k red or not, whatever its pixels say (an eye given a painted pupil).
    void setRed(int k, bool red) { m_eyes[k].red = red; }
    // Marks eye k red or not as judged by eye (placed by hand on a photo's
    // own pupil): its red pixels are then those of pupil red, without the
    // margin above the skin's red that keeps ruddy skin in a small eye's
    // zone from counting.
    void setRedByEye(int k, bool red)
    {
        m_eyes[k].red = red;
        m_eyes[k].skinLead = -25;
    }

    // Whether a pixel has pupil-like red (the bench's judgement, independent
    // of the library's), and that red standing 25 levels above the skin's.
    static bool pupilRed(const uchar *rgb);
    static bool redAgainst(const uchar *rgb, int skinLead);
    static int leadOf(const uchar *rgb);

  private:
    QVector<Eye> m_eyes;
    QImage m_index; // Grayscale16: 0 outside, 2k+1 opening of eye k, 2k+2 its pupil zone
};
