#pragma once

// Eye openings placed by hand on photos of the pool in which the kit finds no
// face (a close-up of the eyes, no nose or mouth): without them the bench has
// no opening there, and every pixel red-eye changes, the photo's own red
// pupils' too, would count as outside the openings. Each opening is an
// ellipse (its middle, half its width from corner to corner, half its height
// from lid to lid, its tilt) laid as the landmark model lays an eye's six
// points: its two corners and two points on each lid, a third of the way in
// from each corner.

#include <QString>
#include <QVector>

#include "bench/redeye/truthfaces.h"

// The eyes placed on a photo: two to a face as landmarks 36..41 and 42..47
// (a face's other landmarks are not placed and lie at the middle of its
// eyes), and eye by eye whether its pupil is red, as judged by eye: the
// bench's own judgement asks a pupil zone the size of an iris for a fifth of
// red standing well above the skin's, which a small dark crimson pupil in a
// wide-open eye of pink skin does not show.
struct PlacedEyes {
    QVector<FacePoints> faces;
    QVector<bool> red;
};

// None for a photo not in the table.
PlacedEyes placedEyes(const QString &fileName);
