#pragma once

// Where each retouching feature belongs on one face, drawn from its 68
// landmarks: lips (without the mouth's opening), the opening (teeth), both eye
// zones (lower lid up to the brow), the lid and lash bands, the cheeks and the
// face with its forehead. Each zone is grown by a small margin (a landmark's
// typical error) except the opening and the bands.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector>

class FaceZones
{
  public:
    enum Zone { Lips, Teeth, Eyes, LidBands, Cheeks, Face, ZoneCount };

    // `points`: the 68 landmarks in pixels of a photo of `photoSize`.
    FaceZones(const QVector<QPointF> &points, const QSize &photoSize);

    bool holds(Zone zone, int x, int y) const;
    // Pixels of a zone.
    int area(Zone zone) const;
    // The face and its surroundings (every zone lies inside).
    QRect bounds() const { return m_bounds; }
    // True when the inner lips stand apart by more than a tenth of the mouth's width.
    bool mouthOpen() const { return m_mouthOpen; }
    double faceWidth() const { return m_faceWidth; }

  private:
    QRect m_bounds;
    QImage m_masks[ZoneCount];
    bool m_mouthOpen = false;
    double m_faceWidth = 0;
};
