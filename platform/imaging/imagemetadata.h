#pragma once

#include <QByteArray>
#include <QString>

// The photo metadata the loader needs, read with exiv2. Missing or malformed
// values keep their defaults; reading never fails a load.
struct ImageMetadata {
    static constexpr int kMaxIso = 3200;

    int orientation = 1;                 // EXIF orientation as stored; 1 (upright) for values outside 1..8
    int isoSpeed = -1;                   // -1 when absent; capped at kMaxIso
    bool noFlash = false;                // the Flash tag says the flash did not fire
    QByteArray cameraText;               // make, one space, model (see read())
    bool uncalibratedColorSpace = false; // EXIF ColorSpace is 0xFFFF
    QByteArray interopIndex;             // "R98", "R03" (Adobe RGB), ...

    // True for the DCF convention of an Adobe RGB photo without an embedded
    // profile: uncalibrated colour space and interoperability index "R03".
    bool isDcfAdobeRgb() const { return uncalibratedColorSpace && interopIndex == "R03"; }

    static ImageMetadata read(const QString &path);
};
