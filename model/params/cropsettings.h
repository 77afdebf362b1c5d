#pragma once

#include "model/params/vekcropparams.h"

#include <QMetaType>
#include <QRectF>

// True when the two numbers agree within a relative tolerance of 1e-12; zero
// therefore equals only zero.
bool fuzzyEqual(double p, double q);

// x, y, width and height compared with that tolerance.
bool rectsFuzzyEqual(const QRectF &a, const QRectF &b);
bool rectsDiffer(const QRectF &a, const QRectF &b);

// How a photo is turned, mirrored and cut: the crop value a photo's state
// carries and its undo steps record. The rectangle is normalised to the oriented
// photo: (0, 0) its top-left, (1, 1) its bottom-right corner.
struct CropSettings {
    bool active = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
    double angle = 0.0; // degrees
    QRectF rect = QRectF(0.0, 0.0, 1.0, 1.0);

    // Flags exactly, angle and rectangle within the relative tolerance.
    bool operator==(const CropSettings &other) const;
    bool operator!=(const CropSettings &other) const { return !(*this == other); }

    // The engine's crop record: the neutral record while inactive; otherwise the
    // flips, the angle, and the crop rectangle turned back by the angle about the
    // centre of the photo, bounded and clipped to the photo.
    VEKCropParams toCropParams() const;
};
Q_DECLARE_METATYPE(CropSettings)
