#pragma once

// A flash pupil drawn into a real eye as a camera records it, for photos
// without red eyes of their own: the retina's red brightest in the middle and
// falling off toward the rim, the rim soft (the lens's blur and the pixel
// grid), a white catchlight off the middle, the pupil where the iris is (or
// the iris moved aside with it, as a sideways gaze does) and cut off where
// the lids cover it: nothing is painted on a pixel whose middle lies on or
// past the opening's outline. Each eye gets its own colour, size, gaze and lid
// cover from a hash of the photo's name and the eye's number, so a run is
// repeatable.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QVector>

#include "bench/redeye/truthfaces.h"

struct FlashPupil {
    bool done = false;
    QPointF centre;    // of the pupil's disc (part of it may lie under the lid)
    double radius = 0; // of the pupil
    double iris = 0;   // radius of the iris about the same centre
    int irisLead = 0;  // how far the iris's red stands above its green and blue
    QString kind;      // the red's name, for the report
};

// A flash's red: its middle's colour, and its name.
struct FlashRed {
    int r, g, b;
    const char *name;
};

// The reds a flash gives a pupil, from the faintest a person still calls red.
QVector<FlashRed> flashReds();

// How a pupil is painted beyond its red, over the range cameras record: its
// size against the iris's, a catchlight or none, how soft its rim.
struct PupilLook {
    FlashRed red;
    double ofIris = 0; // radius as a share of the iris's; 0: from the opening's height
    bool catchlight = true;
    double soft = 0.2; // the rim's blur, as a share of the radius (1.2 pixels at least)
};

// Looks spanning what a camera records: the red leading green and blue 1.3 to
// 3 times, pink-red to orange-red, and about a middle red each of the
// pupil's size against its iris (0.3 to 0.8), no catchlight and a wide soft
// rim, alone and on a faint pink.
QVector<PupilLook> pupilLooks();

// Paints a pupil into each eye (36..41 and 42..47) of the faces whose opening
// is 4 pixels high or more, and returns, eye by eye (two a face), what it
// drew. With `only` set every pupil gets that red; otherwise the reds a flash
// gives take turns (pink-red at 1.3 and 1.5 times, orange-red, deep red).
// With `look` set every pupil is painted that way, its red too.
QVector<FlashPupil> paintFlashPupils(QImage &photo, const QVector<FacePoints> &faces,
                                     const QString &photoName, const FlashRed *only,
                                     const PupilLook *look = nullptr);
